// The self-check over the edited story parts.
#include "engine/results/self_check.h"

#include <algorithm>
#include <functional>

#include "engine/package/text.h"
#include "engine/package/vocabulary.h"
#include "engine/styles/formatting.h"

namespace engine {
namespace {

std::string qualified(Element element) {
    if (!element) return {};
    return "{" + std::string(element.namespace_uri()) + "}" + std::string(element.local_name());
}

// Counts `element` when it is a revision; `parent` is its parent, empty for a part's root.
void add_fingerprint(const std::string& part, Element element, Element parent, FingerprintCounts& counts) {
    if (!element.is_any(REVISION_TAGS)) return;
    const AuthorDate who = author_date(element);
    counts.add({part, qualified(element), who.author, who.date, normalise(to_utf32(element.content())),
                qualified(parent)});
}

// The revisions below `element`, in document order.
void collect_fingerprints(const std::string& part, Element element, FingerprintCounts& counts) {
    for (Element child = element.first_element(); child; child = child.next_element()) {
        add_fingerprint(part, child, element, counts);
        collect_fingerprints(part, child, counts);
    }
}

bool contains(std::span<const Element> elements, Element element) {
    return std::find(elements.begin(), elements.end(), element) != elements.end();
}

struct Units {
    std::vector<Element> elements;
    bool notes = false;
};

Units units_of(Element root, std::span<const Element> skip) {
    Units units;
    for (Element child = root.first_element(); child; child = child.next_element())
        if (child.is(w("footnote")) || child.is(w("endnote"))) units.notes = true;
    if (units.notes) {
        for (Element child = root.first_element(); child; child = child.next_element())
            if ((child.is(w("footnote")) || child.is(w("endnote"))) && !contains(skip, child))
                units.elements.push_back(child);
    } else if (Element body = root.child(w("body"))) {
        units.elements.push_back(body);
    } else {
        units.elements.push_back(root);
    }
    return units;
}

bool inserted_row(Element element) { return element.is(w("tr")) && element.child(w("trPr")).child(w("ins")); }

bool in_inserted_row(Element element) {
    for (Element up = element; up; up = up.parent())
        if (inserted_row(up)) return true;
    return false;
}

bool mark_inserted(Element paragraph) {
    const Element mark = paragraph.child(w("pPr")).child(w("rPr"));
    for (Element child = mark.first_element(); child; child = child.next_element())
        if (child.is_any(INS_TAGS)) return true;
    return false;
}

// A paragraph that rejecting every change would keep (no insertion and no inserted row above it),
// with its own runs that rejecting keeps: those whose nearest paragraph it is, with no insertion
// between the two.
struct Survivor {
    Element paragraph;
    std::vector<Element> runs;
};

// What a walk over a story part reads: the rejected text, the formatting (with each paragraph's own
// runs), and the revisions (counted into `fingerprints` under the name `part`, when given).
struct ViewRequest {
    bool text = false;
    bool formats = false;
    FingerprintCounts* fingerprints = nullptr;
    const std::string* part = nullptr;
};

// Hands the surviving paragraphs below a unit to `use` in document order, with their own runs when
// the formatting is asked for, from one walk that carries what lies above each element instead of
// looking up from every paragraph and run. Each paragraph is handed over as soon as the outermost
// paragraph around it has been walked, while its nodes are still in the processor's cache.
class SurvivorWalk {
public:
    using Use = std::function<void(const Survivor&)>;

    // The revisions below the unit are counted on the way, in document order; the unit's own are not.
    static void each(Element unit, const ViewRequest& request, const Use& use) {
        SurvivorWalk walk(request, use);
        const bool inserted = unit.is_any(INS_TAGS) || unit.has_ancestor_in(INS_TAGS);
        walk._visit_children(unit, {inserted, in_inserted_row(unit), -1, false});
        walk._hand_over();
    }

private:
    struct Above {
        bool inserted;      // an insertion at any height
        bool inserted_row;  // a row whose insertion is tracked, at any height
        int owner;          // the nearest paragraph's place in `waiting_` when it survives, else -1
        bool between;       // an insertion between the nearest paragraph and here
    };

    SurvivorWalk(const ViewRequest& request, const Use& use) : request_(request), use_(use) {}

    void _visit_children(Element element, Above above) {
        for (Element child = element.first_element(); child; child = child.next_element()) {
            if (request_.fingerprints != nullptr)
                add_fingerprint(*request_.part, child, element, *request_.fingerprints);
            if (is_properties(child)) {
                // Settings, never content: a paragraph a damaged part hides in them is no paragraph of
                // the document (a split copies it with the properties of every piece, and rejecting
                // keeps only the last piece's), though the revisions in them count.
                if (request_.fingerprints != nullptr)
                    collect_fingerprints(*request_.part, child, *request_.fingerprints);
                continue;
            }
            Above below = above;
            if (child.is(w("p"))) {
                below.owner = -1;
                if (!above.inserted && !above.inserted_row) {
                    below.owner = static_cast<int>(waiting_.size());
                    waiting_.push_back({child, {}});
                }
                below.between = false;
                ++open_paragraphs_;
                _visit_children(child, below);
                if (--open_paragraphs_ == 0) _hand_over();
                continue;
            }
            if (child.is_any(INS_TAGS)) {
                below.inserted = true;
                below.between = true;
            } else if (child.is(w("r"))) {
                if (request_.formats && above.owner >= 0 && !above.between)
                    waiting_[static_cast<std::size_t>(above.owner)].runs.push_back(child);
            } else if (inserted_row(child)) {
                below.inserted_row = true;
            }
            _visit_children(child, below);
        }
    }

    void _hand_over() {
        for (const Survivor& survivor : waiting_) use_(survivor);
        waiting_.clear();
    }

    const ViewRequest& request_;
    const Use& use_;
    std::vector<Survivor> waiting_;  // in document order; owners index into it
    int open_paragraphs_ = 0;
};

void push_run(std::vector<std::pair<std::string, int>>& list, std::string key, int count) {
    if (count == 0) return;
    if (!list.empty() && list.back().first == key)
        list.back().second += count;
    else
        list.emplace_back(std::move(key), count);
}

std::u32string joined(const std::vector<std::u32string>& texts) {
    std::u32string out;
    for (const std::u32string& text : texts) out += text;
    return out;
}

std::u32string slice(const std::u32string& text, int from, int to) {
    from = std::clamp(from, 0, length_of(text));
    to = std::clamp(to, from, length_of(text));
    return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

std::string with_thousands(int number) {
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// The first character position where two run-length lists differ within their common length.
std::optional<int> first_difference(const std::vector<std::pair<std::string, int>>& a,
                                    const std::vector<std::pair<std::string, int>>& b) {
    std::size_t i = 0, j = 0;
    int left_a = a.empty() ? 0 : a[0].second, left_b = b.empty() ? 0 : b[0].second;
    int position = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].first != b[j].first) return position;
        const int step = std::min(left_a, left_b);
        position += step;
        left_a -= step;
        left_b -= step;
        if (left_a == 0 && ++i < a.size()) left_a = a[i].second;
        if (left_b == 0 && ++j < b.size()) left_b = b[j].second;
    }
    return std::nullopt;
}

// Moves a position among the characters of the formatting view onto the unit's rejected text, which
// has a line feed after every paragraph whose mark is not inserted.
int carried_position(const std::vector<ParagraphLength>& paragraphs, int position) {
    int characters = 0;
    int line_feeds = 0;
    for (const ParagraphLength& paragraph : paragraphs) {
        if (position < characters + paragraph.characters) break;
        characters += paragraph.characters;
        if (paragraph.line_feed) ++line_feeds;
    }
    return position + line_feeds;
}

// The views of a story part, read in one walk over its surviving paragraphs: the rejected text of each
// unit (sorted when the units are notes) and the formatting, with the paragraph lengths when there is
// exactly one unit.
struct PartViews {
    std::vector<std::u32string> text;
    FormattingView formats;
    std::optional<std::vector<ParagraphLength>> lengths;
};

PartViews part_views(Element root, std::span<const Element> skip, const ViewRequest& request) {
    const Units units = units_of(root, skip);
    PartViews views;
    const bool with_lengths = request.formats && units.elements.size() == 1;
    if (with_lengths) views.lengths.emplace();
    const auto read_unit = [&](Element unit) {
        std::u32string text;
        SurvivorWalk::each(unit, request, [&](const Survivor& survivor) {
            const Element paragraph = survivor.paragraph;
            // An inserted mark that rejecting cannot remove leaves its paragraph standing.
            const bool line_feed = !mark_inserted(paragraph) || !mark_joins_next(paragraph);
            if (request.text) {
                text += _reject_text(paragraph);
                if (line_feed) text.push_back(U'\n');
            }
            if (!request.formats) return;
            int own = 0;
            for (Element run : survivor.runs) {
                const int length = length_of(run_text(run));
                own += length;
                push_run(views.formats.characters, _canon(_rejected_props(run.child(w("rPr")), w("rPrChange"))),
                         length);
            }
            if (line_feed)
                push_run(views.formats.paragraphs, _canon(_rejected_props(paragraph.child(w("pPr")), w("pPrChange"))),
                         1);
            if (with_lengths) views.lengths->push_back({own, line_feed});
        });
        if (request.text) views.text.push_back(std::move(text));
    };

    // The revisions are counted in document order, the part's root first, so the walk goes down from
    // the root: through each unit with the views, around the rest for the revisions alone.
    FingerprintCounts* const prints = request.fingerprints;
    if (prints != nullptr) add_fingerprint(*request.part, root, Element(), *prints);
    if (units.elements.size() == 1 && units.elements.front() == root) {
        read_unit(root);
    } else {
        std::size_t next = 0;
        for (Element child = root.first_element(); child; child = child.next_element()) {
            const bool unit = next < units.elements.size() && units.elements[next] == child;
            if (!unit && prints == nullptr) continue;
            if (prints != nullptr) add_fingerprint(*request.part, child, root, *prints);
            if (unit) {
                read_unit(child);
                ++next;
            } else {
                collect_fingerprints(*request.part, child, *prints);
            }
        }
    }
    if (units.notes) std::sort(views.text.begin(), views.text.end());
    return views;
}

std::optional<std::string> missing_changes(const FingerprintCounts& before, const FingerprintCounts& after) {
    int missing = 0;
    const Fingerprint* example = nullptr;
    for (const auto& [fingerprint, count] : before.entries()) {
        const int gone = count - after.count(fingerprint);
        if (gone <= 0) continue;
        missing += gone;
        if (example == nullptr) example = &fingerprint;
    }
    if (missing == 0) return std::nullopt;
    const std::string kind = example->element.substr(example->element.rfind('}') + 1);
    return "FAILED: " + std::to_string(missing) +
           " of the main document's existing tracked changes changed or went missing, e.g. " + example->author +
           "'s " + kind + " \"" + excerpt(example->text, 40) + "\" in " + example->part +
           ". Please check the output carefully.";
}

}  // namespace

void FingerprintCounts::add(Fingerprint fingerprint, int count) {
    if (const auto found = index_.find(fingerprint); found != index_.end()) {
        entries_[found->second].second += count;
        return;
    }
    index_.emplace(fingerprint, entries_.size());
    entries_.emplace_back(std::move(fingerprint), count);
}

int FingerprintCounts::count(const Fingerprint& fingerprint) const {
    const auto found = index_.find(fingerprint);
    return found == index_.end() ? 0 : entries_[found->second].second;
}

int FingerprintCounts::total() const {
    int total = 0;
    for (const auto& entry : entries_) total += entry.second;
    return total;
}

bool operator==(const FingerprintCounts& a, const FingerprintCounts& b) {
    if (a.entries_.size() != b.entries_.size()) return false;
    for (const auto& [fingerprint, count] : a.entries_)
        if (b.count(fingerprint) != count) return false;
    return true;
}

FingerprintCounts revision_fingerprints(const PartsMap& parts) {
    FingerprintCounts counts;
    for (const auto& [name, part] : parts) {
        add_fingerprint(name, part.root(), Element(), counts);
        collect_fingerprints(name, part.root(), counts);
    }
    return counts;
}

std::optional<std::string> preservation_check(const PartsMap& reference, const PartsMap& main_parts) {
    return missing_changes(revision_fingerprints(reference), revision_fingerprints(main_parts));
}

std::vector<std::u32string> reject_view(Element root, std::span<const Element> skip) {
    return part_views(root, skip, {.text = true}).text;
}

std::string _canon(Element props) {
    std::vector<std::string> children;
    for (Element child = props.first_element(); child; child = child.next_element()) {
        if (child.is_any(NOT_A_PROPERTY)) continue;
        std::string form = child.serialise();
        for (Element tail = child.next_sibling(); tail && tail.is_text(); tail = tail.next_sibling())
            form += tail.content();
        children.push_back(std::move(form));
    }
    std::sort(children.begin(), children.end());
    std::string key;
    for (const std::string& child : children) {
        key += child;
        key.push_back('\0');  // cannot occur in XML, so the joined key is unambiguous
    }
    return key;
}

Element _rejected_props(Element holder, QName change_tag) {
    const Element change = holder.child(change_tag);
    if (const Element before = change.child(holder.name())) return before;
    return holder;
}

FormattingView formatting_view(Element root, std::span<const Element> skip) {
    return part_views(root, skip, {.formats = true}).formats;
}

std::vector<std::u32string> SelfCheckReference::Part::lines() const {
    std::vector<std::u32string> out;
    out.reserve(text.size());
    for (const std::string& line : text) out.push_back(to_utf32(line));
    return out;
}

SelfCheckReference self_check_reference(const PartsMap& main_parts) {
    SelfCheckReference reference;
    for (const auto& [name, part] : main_parts) {
        PartViews views = part_views(part.root(), {}, {true, true, &reference.fingerprints, &name});
        std::vector<std::string> text;
        text.reserve(views.text.size());
        for (std::u32string& line : views.text) {
            text.push_back(to_utf8(line));
            text.back().shrink_to_fit();
            std::u32string().swap(line);  // the view's own copy goes as soon as it is kept
        }
        reference.parts.push_back({name, std::move(text), std::move(views.formats), std::move(views.lengths)});
    }
    return reference;
}

std::string self_check(const SelfCheckReference& original, const PartsMap& main_parts,
                       std::span<const Element> copied_notes) {
    // Each part is read once, for its revisions and its views together; the revisions are judged
    // first, then the views part by part.
    FingerprintCounts fingerprints;
    std::vector<std::pair<const SelfCheckReference::Part*, PartViews>> read;
    for (const auto& named : main_parts) {
        // Named apart: clang before 16 cannot capture a structured binding in a lambda.
        const std::string& name = named.first;
        const Document& part = named.second;
        const auto found = std::find_if(original.parts.begin(), original.parts.end(),
                                        [&](const SelfCheckReference::Part& entry) { return entry.name == name; });
        if (found == original.parts.end()) {
            add_fingerprint(name, part.root(), Element(), fingerprints);
            collect_fingerprints(name, part.root(), fingerprints);
            continue;
        }
        read.emplace_back(&*found, part_views(part.root(), copied_notes, {true, true, &fingerprints, &name}));
    }
    if (std::optional<std::string> failure = missing_changes(original.fingerprints, fingerprints)) return *failure;
    const int existing = original.fingerprints.total();

    for (const auto& [found, after] : read) {
        const std::string& name = found->name;
        const std::vector<std::u32string> before = found->lines();
        if (before != after.text) {
            const std::u32string a = joined(before);
            const std::u32string b = joined(after.text);
            const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
            const int at = static_cast<int>(mismatch.first - a.begin());
            return "FAILED in " + name + ": rejecting the changes doesn't restore the original near \"" +
                   excerpt(slice(a, at - 30, at + 30), 70) + "\". Please check the output carefully.";
        }
        if (found->formats != after.formats) {
            std::string location;
            const std::optional<int> at = first_difference(found->formats.characters, after.formats.characters);
            if (at && before.size() == 1 && found->lengths) {
                const int carried = carried_position(*found->lengths, *at);
                location = " near \"" + excerpt(slice(before.front(), carried - 20, carried + 30), 70) + "\"";
            }
            return "FAILED in " + name + ": rejecting the changes doesn't restore the original formatting" + location +
                   ". Please check the output carefully.";
        }
    }
    const std::string kept =
        existing != 0 ? ", and all " + with_thousands(existing) + " of its existing tracked changes are untouched" : "";
    return "PASSED (rejecting every transferred change gives back the original main document exactly, text and "
           "formatting" +
           kept + ")";
}

std::string self_check(const std::filesystem::path& main_path, const PartsMap& main_parts,
                       std::span<const Element> copied_notes) {
    return self_check(self_check_reference(load_parts(main_path)), main_parts, copied_notes);
}

}  // namespace engine
