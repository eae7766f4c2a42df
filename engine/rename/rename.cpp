// Author renaming and its check.
#include "engine/rename/rename.h"

#include <algorithm>
#include <functional>

#include "engine/package/errors.h"
#include "engine/package/package.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"
#include "engine/package/zip.h"
#include "engine/results/self_check.h"

namespace engine {
namespace {

// Thrown by both rename_authors overloads, each time before anything is written.
constexpr const char* OVERWRITES_ORIGINAL = "The corrected copy can't overwrite the original. Choose a different name.";

// Elements are matched by namespace and local name together, so the creator and last-modifier
// elements of docProps/core.xml are found whatever prefixes the file binds to these namespaces.
constexpr const char* DC_NS = "http://purl.org/dc/elements/1.1/";
constexpr const char* CP_NS = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr QName W15_PERSON = {W15_NS, "person"};
constexpr QName W15_PEOPLE = {W15_NS, "people"};
constexpr QName W15_AUTHOR = {W15_NS, "author"};
// A child of a person entry; renaming the entry removes it instead of carrying it over to the new
// name.
constexpr QName W15_PRESENCE = {W15_NS, "presenceInfo"};

// For example, word/comments.xml is counted, while docProps/core.xml and anything under a _rels
// folder are not.
bool counted_part(const std::string& name) {
    return name.starts_with("word/") && name.ends_with(".xml") && name.find("/_rels/") == std::string::npos;
}

// Wider than counted_part by one entry: docProps/core.xml holds no tracked changes to count, but
// its creator and last modifier may carry an old name.
bool renamed_part(const std::string& name) {
    return name.ends_with(".xml") && name.find("/_rels/") == std::string::npos &&
           (name.starts_with("word/") || name == "docProps/core.xml");
}

// Every element of the tree, the root included, in document order.
void walk(Element element, const std::function<void(Element)>& visit) {
    visit(element);
    for (Element child = element.first_element(); child; child = child.next_element()) walk(child, visit);
}

// Compares each part twice: first the whole part through reject_view, then the visible text
// paragraph by paragraph, so text that moved from one paragraph to another is also noticed. A part
// absent from `after` counts as a change.
bool texts_unchanged(const PartsMap& before, const PartsMap& after) {
    for (const auto& [name, part] : before) {
        const Document* other = after.find(name);
        if (other == nullptr || reject_view(part.root()) != reject_view(other->root())) return false;
        const std::vector<Element> a = part.root().descendants(w("p"));
        const std::vector<Element> b = other->root().descendants(w("p"));
        // Must come before the loop, which indexes `b` by the length of `a`.
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (visible_text(a[i]) != visible_text(b[i])) return false;
    }
    return true;
}

// Lets the two sides of a rename be compared: with authors blanked, a change by the old name and
// the same change by the new one have equal fingerprints.
FingerprintCounts without_authors(const FingerprintCounts& counts) {
    FingerprintCounts out;
    // The pair is taken by value, so clearing the author leaves `counts` as it was.
    for (auto [fingerprint, count] : counts.entries()) {
        fingerprint.author.clear();
        out.add(std::move(fingerprint), count);
    }
    return out;
}

// Looks at w:author on every element of the parts, not just on comments and revisions, because the
// rename replaces the attribute wherever it stands.
bool nothing_left_over(const PartsMap& after, const std::set<std::string>& old_names, const std::string& new_name) {
    bool clean = true;
    for (const auto& [name, part] : after)
        walk(part.root(), [&](Element element) {
            const std::optional<std::string> author = element.attribute(w("author"));
            // The new name may itself be among the old ones. With old names {A, B} and new name B,
            // an element still credited to B is correct and only A counts as left over.
            if (author && *author != new_name && old_names.count(*author) != 0) clean = false;
        });
    return clean;
}

// A touched part with everything the rename may change taken out: names that are wrong or the new
// one (as w:author, creator and last modifier), the initials of comments under those names when new
// ones were given, and the people part's entries for those names with their presence information.
std::string _without_names(const Document& part, const std::set<std::string>& names, bool initials) {
    // Entries are gathered here and removed after the walk, because walk asks a child for its next
    // sibling after visiting it and so needs the child still in the tree.
    std::vector<Element> people;
    walk(part.root(), [&](Element element) {
        const std::optional<std::string> author = element.attribute(w("author"));
        const bool named = author && names.count(*author) != 0;
        // Blanking gives both sides the same value: with names {A, B}, A in the input and B in the
        // copy both become empty, while a change from A to C still shows as a difference.
        if (named) element.set_attribute(w("author"), "");
        // Without new initials this is skipped, so the initials stay in the comparison and must be
        // unchanged.
        if (named && initials && element.is(w("comment"))) element.set_attribute(w("initials"), "");
        if (element.is(W15_PERSON)) {
            const std::optional<std::string> person = element.attribute(W15_AUTHOR);
            if (person && names.count(*person) != 0) people.push_back(element);
        }
        if ((element.is({DC_NS, "creator"}) || element.is({CP_NS, "lastModifiedBy"})) &&
            names.count(element.content()) != 0)
            element.set_content("");
    });
    remove_each(people);
    // The edits above were made in the tree of `part` itself, so callers pass a document they have
    // no further use for, as check_rename does with the parts it reads afresh.
    return part.serialise();
}

// Xml 1.0 cannot carry control characters other than tab, line feed and carriage return, nor U+FFFE
// and U+FFFF; a name holding one would make a part no reader accepts.
bool _writable(const std::string& text) {
    const std::u32string wide = to_utf32(text);
    if (to_utf8(wide) != text) return false;  // not UTF-8
    // Tab, line feed and carriage return pass, but a bell character (0x07) does not. Surrogates
    // and values above 0x10FFFF are no characters in XML either. An empty text passes.
    return std::none_of(wide.begin(), wide.end(), [](char32_t c) {
        return (c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r') || c == 0xFFFE || c == 0xFFFF ||
               (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
    });
}

}  // namespace

// Runs from the broad to the narrow: the story parts are compared for text, revisions and leftover
// names, then each touched part is compared as a whole with names blanked. The first failure
// settles the result.
std::string check_rename(const Package& before, const Package& after, const std::set<std::string>& touched,
                         const std::set<std::string>& old_names, const std::string& new_name, bool new_initials) {
    const PartsMap story_before = load_parts(before);
    const PartsMap story_after = load_parts(after);
    bool passed = texts_unchanged(story_before, story_after) &&
                  without_authors(revision_fingerprints(story_before)) ==
                      without_authors(revision_fingerprints(story_after)) &&
                  nothing_left_over(story_after, old_names, new_name);
    // Every part the rename wrote, story or not (comments, people, core properties), equals the input's
    // in everything but the names.
    std::set<std::string> names = old_names;
    // The new name has to be blanked too, or the copy's renamed elements would differ from the
    // input's blanked ones.
    names.insert(new_name);
    for (const std::string& name : touched) {
        if (!passed) break;
        const std::optional<Document> was = read_part(before, name);
        const std::optional<Document> is = read_part(after, name);
        // A touched part missing from either package fails the check.
        passed = was && is && _without_names(*was, names, new_initials) == _without_names(*is, names, new_initials);
    }
    return passed ? "PASSED (only the author names changed; all text and tracked changes are as before)"
                  : "FAILED: something other than the author names changed. Please check the copy carefully.";
}

// Goes through the entries in archive order and parses each counted part in turn. The keys are the
// author names exactly as written, so two spellings of one name are counted apart.
std::map<std::string, int> document_authors(const Package& package) {
    const ZipReader& archive = package.archive();
    const std::filesystem::path& path = package.path();
    std::map<std::string, int> counts;
    for (std::size_t i = 0; i < archive.names().size(); ++i) {
        const std::string& name = archive.names()[i];
        if (!counted_part(name)) continue;
        const Document part = Document::parse(archive.read(i), name + " in " + display_path(path));
        walk(part.root(), [&](Element element) {
            // Two revision elements and one comment by the same author add up to 3. An element
            // without w:author goes under "Unknown", together with those of an author really
            // called that.
            if (element.is(w("comment")) || element.is_any(REVISION_TAGS))
                ++counts[element.attribute_or(w("author"), "Unknown")];
        });
    }
    return counts;
}

RenameResult rename_authors(const std::filesystem::path& in_path, const std::filesystem::path& out_path,
                            const std::set<std::string>& old_names, const std::string& new_name,
                            const std::optional<std::string>& new_initials, const std::function<void()>& after_reading) {
    // Tested before the input is opened, so a refused call reads nothing. The other overload tests
    // again because it can be called directly.
    if (same_file(in_path, out_path)) throw Error(OVERWRITES_ORIGINAL);
    return rename_authors(Package::open(in_path), out_path, old_names, new_name, new_initials, after_reading);
}

// Works in a fixed order: refuse bad arguments, edit parsed parts in memory, write the copy, then
// reopen it and check it against `input`. Nothing reaches the disk until every part has been
// parsed and edited.
RenameResult rename_authors(const Package& input, const std::filesystem::path& out_path,
                            const std::set<std::string>& old_names, const std::string& new_name,
                            const std::optional<std::string>& new_initials, const std::function<void()>& after_reading) {
    // The same file reached by another spelling, letter case or link would be destroyed while it is
    // still being read, so sameness is decided by the file itself, not by the text of the paths.
    const std::filesystem::path& in_path = input.path();
    if (same_file(in_path, out_path)) throw Error(OVERWRITES_ORIGINAL);
    if (!_writable(new_name))
        throw Error("The new name contains a control character, which a Word document can't hold. Type the name "
                    "again without it.");
    if (new_initials && !_writable(*new_initials))
        throw Error("The new initials contain a control character, which a Word document can't hold. Type them "
                    "again without it.");
    // From here on the input is read from memory only, and the check compares with that same copy.
    if (after_reading) after_reading();

    RenameResult result;
    // Holds just the parts that were changed; write_package takes them together with the input.
    PartsMap kept;
    {
        const ZipReader& archive = input.archive();
        for (std::size_t i = 0; i < archive.names().size(); ++i) {
            const std::string& name = archive.names()[i];
            if (!renamed_part(name)) continue;
            Document part = Document::parse(archive.read(i), name + " in " + display_path(in_path));
            bool changed = false;
            walk(part.root(), [&](Element element) {
                const std::optional<std::string> author = element.attribute(w("author"));
                // The match is exact, including letter case and spaces. Other elements with a
                // w:author are renamed as well, but only comments and revision elements are
                // counted in the result.
                if (author && old_names.count(*author) != 0) {
                    element.set_attribute(w("author"), new_name);
                    changed = true;
                    if (element.is(w("comment"))) {
                        ++result.comments;
                        if (new_initials) element.set_attribute(w("initials"), *new_initials);
                    } else if (element.is_any(REVISION_TAGS)) {
                        ++result.changes;
                    }
                }
                if (element.is(W15_PERSON)) {
                    const std::optional<std::string> person = element.attribute(W15_AUTHOR);
                    if (person && old_names.count(*person) != 0) {
                        element.set_attribute(W15_AUTHOR, new_name);
                        // Done while the person itself is being visited; walk asks for its first
                        // child only afterwards, so it never steps onto a removed element.
                        for (Element presence : element.children(W15_PRESENCE)) presence.remove();
                        changed = true;
                    }
                }
                // The whole content must equal an old name; a field that merely contains one among
                // other text is left alone.
                if ((element.is({DC_NS, "creator"}) || element.is({CP_NS, "lastModifiedBy"})) &&
                    old_names.count(element.content()) != 0) {
                    element.set_content(new_name);
                    changed = true;
                }
            });
            if (part.root().is(W15_PEOPLE)) {
                // Each name keeps only its first entry, as Word keeps one person per author.
                std::set<std::optional<std::string>> met;
                // Has to follow the walk, since renaming is what creates duplicates: entries for A
                // and B both renamed to C become two entries for C, and the earlier one stays.
                for (Element person : part.root().child_elements())
                    if (!met.insert(person.attribute(W15_AUTHOR)).second) person.remove();
            }
            // Dropping duplicates does not set `changed`, so a people part in which no name was
            // replaced is discarded here and the input's own version is used.
            if (changed) kept.set(name, std::move(part));
        }
    }

    try {
        write_package(input, out_path, kept, {});
    } catch (const WriteFailure& failure) {
        switch (failure.stage) {
            case WriteFailure::Stage::write:
                throw SaveError("The corrected copy couldn't be saved in " + failure.folder + ": " + failure.reason +
                                ". Check the folder exists and that you can save files there.");
            case WriteFailure::Stage::replace:
                throw SaveError("The corrected copy couldn't be saved as " + failure.name +
                                ", because a file with that name is open in another program (usually Word). Close "
                                "it there and try again, or choose a different name. The existing file hasn't been "
                                "changed.");
        }
        // Reached for a stage without a case above; the original failure goes on to the caller.
        throw;
    }

    std::set<std::string> touched;
    for (const auto& [name, part] : kept) touched.insert(name);
    // The copy is opened again from disk, so the check judges what was really written. A failed
    // check is reported in the result rather than thrown, and the copy stays where it is.
    result.check = check_rename(input, Package::open(out_path), touched, old_names, new_name, new_initials.has_value());
    return result;
}

}  // namespace engine
