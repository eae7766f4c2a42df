// List health: how many list templates and lists the numbering part has, how many nothing uses, and
// the clean-up that removes those.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "engine/package/package.h"
#include "engine/package/xml.h"

namespace engine {

// Counts over the direct children of a numbering part's root: templates are w:abstractNum, lists w:num.
struct ListStats {
    int templates = 0;
    int unused_templates = 0;
    int lists = 0;
    int unused_lists = 0;
    friend bool operator==(const ListStats&, const ListStats&) = default;
};

// What the clean-up removed.
struct RemovalCounts {
    int templates = 0;
    int lists = 0;
    friend bool operator==(const RemovalCounts&, const RemovalCounts&) = default;
};

// The w:val of every w:numId element anywhere in the given trees ("0" included): the lists that
// paragraphs, styles or anything else name.
std::set<std::string> used_num_ids(std::span<const Element> roots);

// A list is unused when no used id names it, even when its template stays. A template is kept when a
// used list points to it, or when it is tied to a numbering style (w:styleLink or w:numStyleLink).
ListStats list_stats(Element numbering, const std::set<std::string>& used);

// Removes the unused templates and then the unused lists from the numbering root. Nothing unused:
// nothing removed, and zero counts.
RemovalCounts remove_unused_lists(Element numbering, const std::set<std::string>& used);

// The statistics of a package, the used ids gathered from every "word/...xml" entry other than
// word/numbering.xml itself, in subfolders too; no value when the package has no numbering part.
std::optional<ListStats> list_health(const Package& package);
// The same for a package whose story parts were read already: `story_ids` holds the used ids of those
// parts as read (used_num_ids of their roots), and only the package's other entries are parsed.
std::optional<ListStats> list_health(const Package& package, const std::set<std::string>& story_ids);

}  // namespace engine
