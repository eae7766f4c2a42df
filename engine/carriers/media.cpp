// Pictures, charts and hyperlinks carried from the rider into the main document with their parts.
#include "engine/carriers/media.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <vector>

#include "engine/package/vocabulary.h"

namespace engine {
namespace {

// Empty when the name has no slash, so a part at the root of the package resolves its targets from
// the root; "word/document.xml" gives "word".
std::string_view folder_of(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash);
}

// Empty steps are dropped, so leading, trailing and doubled slashes leave no trace:
// "/word//media/" gives "word" and "media". Callers to whom such a slash matters must look at the
// path itself, as resolve_target does.
std::vector<std::string> steps_of(std::string_view path) {
    std::vector<std::string> steps;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) steps.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return steps;
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 127 can be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}


constexpr const char* NOT_FOUND_REASON = "Contains a picture or object that couldn't be found in the rider.";

// Marks written into tracked copies until the run finishes: a reference's relationship id becomes
// REF_MARK and the index of its record, a drawing's id DRAWING_MARK and its number in tracking order.
constexpr std::string_view REF_MARK = "zl:ref:";
constexpr std::string_view DRAWING_MARK = "zl:drawing:";
constexpr QName DOC_PR = {WP_NS, "docPr"};
constexpr QName ID = {"", "id"};

// The number behind a mark, or no value when the text is not that mark followed by digits alone.
// "zl:ref:12" with REF_MARK gives 12; "zl:ref:" and "zl:ref:1a" give nothing. The limit of nine
// digits keeps the sum from overflowing.
std::optional<std::size_t> marked(std::string_view value, std::string_view mark) {
    if (!value.starts_with(mark) || value.size() == mark.size() || value.size() - mark.size() > 9) return std::nullopt;
    std::size_t number = 0;
    for (const char c : value.substr(mark.size())) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    return number;
}

// Visits the element and every element below it in document order, without recursion: the depth of
// a part is the input's to choose.
template <typename Visit>
void each_element(Element top, Visit visit) {
    // Climbing stops at `top`, so its own siblings are not visited. Children are read after the
    // visit, so a visitor may change the element's attributes, but elements it adds below the node
    // would be visited too.
    Element node = top;
    while (node) {
        visit(node);
        if (Element child = node.first_element()) {
            node = child;
            continue;
        }
        while (node != top && !node.next_element()) node = node.parent();
        if (node == top) return;
        node = node.next_element();
    }
}

// Every attribute in the relationships namespace, with its element, in document order.
struct Reference {
    Element element;
    Attribute attribute;
};
// The references are gathered before anything is changed, so callers can set or remove attributes
// while they go through the result. Each record keeps the value as it was when gathered, even
// after the element has been given a new one.
std::vector<Reference> references_in(Element top) {
    std::vector<Reference> found;
    each_element(top, [&](Element element) {
        for (Attribute& attribute : element.attributes())
            if (std::string_view(attribute.name.ns) == R_NS) found.push_back({element, std::move(attribute)});
    });
    return found;
}

// Twelve digits at most, which a long long holds with room to spare. Signs, spaces and drawing
// marks are no numbers here, so a drawing still waiting for its id doesn't disturb the search for
// the largest one.
std::optional<long long> whole_number(std::string_view text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool copyable(std::string_view type) {
    for (const char* known : COPYABLE_RELS)
        if (type == known) return true;
    return false;
}

// The extension of an entry name without its dot, empty when its file name has none.
std::string extension_of(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a folder: "word/media.v2/image" has no extension,
    // while "word/media/a.b.png" has "png".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return std::string(name.substr(dot + 1));
}

std::map<std::string, Relationship> relationships_of(const Document& part) {
    std::map<std::string, Relationship> found;
    for (Element rel : part.root().children({PKG_REL_NS, "Relationship"})) {
        const std::optional<std::string> id = rel.attribute(plain("Id"));
        // The first relationship with an id wins, and one without an id is skipped since no
        // reference could name it. A missing type or target is kept as an empty string.
        if (!id || found.contains(*id)) continue;
        found[*id] = {rel.attribute_or(plain("Type"), ""), rel.attribute_or(plain("Target"), ""),
                      rel.attribute_or(plain("TargetMode"), "") == "External"};
    }
    return found;
}

Document empty_relationships(const std::string& name) {
    return Document::parse(std::string("<Relationships xmlns=\"") + PKG_REL_NS + "\"/>", name);
}

}  // namespace

// "word/document.xml" gives "word/_rels/document.xml.rels", and a part at the root,
// "document.xml", gives "_rels/document.xml.rels".
std::string rels_name(std::string_view part) {
    const std::string_view folder = folder_of(part);
    const std::string_view file = folder.empty() && part.find('/') == std::string_view::npos
                                      ? part
                                      : part.substr(folder.size() + 1);
    return (folder.empty() ? std::string() : std::string(folder) + "/") + "_rels/" + std::string(file) + ".rels";
}

std::optional<std::string> resolve_target(std::string_view owner, std::string_view target) {
    std::string path(target);
    std::replace(path.begin(), path.end(), '\\', '/');
    // A leading slash makes the target an absolute part name, from the root of the package.
    const bool absolute = path.starts_with('/');
    // A relative target starts from the owner's folder: "../embeddings/book.xlsx" from
    // "word/charts/chart1.xml" starts with word, charts, loses charts to the "..", and ends as
    // "word/embeddings/book.xlsx".
    std::vector<std::string> steps = absolute ? std::vector<std::string>() : steps_of(folder_of(owner));
    for (std::string& step : steps_of(path)) {
        if (step == ".") continue;
        if (step == "..") {
            // No folder is left to climb out of, so the target lies outside the package.
            if (steps.empty()) return std::nullopt;
            steps.pop_back();
            continue;
        }
        steps.push_back(std::move(step));
    }
    // The trailing slash has to be tested on `path`, because steps_of has already dropped it from
    // the steps.
    if (steps.empty() || path.ends_with('/')) return std::nullopt;
    std::string name;
    for (const std::string& step : steps) name += (name.empty() ? "" : "/") + step;
    return name;
}

std::string relative_target(std::string_view owner, std::string_view destination) {
    const std::vector<std::string> from = steps_of(folder_of(owner));
    const std::vector<std::string> to = steps_of(destination);
    // Counts the leading folders both names share. The destination's last step is kept out of the
    // count, so the file name always stays in the target. From "word/charts/zl_chart1.xml" to
    // "word/embeddings/zl_book.xlsx" one folder is shared, one "../" climbs out of charts, and the
    // result is "../embeddings/zl_book.xlsx".
    std::size_t common = 0;
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
    std::string target;
    for (std::size_t up = common; up < from.size(); ++up) target += "../";
    for (std::size_t step = common; step < to.size(); ++step) target += to[step] + (step + 1 < to.size() ? "/" : "");
    return target;
}

std::string fallback_content_type(std::string_view extension) {
    static constexpr std::pair<const char*, const char*> KNOWN[] = {
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"emf", "image/x-emf"},
        {"wmf", "image/x-wmf"},
        {"svg", "image/svg+xml"},
    };
    const std::string key = lower(extension);
    for (const auto& [known, type] : KNOWN)
        if (key == known) return type;
    return "application/octet-stream";
}

// ---- One pass of linking ---------------------------------------------------------------------------

// The output side of one pass (a carry, or the finish): the relationships parts and content types it
// builds on, read from `extra` or the main package when first needed and written back when it closes.
class MediaBridge::Session {
public:
    // Names in the main package and names already in `extra` both count as taken, so a new copy
    // can't replace an entry of the output. Names chosen later in the pass are added as they are
    // given out.
    Session(MediaBridge& bridge, ExtraMap& extra) : bridge_(bridge), extra_(extra) {
        for (const std::string& name : entry_names(bridge.main_)) used_.insert(name);
        for (const auto& [name, bytes] : extra) used_.insert(name);
    }

    // Points the reference of `element` at a new relationship of the output part `part` that stands for
    // the rider's relationship `rider_id` of `rider_part`, copying what it targets. A reference whose
    // rider relationship is unknown is taken off, so nothing points at an id the output lacks.
    void link(Element element, QName attribute, const std::string& rider_part, const std::string& rider_id,
              const std::string& part) {
        // This reference into the bridge's cache stays valid while the target is copied, since a
        // std::map doesn't move its values when others are inserted.
        const std::map<std::string, Relationship>& rider = bridge_._rider_rels(rider_part);
        const auto found = rider.find(rider_id);
        if (found == rider.end()) {
            element.remove_attribute(attribute);
            return;
        }
        const Relationship& rel = found->second;
        std::string target = rel.target;
        // An external target, such as a web address, is taken over as it stands; only an internal
        // one needs a file in the output and a target rewritten for its new place.
        if (!rel.external) {
            const std::optional<std::string> source = resolve_target(rider_part, rel.target);
            if (!source || !bridge_.rider_entries_.contains(*source)) {
                element.remove_attribute(attribute);
                return;
            }
            // The target is written relative to the output part, whose folder may differ from that
            // of the rider part. Only a relationship of the image type makes its file a picture
            // for _copy.
            target = relative_target(part, _copy(*source, rel.type == REL_IMAGE));
        }
        Element rels = _rels(part);
        // Each reference gets a relationship of its own, even when several lead to the same file;
        // the file itself is copied once.
        const std::string id = _free_id(rels);
        Element made = rels.append(rels.make({PKG_REL_NS, "Relationship"}));
        made.set_attribute(plain("Id"), id);
        made.set_attribute(plain("Type"), rel.type);
        made.set_attribute(plain("Target"), target);
        if (rel.external) made.set_attribute(plain("TargetMode"), "External");
        element.set_attribute(attribute, id);
    }

    // Has to be called at the end of a pass: copied files go into `extra` at once, but the
    // relationships and content types exist only in this session until they are serialised here.
    // Content types that didn't change are not written.
    void close() {
        for (const auto& [name, part] : rels_) extra_.set(name, part.serialise());
        if (types_changed_) extra_.set("[Content_Types].xml", types_->serialise());
    }

private:
    // The output name of a rider entry, copied on first use: a picture into word/media, anything else
    // as a part beside its source with the parts it links to.
    std::string _copy(const std::string& source, bool picture) {
        // The record belongs to the bridge, not the session, so a file copied by an earlier carry
        // is reused by later passes. The first copy settles the name, whether it was made as a
        // picture or as a part.
        if (const auto done = bridge_.copied_.find(source); done != bridge_.copied_.end()) return done->second;
        if (!picture) return _copy_part(source);
        const std::string extension = extension_of(source);
        const std::string dotted = extension.empty() ? "" : "." + lower(extension);
        std::string name;
        // The empty name lets the loop start with 1. Names are compared with their extension, so
        // "zl_image1.png" and "zl_image1.jpg" can stand side by side.
        for (int k = 1; name.empty() || used_.contains(name); ++k) name = "word/media/zl_image" + std::to_string(k) + dotted;
        used_.insert(name);
        bridge_.copied_[source] = name;
        extra_.set(name, bridge_._rider_bytes(source));
        _register(source, name, false);
        return name;
    }

    // The copy stays in its source's folder under a new file name: "word/charts/chart1.xml"
    // becomes "word/charts/zl_chart1.xml", or "word/charts/zl2_chart1.xml" when that is taken. The
    // bytes are copied unchanged, so the relationship ids inside them must go on working.
    std::string _copy_part(const std::string& source) {
        const std::size_t slash = source.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : source.substr(0, slash + 1);
        const std::string file = slash == std::string::npos ? source : source.substr(slash + 1);
        std::string name = folder + "zl_" + file;
        for (int n = 2; used_.contains(name); ++n) name = folder + "zl" + std::to_string(n) + "_" + file;
        // Recorded before its own links are followed, so parts that link back to each other end.
        used_.insert(name);
        bridge_.copied_[source] = name;
        extra_.set(name, bridge_._rider_bytes(source));
        _register(source, name, true);

        // Only targets are rewritten in the copied relationships; their ids stay, because the
        // part's own markup still uses them.
        if (std::optional<Document> rels = read_part(bridge_.rider_, rels_name(source))) {
            for (Element rel : rels->root().children({PKG_REL_NS, "Relationship"})) {
                if (rel.attribute_or(plain("TargetMode"), "") == "External") continue;
                const std::optional<std::string> target = resolve_target(source, rel.attribute_or(plain("Target"), ""));
                // A link whose target the rider doesn't hold is left as it was, without stopping
                // the copy of the part.
                if (!target || !bridge_.rider_entries_.contains(*target)) continue;
                // Follows the link with a recursive copy. Pictures reached this way are copied as
                // parts too, so they land beside their source and not under a "zl_image" name.
                rel.set_attribute(plain("Target"), relative_target(name, _copy(*target, false)));
            }
            const std::string rels_entry = rels_name(name);
            used_.insert(rels_entry);
            extra_.set(rels_entry, rels->serialise());
        }
        return name;
    }

    // Gives the copied entry a content type: the rider's override for a part that has one, otherwise a
    // default for its extension. A file without an extension gets an override, since a default needs
    // one.
    void _register(const std::string& source, const std::string& name, bool part) {
        Element types = _types();
        const std::optional<std::string> override_type = _rider_override(source);
        const std::string extension = lower(extension_of(source));
        // An override names one entry and leaves other files with the same extension alone, which
        // matters for a part such as a chart whose extension is plain "xml".
        if ((part && override_type) || extension.empty()) {
            Element made = types.append(types.make({CT_NS, "Override"}));
            made.set_attribute(plain("PartName"), "/" + name);
            made.set_attribute(plain("ContentType"), override_type.value_or(fallback_content_type(extension)));
            types_changed_ = true;
            return;
        }
        // An extension the output already declares keeps its type, since a package may hold only
        // one default for each extension. Case is ignored, so "PNG" and "png" are the same.
        for (Element existing : types.children({CT_NS, "Default"}))
            if (lower(existing.attribute_or(plain("Extension"), "")) == extension) return;
        // The type is looked for in order: the rider's default for the extension, then the rider's
        // override for this very file, then the built-in table.
        std::optional<std::string> type = _rider_default(extension);
        if (!type) type = override_type;
        Element made = types.prepend(types.make({CT_NS, "Default"}));
        made.set_attribute(plain("Extension"), extension);
        made.set_attribute(plain("ContentType"), type.value_or(fallback_content_type(extension)));
        types_changed_ = true;
    }

    std::optional<std::string> _rider_override(const std::string& source) const {
        if (!bridge_.rider_types_) return std::nullopt;
        // Part names in the content types begin with a slash, while entry names in the package
        // don't.
        for (Element item : bridge_.rider_types_->root().children({CT_NS, "Override"}))
            if (item.attribute_or(plain("PartName"), "") == "/" + source) return item.attribute(plain("ContentType"));
        return std::nullopt;
    }

    // Expects the extension in lower case, as _register passes it; only the rider's side is
    // lowered here.
    std::optional<std::string> _rider_default(const std::string& extension) const {
        if (!bridge_.rider_types_) return std::nullopt;
        for (Element item : bridge_.rider_types_->root().children({CT_NS, "Default"}))
            if (lower(item.attribute_or(plain("Extension"), "")) == extension) return item.attribute(plain("ContentType"));
        return std::nullopt;
    }

    // Loaded once and kept for the session, so entries added by earlier copies are seen when later
    // ones look for an existing default. When the output has no content types, an empty set is
    // started.
    Element _types() {
        if (!types_) {
            types_ = current_part(bridge_.main_, extra_, "[Content_Types].xml");
            if (!types_)
                types_ = Document::parse(std::string("<Types xmlns=\"") + CT_NS + "\"/>", "[Content_Types].xml");
        }
        return types_->root();
    }

    // The loaded document is kept under its entry name, so links added to one part in this pass
    // gather in the same document and _free_id sees the ids already given.
    Element _rels(const std::string& part) {
        const std::string name = rels_name(part);
        if (Document* loaded = rels_.find(name)) return loaded->root();
        std::optional<Document> read = current_part(bridge_.main_, extra_, name);
        if (!read) read = empty_relationships(name);
        used_.insert(name);
        return rels_.set(name, std::move(*read)).root();
    }

    // Takes the lowest free number: with "rIdZL1" and "rIdZL2" present the next is "rIdZL3". The
    // caller must append its relationship before asking again, or it gets the same id twice.
    static std::string _free_id(Element rels) {
        std::set<std::string> taken;
        for (Element rel : rels.child_elements()) taken.insert(rel.attribute_or(plain("Id"), ""));
        for (int n = 1;; ++n)
            if (std::string id = "rIdZL" + std::to_string(n); !taken.contains(id)) return id;
    }

    MediaBridge& bridge_;
    ExtraMap& extra_;
    // Output entry names that are taken, from the main package, `extra` and this pass.
    std::set<std::string> used_;
    // Relationships parts opened in this pass, by entry name; close writes them all.
    OrderedMap<Document> rels_;
    std::optional<Document> types_;
    bool types_changed_ = false;
};

// ---- The bridge -----------------------------------------------------------------------------------

MediaBridge::MediaBridge(const Package& rider, const Package& main, const PartsMap& rider_parts,
                         const PartsMap& main_parts)
    : rider_(rider), main_(main), main_parts_(main_parts) {
    for (const std::string& name : entry_names(rider_)) rider_entries_.insert(name);
    for (const auto& [name, part] : rider_parts) add_rider_part(name, part.root());
    // Reading the relationships now, not at first use, makes a story part's broken relationships
    // fail the construction and not the middle of a run.
    for (const auto& [name, part] : rider_parts) _rider_rels(name);
    rider_types_ = read_part(rider_, "[Content_Types].xml");
}

// Keyed by the root element, so an element's part can be found from its document root alone. The
// root has to be the one that elements later passed as sources report.
void MediaBridge::add_rider_part(const std::string& name, Element root) { rider_roots_[root] = name; }

// An empty string stands for an unknown part. It has no relationships, so problem reports its
// references as not found and link takes them off.
std::string MediaBridge::_rider_part_of(Element element) const {
    const auto found = rider_roots_.find(element.document_root());
    return found == rider_roots_.end() ? std::string() : found->second;
}

// The result is cached even when it is empty, so a part without relationships is looked up in the
// package once. The returned reference stays valid as more parts are added.
const std::map<std::string, Relationship>& MediaBridge::_rider_rels(const std::string& part) {
    if (const auto found = rider_rels_.find(part); found != rider_rels_.end()) return found->second;
    std::map<std::string, Relationship> rels;
    if (!part.empty())
        if (const std::optional<Document> read = read_part(rider_, rels_name(part))) rels = relationships_of(*read);
    return rider_rels_[part] = std::move(rels);
}

// An entry that can't be read gives empty bytes; link and _copy_part check rider_entries_ before
// they ask for a copy.
std::string MediaBridge::_rider_bytes(const std::string& entry) const {
    return read_entry(rider_, entry).value_or(std::string());
}

// Judges one reference with the same lookups that link makes later: the id must be known and an
// internal target must be among the rider's entries. An external target needs no file. A type that
// isn't copyable is a problem whether or not its file is there.
std::optional<std::string> MediaBridge::_problem_of(const std::string& part, const std::string& id) {
    const std::map<std::string, Relationship>& rels = _rider_rels(part);
    const auto found = rels.find(id);
    if (found == rels.end()) return NOT_FOUND_REASON;
    const Relationship& rel = found->second;
    if (copyable(rel.type)) {
        if (rel.external) return std::nullopt;
        const std::optional<std::string> source = resolve_target(part, rel.target);
        if (source && rider_entries_.contains(*source)) return std::nullopt;
        return std::string("Contains ") + (rel.type == REL_IMAGE ? "a picture" : "a chart") +
               " whose file is missing from the rider (the rider may be damaged), so it wasn't transferred. Please add "
               "it by hand.";
    }
    const std::string_view words = rel_kind_words(rel.type);
    return "Contains " + std::string(words.empty() ? "an embedded object" : words) +
           ", which isn't transferred yet. Please add it by hand.";
}

// Takes the rider's own element, not a copy, because the part is found through the element's
// document root. The first problem in document order is the one reported; an object without
// references has none.
std::optional<std::string> MediaBridge::problem(Element object) {
    const std::string part = _rider_part_of(object);
    for (const Reference& reference : references_in(object))
        if (std::optional<std::string> reason = _problem_of(part, reference.attribute.value)) return reason;
    return std::nullopt;
}

void MediaBridge::track(Element copy, Element source) {
    // The part comes from the source, since the copy may already stand in another document, where
    // its root says nothing of the rider.
    const std::string part = _rider_part_of(source);
    for (Reference reference : references_in(copy)) {
        if (marked(reference.attribute.value, REF_MARK)) continue;  // tracked already, inside another copy
        // The mark carries the index the record is about to get, so it must be written before the
        // push. With three records pending the value becomes "zl:ref:3" and the next line stores
        // the fourth record at index 3. The old id is still in `reference`, which holds its own
        // copy.
        reference.element.set_attribute(reference.attribute.name, std::string(REF_MARK) + std::to_string(pending_.size()));
        pending_.push_back({reference.attribute.name.local, part, reference.attribute.value});
    }
    each_element(copy, [&](Element element) {
        // A drawing marked earlier keeps its number, so tracking a copy that contains a tracked
        // one doesn't count it twice.
        if (element.is(DOC_PR) && !marked(element.attribute_or(ID, ""), DRAWING_MARK))
            element.set_attribute(ID, std::string(DRAWING_MARK) + std::to_string(drawings_++));
    });
}

long long MediaBridge::_largest_drawing_id(std::span<const Element> roots) const {
    // Starting from the last id given also covers drawings numbered by carry in parts that are not
    // searched here. Before the first numbering this is -1, and the final maximum lifts it to 0,
    // so ids start at 1 in a document without drawings.
    long long largest = next_drawing_ - 1;
    const auto consider = [&](Element top) {
        each_element(top, [&](Element element) {
            if (element.is(DOC_PR))
                if (const std::optional<long long> id = whole_number(element.attribute_or(ID, "")))
                    largest = std::max(largest, *id);
        });
    };
    for (const auto& [name, part] : main_parts_) consider(part.root());
    for (Element root : roots) consider(root);
    return std::max(largest, 0LL);
}

void MediaBridge::carry(Element copy, Element source, const std::string& part, ExtraMap& extra) {
    const std::string rider_part = _rider_part_of(source);
    Session session(*this, extra);
    for (const Reference& reference : references_in(copy)) {
        if (const std::optional<std::size_t> index = marked(reference.attribute.value, REF_MARK);
            index && *index < pending_.size()) {
            // This reference was tracked before, so its value is a mark and the real id and rider
            // part are in the record. An unmarked one still holds the rider's id and belongs to
            // the part of `source`.
            const Pending& record = pending_[*index];
            session.link(reference.element, reference.attribute.name, record.rider_part, record.rider_id, part);
        } else {
            session.link(reference.element, reference.attribute.name, rider_part, reference.attribute.value, part);
        }
    }
    // The output part may not be among the main story parts, so the copy's own document is
    // searched as well. This happens before numbering; if the largest id found is 11, the copy's
    // drawings get 12, 13 and so on.
    const Element roots[] = {copy.document_root()};
    next_drawing_ = _largest_drawing_id(roots) + 1;
    each_element(copy, [&](Element element) {
        // Marked and unmarked drawings alike get a new id, because an unmarked one still has the
        // rider's, which may clash with the main document. With its mark gone, a drawing is no
        // longer picked up by finish.
        if (element.is(DOC_PR)) element.set_attribute(ID, std::to_string(next_drawing_++));
    });
    session.close();
}

void MediaBridge::finish(ExtraMap& extra) {
    // Nothing was tracked, so `extra` is left untouched.
    if (pending_.empty() && drawings_ == 0) return;
    // The marked references and drawings that stand in the main story parts now, in tracking order.
    struct Found {
        // For a reference, the index of its record in `pending_`; for a drawing, its number in
        // tracking order.
        std::size_t index;
        Element element;
        std::string part;
    };
    std::vector<Found> references;
    std::vector<Found> drawings;
    for (const auto& named : main_parts_) {
        // Named apart: clang before 16 cannot capture a structured binding in a lambda.
        const std::string& name = named.first;
        // The walk only collects; linking while it runs would change attributes of the elements
        // being read and hand out names in part order.
        each_element(named.second.root(), [&](Element element) {
            for (const Attribute& attribute : element.attributes()) {
                if (std::string_view(attribute.name.ns) == R_NS) {
                    // The bound keeps a value that merely looks like a mark from reaching past the
                    // records.
                    if (const std::optional<std::size_t> index = marked(attribute.value, REF_MARK); index && *index < pending_.size())
                        references.push_back({*index, element, name});
                } else if (attribute.name == ID && element.is(DOC_PR)) {
                    if (const std::optional<std::size_t> index = marked(attribute.value, DRAWING_MARK))
                        drawings.push_back({*index, element, name});
                }
            }
        });
    }
    const auto by_index = [](const Found& a, const Found& b) { return a.index < b.index; };
    // Sorting by index makes file names and ids follow the order of tracking, not the order of the
    // parts. The sort is stable, so places that carry the same mark, as after a tracked copy is
    // copied again, stay in the order they were found.
    std::stable_sort(references.begin(), references.end(), by_index);
    std::stable_sort(drawings.begin(), drawings.end(), by_index);

    Session session(*this, extra);
    for (const Found& found : references) {
        const Pending& record = pending_[found.index];
        // The qualified name borrows the record's characters, so `pending_` must not change while
        // the links are made.
        session.link(found.element, {R_NS, record.attribute.c_str()}, record.rider_part, record.rider_id, found.part);
    }
    // Marks still in place are not read as numbers, so only real ids count towards the largest. If
    // that is 7, the drawings get 8, 9 and so on in tracking order.
    next_drawing_ = _largest_drawing_id({}) + 1;
    for (Found& found : drawings) found.element.set_attribute(ID, std::to_string(next_drawing_++));
    session.close();
}
}  // namespace engine
