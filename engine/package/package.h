// Word packages as a whole: the story parts, the pools, the extra parts and the saving of a result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/package/xml.h"
#include "engine/package/zip.h"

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

// An input package read into memory once. Every stage of a run reads its entries from this one copy,
// never from the file again: Word saves by writing a new file and renaming it over the old one, so a
// document saved during a run would otherwise mix two versions in one result. One run or call uses
// it on one thread; its archive handle is not to be shared between threads.
class Package {
public:
    // Reads the whole file. Throws PackageError for a missing, unreadable, oversized or damaged package.
    static Package open(const std::filesystem::path& path);
    // A package from bytes already in memory; `path` names it in messages.
    static Package from_bytes(std::string bytes, const std::filesystem::path& path);

    const std::filesystem::path& path() const { return archive_.path(); }
    const ZipReader& archive() const { return archive_; }
    const std::vector<std::string>& names() const { return archive_.names(); }
    // The file's bytes as read.
    const std::string& bytes() const { return *bytes_; }

private:
    Package(std::unique_ptr<const std::string> bytes, ZipReader archive);
    std::unique_ptr<const std::string> bytes_;  // before the archive, which reads from it to the end
    ZipReader archive_;
};

// Reads every story part of the package afresh: new trees, unconnected with any earlier load.
// Throws PackageError for a damaged package and XmlError for a malformed part.
PartsMap load_parts(const Package& package);
// The same, handing each element of each part to `finished` as soon as its end tag has been read, with
// the part's entry name (Document::parse with a hook), so that what no stage reads can be dropped
// before the rest of the part takes room.
PartsMap load_parts(const Package& package, const std::function<void(const std::string& part, Element finished)>& finished);
// The same for a file on disk, read once for this call (for tools and tests; a run reads each input
// once with Package::open and passes the package on).
PartsMap load_parts(const std::filesystem::path& path);

// The container elements of a pool: w:body of each document part, or the roots of the pool's parts.
std::vector<Element> containers(const PartsMap& parts, std::string_view pool);

// One named part of a package, parsed on its own (outside any parts map); no value when absent.
std::optional<Document> read_part(const Package& package, const std::string& entry_name);
std::optional<Document> read_styles(const Package& package);     // word/styles.xml
std::optional<Document> read_numbering(const Package& package);  // word/numbering.xml
// The inflated bytes of one entry, for parts carried over as they are (pictures, chart parts); no value
// when absent.
std::optional<std::string> read_entry(const Package& package, const std::string& entry_name);
// Every entry name of the package, in archive order.
std::vector<std::string> entry_names(const Package& package);

// The version of a non-story part that a finishing stage builds on: the bytes an earlier stage put
// into `extra`, else the main package's entry; no value when neither has it.
std::optional<Document> current_part(const Package& main, const ExtraMap& extra, const std::string& entry_name);

// Writes the result: the main package's entries in its own order and with its entry headers, story
// parts serialised from `main_parts`, others from `extra` or passed through without recompressing,
// then the new `extra` entries. The file goes to a temporary name beside `out_path` and replaces it in
// one step; the file already there is untouched until then. Throws SaveError worded for the user.
void save_document(const Package& main, const std::filesystem::path& out_path, const PartsMap& main_parts,
                   const ExtraMap& extra);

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
void write_package(const Package& main, const std::filesystem::path& out_path, const PartsMap& parts,
                   const ExtraMap& extra);

// True when the two paths name the same file: by the file itself when both exist (another spelling,
// letter case or a link reaches the same file), otherwise by their absolute, normalised spelling.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// Deletes a file, ignoring any failure to do so.
void _remove_quietly(const std::filesystem::path& path);

}  // namespace engine
