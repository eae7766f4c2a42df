// List health and the clean-up of unused lists.
#include "engine/styles/list_health.h"

#include <vector>

#include "engine/package/package.h"
#include "engine/package/zip.h"

namespace engine {
namespace {

// Finds which list templates and lists in a package's numbering part are in use, and counts or
// removes the rest. For a whole package, the list ids named by the other word/ XML entries are
// gathered first, and one walk over the numbering root then sorts its children against that set.
// Counting and removal both start from that walk's result. The set has to be complete beforehand,
// because a list whose id is missing from it is treated as unused.
constexpr const char* NUMBERING_PART = "word/numbering.xml";

// Counting and removing read the numbering part the same way, so they can never disagree.
struct ListUsage {
    int templates = 0;
    int lists = 0;
    std::vector<Element> unused_templates;
    std::vector<Element> unused_lists;
};

// With used ids 1 and 4, where list 1, 2 and 4 point to template 0, list 3 to template 1, and
// template 2 has a style link, kept becomes {0, 2}. Template 1 and lists 2 and 3 come out as
// unused.
ListUsage _list_usage(Element numbering, const std::set<std::string>& used) {
    ListUsage usage;
    std::vector<Element> templates;
    std::set<std::string> kept;
    for (Element child = numbering.first_element(); child; child = child.next_element()) {
        if (child.is(w("abstractNum"))) {
            templates.push_back(child);
            // Numbering styles point at their template through these, not through a w:numId.
            if (child.child(w("styleLink")) || child.child(w("numStyleLink")))
                kept.insert(child.attribute_or(w("abstractNumId"), ""));
        } else if (child.is(w("num"))) {
            ++usage.lists;
            // A w:num without a w:numId cannot be named by anything, so it goes to the unused
            // lists.
            const std::optional<std::string> id = child.attribute(w("numId"));
            if (id && used.contains(*id)) {
                // A used list that names no template still counts as used; it just keeps no
                // template.
                if (std::optional<std::string> target = child.child(w("abstractNumId")).attribute(w("val")))
                    kept.insert(*target);
            } else {
                usage.unused_lists.push_back(child);
            }
        }
    }
    usage.templates = static_cast<int>(templates.size());
    // Templates are judged only after the walk, since the lists that keep them can come later
    // among the children.
    for (Element candidate : templates) {
        const std::optional<std::string> id = candidate.attribute(w("abstractNumId"));
        if (!id || !kept.contains(*id)) usage.unused_templates.push_back(candidate);
    }
    return usage;
}

// The prefix also admits subfolders, so word/glossary/document.xml passes;
// word/_rels/document.xml.rels fails on its ending.
bool _is_word_xml(const std::string& name) {
    return name.starts_with("word/") && name.ends_with(".xml") && name != NUMBERING_PART;
}

// The story parts' ids come from `story_ids` when given, else from their entries like any other part.
std::optional<ListStats> _list_health(const Package& package, const std::set<std::string>* story_ids) {
    const ZipReader& archive = package.archive();
    const std::filesystem::path& path = package.path();
    const std::optional<std::string> numbering_bytes = archive.read(NUMBERING_PART);
    if (!numbering_bytes) return std::nullopt;
    const Document numbering =
        Document::parse(*numbering_bytes, std::string(NUMBERING_PART) + " in " + display_path(path));

    // Parsed one at a time: only the ids are kept, never the trees.
    std::set<std::string> used = story_ids != nullptr ? *story_ids : std::set<std::string>{};
    for (std::size_t i = 0; i < archive.names().size(); ++i) {
        const std::string& name = archive.names()[i];
        // Story parts are skipped only when the caller supplied their ids; other entries, such as
        // styles, are still parsed.
        if (!_is_word_xml(name) || (story_ids != nullptr && story_part(name))) continue;
        const Document part = Document::parse(archive.read(i), name + " in " + display_path(path));
        const Element root = part.root();
        used.merge(used_num_ids(std::span<const Element>(&root, 1)));
    }
    return list_stats(numbering.root(), used);
}

}  // namespace

// Each root is tested itself as well as its descendants, so a tree that is just a w:numId counts.
// An element without w:val adds nothing.
std::set<std::string> used_num_ids(std::span<const Element> roots) {
    std::set<std::string> used;
    auto add = [&used](Element num_id) {
        if (std::optional<std::string> value = num_id.attribute(w("val"))) used.insert(*value);
    };
    for (Element root : roots) {
        if (root.is(w("numId"))) add(root);
        for (Element num_id : root.descendants(w("numId"))) add(num_id);
    }
    return used;
}

ListStats list_stats(Element numbering, const std::set<std::string>& used) {
    const ListUsage usage = _list_usage(numbering, used);
    return {usage.templates, static_cast<int>(usage.unused_templates.size()), usage.lists,
            static_cast<int>(usage.unused_lists.size())};
}

// The walk is finished before the first removal, so it never has to step on from an element
// already taken out.
RemovalCounts remove_unused_lists(Element numbering, const std::set<std::string>& used) {
    const ListUsage usage = _list_usage(numbering, used);
    for (Element unused : usage.unused_templates) unused.remove();
    for (Element unused : usage.unused_lists) unused.remove();
    return {static_cast<int>(usage.unused_templates.size()), static_cast<int>(usage.unused_lists.size())};
}

std::optional<ListStats> list_health(const Package& package) { return _list_health(package, nullptr); }

// An empty set is not the same as giving none: story parts are still skipped, and lists named only
// there count as unused.
std::optional<ListStats> list_health(const Package& package, const std::set<std::string>& story_ids) {
    return _list_health(package, &story_ids);
}

}  // namespace engine
