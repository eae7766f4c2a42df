// Word packages as a whole: the story parts, the pools, the extra parts and the saving of a result.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/package/xml.h"

namespace engine {

// The five pools, in the order of loading and of transfer, with the labels results use.
struct Pool {
    const char* name;
    const char* label;
};
inline constexpr Pool POOLS[] = {
    {"body", "Main text"}, {"header", "Header"}, {"footer", "Footer"}, {"footnotes", "Footnote"}, {"endnotes", "Endnote"},
};

// The label of a pool ("Main text" for "body"); empty for an unknown name.
std::string_view pool_label(std::string_view pool);

// What PART_RE, "word/(document|header|footer|footnotes|endnotes)(\d*)\.xml$", says of one entry name:
// its pool and the number after the kind word as decimal digits without leading zeros (empty for no
// digits, which count as 0), or no value when the entry is not a story part.
struct StoryPart {
    std::string pool;
    std::string number;
};
std::optional<StoryPart> story_part(std::string_view entry_name);

// An insertion-ordered map. Lookups are linear: packages have tens of entries, not thousands.
template <typename Value>
class OrderedMap {
public:
    using Entry = std::pair<std::string, Value>;

    Value* find(std::string_view key) {
        for (Entry& entry : entries_)
            if (entry.first == key) return &entry.second;
        return nullptr;
    }
    const Value* find(std::string_view key) const {
        for (const Entry& entry : entries_)
            if (entry.first == key) return &entry.second;
        return nullptr;
    }
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Replaces the value in place when the key is there, so the entry keeps its position.
    Value& set(std::string key, Value value) {
        if (Value* existing = find(key)) {
            *existing = std::move(value);
            return *existing;
        }
        entries_.emplace_back(std::move(key), std::move(value));
        return entries_.back().second;
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

// Entry name to the parsed tree of a story part, in pool order, then number, then archive order.
using PartsMap = OrderedMap<Document>;
// Entry name to the complete bytes of a non-story part that replaces or joins the main package's.
using ExtraMap = OrderedMap<std::string>;

// Reads every story part of the package afresh: new trees, unconnected with any earlier load.
// Throws PackageError for a missing, unreadable or damaged package and XmlError for a malformed part.
PartsMap load_parts(const std::filesystem::path& path);

// The container elements of a pool: w:body of each document part, or the roots of the pool's parts.
std::vector<Element> containers(const PartsMap& parts, std::string_view pool);

// One named part of a package, parsed on its own (outside any parts map); no value when absent.
std::optional<Document> read_part(const std::filesystem::path& path, const std::string& entry_name);
std::optional<Document> read_styles(const std::filesystem::path& path);     // word/styles.xml
std::optional<Document> read_numbering(const std::filesystem::path& path);  // word/numbering.xml
// The inflated bytes of one entry, for parts carried over as they are (pictures, chart parts); no value
// when absent.
std::optional<std::string> read_entry(const std::filesystem::path& path, const std::string& entry_name);
// Every entry name of the package, in archive order.
std::vector<std::string> entry_names(const std::filesystem::path& path);

// The version of a non-story part that a finishing stage builds on: the bytes an earlier stage put
// into `extra`, else the main package's entry; no value when neither has it.
std::optional<Document> current_part(const std::filesystem::path& main_path, const ExtraMap& extra,
                                     const std::string& entry_name);

// Writes the result: the main package's entries in its own order and with its entry headers, story
// parts serialised from `main_parts`, others from `extra` or passed through without recompressing,
// then the new `extra` entries. The file goes to a temporary name beside `out_path` and replaces it in
// one step; the file already there is untouched until then. Throws SaveError worded for the user.
void save_document(const std::filesystem::path& main_path, const std::filesystem::path& out_path,
                   const PartsMap& main_parts, const ExtraMap& extra);

// The writing behind save_document, for callers that word its failures themselves: the same entries,
// headers, temporary file and one-step replacement, with WriteFailure on the way out.
struct WriteFailure : std::runtime_error {
    enum class Stage { write, replace };  // the operating system refused writing, or the final rename
    WriteFailure(Stage stage, std::string folder, std::string name, std::string reason)
        : std::runtime_error(reason), stage(stage), folder(std::move(folder)), name(std::move(name)), reason(std::move(reason)) {}
    Stage stage;
    std::string folder;  // the absolute target folder
    std::string name;    // the target's file name
    std::string reason;  // the operating system's words
};
void write_package(const std::filesystem::path& main_path, const std::filesystem::path& out_path,
                   const PartsMap& parts, const ExtraMap& extra);

// True when the two paths name the same file: by the file itself when both exist (another spelling,
// letter case or a link reaches the same file), otherwise by their absolute, normalised spelling.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// Deletes a file, ignoring any failure to do so.
void _remove_quietly(const std::filesystem::path& path);

}  // namespace engine
