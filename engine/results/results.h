// The results of a run grouped into items and sections, each item described in one line, and the
// default name of the output.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/package/package.h"
#include "engine/package/records.h"

namespace engine {

// Linked records that read as one result (the two halves of a replacement, the pieces of one new
// paragraph), in the order the run recorded them; never empty. The records are borrowed from the run
// and must outlive every item that names them.
using Item = std::vector<const Change*>;

// The five section names, in the order of the sections map.
inline constexpr const char* SECTION_NAMES[] = {"review", "applied", "not-transferred", "skipped", "already"};

// Section name to its items, always holding exactly the five sections of SECTION_NAMES in that order,
// empty ones included; items stand in the order of their first record.
using Sections = OrderedMap<std::vector<Item>>;

// Groups the records into items: insertions and deletions by place, paragraph and replacement group,
// a new paragraph's records by place and paragraph, every other record on its own. An item goes to
// "review" when any record needs review, to "already" when all are already there, and otherwise to the
// status of its first record that is not "already".
Sections group_results(std::span<const Change* const> results);
Sections group_results(std::span<const Change> results);

// The item in one line of plain English, e.g. `replaced "monthly" with "weekly"`.
std::string describe(const Item& item);

// The base name and version of a file: "Lease v3.docx", "Lease_v3", "Lease (V3)" and "Leasev3" all give
// ("Lease", 3); a name without a version, or with nothing before it ("v2.docx"), gives (its stem, 1).
std::pair<std::string, int> _version_of(const std::filesystem::path& path);

// Where to save the result: "{base} v{n}.docx" in `folder` (the main document's own folder when absent
// or empty), n one above the main document's version and above that of every `avoid` path with the
// same base (compared without regard to case), then raised past names that exist or that an `avoid`
// path takes. Empty entries of `avoid` are passed over. Nothing is created.
std::filesystem::path next_version_path(const std::filesystem::path& main_path,
                                        const std::optional<std::filesystem::path>& folder,
                                        std::span<const std::filesystem::path> avoid);

}  // namespace engine
