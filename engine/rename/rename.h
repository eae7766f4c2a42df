// Correcting the author name on the tracked changes and comments of one document, with its proof.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/package/package.h"

namespace engine {

// Tracked-change records and comments per author over the parts in word/ ("Unknown" for none).
std::map<std::string, int> document_authors(const Package& package);

struct RenameResult {
    int changes = 0;   // tracked-change records renamed
    int comments = 0;  // comments renamed
    std::string check; // "PASSED (...)" or "FAILED: ..."
};

// Writes a corrected copy to `out_path` in which every change and comment by one of `old_names` is
// credited to `new_name` (comments also get `new_initials` when given), then proves that nothing but
// the names changed. Refuses, before writing anything, an output that is the input itself; the copy is
// written beside its target and moved into place, so a failure never leaves a partial file.
// The input is read into memory once; `after_reading` is called once it is (tests replace the file
// there to show that neither the copy nor its check reads it again).
RenameResult rename_authors(const std::filesystem::path& in_path, const std::filesystem::path& out_path,
                            const std::set<std::string>& old_names, const std::string& new_name,
                            const std::optional<std::string>& new_initials,
                            const std::function<void()>& after_reading = {});
// The same over an input already in memory, as a front end that has counted its authors passes it on.
RenameResult rename_authors(const Package& input, const std::filesystem::path& out_path,
                            const std::set<std::string>& old_names, const std::string& new_name,
                            const std::optional<std::string>& new_initials,
                            const std::function<void()>& after_reading = {});

// The check of a corrected copy: the story parts' texts and tracked changes are as before, no wrong
// name is left, and every part the rename wrote (`touched`) equals the input's but for the names,
// the initials of renamed comments when `new_initials`, and renamed people's entries. "PASSED (...)"
// or "FAILED: ...".
std::string check_rename(const Package& before, const Package& after, const std::set<std::string>& touched,
                         const std::set<std::string>& old_names, const std::string& new_name, bool new_initials);

}  // namespace engine
