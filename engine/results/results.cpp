// Grouping results into items and sections, describing items, and naming the output.
#include "engine/results/results.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <climits>
#include <initializer_list>
#include <map>
#include <string_view>
#include <system_error>
#include <tuple>

#include "engine/package/platform.h"
#include "engine/package/text.h"
#include "engine/package/zip.h"
#include "engine/styles/formatting.h"

namespace engine {
namespace {

// Turns the change records of a run into readable results and picks a file name for the output.
// `group_results` links related records into items through a keyed index, then files each item
// under the section that its records' statuses call for. `describe` words one item from the kind
// of its first record, with the phrase helpers here supplying quotes, extras and formatting words.
// `next_version_path` works apart from the records: it reads base and version through
// `_version_of`, then counts upwards until a name is free.
std::string quoted(std::u32string_view text, int n) { return "\"" + excerpt(text, n) + "\""; }

std::string joined(const std::vector<std::string>& words, std::string_view separator) {
    std::string out;
    for (const std::string& word : words) {
        if (!out.empty()) out += separator;
        out += word;
    }
    return out;
}

// What an insertion brings: its text, its notes and pictures, or just a space.
std::string _inserted_phrase(const Change& record) {
    // Works on a copy because the record is const. Sorting comes first since `std::unique` drops
    // only neighbouring duplicates: picture, footnote, picture becomes footnote, picture.
    std::vector<std::string> extras = record.extras;
    std::sort(extras.begin(), extras.end());
    extras.erase(std::unique(extras.begin(), extras.end()), extras.end());
    // Text that normalises to nothing, such as a lone space, is not quoted; the extras stand for
    // it, or "a space" when there are none.
    if (normalise(record.text).empty()) return extras.empty() ? "a space" : "a " + joined(extras, " and a ");
    std::string phrase = quoted(record.text, 40);
    if (!extras.empty()) phrase += " (with a " + joined(extras, " and a ") + ")";
    return phrase;
}

// What a run formatting change changed, from its delta while the run holds it and from the words kept
// of it afterwards.
std::string _format_words(const Change& record) {
    if (record.fmt) return describe_delta(*record.fmt);
    // A record with neither a delta nor kept words gets the wording of an empty delta, so the
    // brackets in the description are still filled.
    return record.fmt_words.empty() ? describe_delta({}) : record.fmt_words;
}

std::string _split_description(std::u32string_view text) {
    // The record holds the number of breaks inserted; anything unreadable counts as one break.
    const std::string digits = to_utf8(text);
    int breaks = 1;
    if (!digits.empty()) {
        // The whole string must be a number, so "2x" counts as one break. `INT_MAX` is refused
        // because `breaks + 1` below would overflow.
        int value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error == std::errc() && end == digits.data() + digits.size() && value >= 0 && value < INT_MAX)
            breaks = value;
    }
    // The record counts breaks while the sentence counts the resulting paragraphs: "2" gives "into
    // 3", with the plural wording.
    const bool many = breaks > 1;
    return "split a paragraph into " + std::to_string(breaks + 1) +
           (many ? " (new clauses or breaks inserted)" : " (new clause or break inserted)");
}

// Goes by the order of the item, not of `kinds`; null when no record matches, which `describe`
// uses to tell a replacement from a lone insertion or deletion.
const Change* first_of(const Item& item, std::initializer_list<Kind> kinds) {
    for (const Change* record : item)
        if (std::find(kinds.begin(), kinds.end(), record->kind) != kinds.end()) return record;
    return nullptr;
}

std::string_view _section_of(const Item& item) {
    bool all_already = true;
    for (const Change* record : item) {
        // One record needing review decides for the whole item at once, so a replacement is never
        // divided between sections.
        if (record->status == Status::review) return "review";
        all_already = all_already && record->status == Status::already;
    }
    if (all_already) return "already";
    // At least one record here is not "already", and the first such record names the section:
    // already followed by applied gives "applied".
    for (const Change* record : item) {
        if (record->status == Status::already) continue;
        // Every record is settled before the run ends; should one slip through, the user still sees it.
        assert(record->status != Status::pending && "a pending record reached the results");
        return record->status == Status::pending ? "review" : status_word(record->status);
    }
    return "already";
}

std::u32string fold(const std::filesystem::path& path) { return fold_case(to_utf32(display_path(path))); }

// A file name given as UTF-8, whatever the platform's own encoding of paths.
std::filesystem::path path_of(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }

// Versions with more digits than this are read as part of the name: no one numbers drafts that far,
// and the next number must still fit.
constexpr std::size_t MAX_VERSION_DIGITS = 9;

}  // namespace

Sections group_results(std::span<const Change* const> results) {
    // Key: place, paragraph, whether it is a new paragraph, replacement group.
    using Key = std::tuple<std::string, int, bool, int>;
    // Holds positions rather than pointers, since `items` may reallocate as it grows.
    std::map<Key, std::size_t> item_of;
    std::vector<Item> items;
    for (const Change* record : results) {
        assert(record != nullptr && "results hold the run's records");
        std::optional<Key> key;
        // Insertions and deletions share a key, which brings the two halves of a replacement
        // together. New paragraphs use a fixed group of 0, so pieces with different group numbers
        // still merge.
        if (record->kind == Kind::ins || record->kind == Kind::del)
            key = Key{record->where, record->para, false, record->group};
        else if (record->kind == Kind::new_para)
            key = Key{record->where, record->para, true, 0};
        if (key) {
            // `items.size()` is the position the new item takes if the key is new. If the key is
            // known, the record joins the earlier item and the loop must not push it again.
            const auto [found, added] = item_of.try_emplace(*key, items.size());
            if (!added) {
                items[found->second].push_back(record);
                continue;
            }
        }
        items.push_back({record});
    }

    Sections sections;
    // Sections are created before any item is filed, which fixes their order and keeps empty ones.
    // The lookup below is dereferenced unchecked, so every name `_section_of` returns must be in
    // `SECTION_NAMES`.
    for (const char* name : SECTION_NAMES) sections.set(name, {});
    for (Item& item : items) sections.find(_section_of(item))->push_back(std::move(item));
    return sections;
}

// The pointer list is temporary, but the items copy its pointers, which lead to the caller's own
// records.
Sections group_results(std::span<const Change> results) {
    std::vector<const Change*> records;
    records.reserve(results.size());
    for (const Change& record : results) records.push_back(&record);
    return group_results(std::span<const Change* const>(records));
}

std::string describe(const Item& item) {
    assert(!item.empty() && "an item holds at least one record");
    const Change& first = *item.front();
    switch (first.kind) {
        case Kind::note: return to_utf8(first.text);
        case Kind::skipped: return quoted(first.text, 70) + " (drafting note, left out)";
        case Kind::new_row: return "added a table row: " + quoted(first.text, 60);
        case Kind::format: return "formatted " + quoted(first.text, 50) + " (" + _format_words(first) + ")";
        case Kind::pformat: return "changed a paragraph's formatting (" + to_utf8(first.text) + ")";
        case Kind::comment: return "commented: " + quoted(first.text, 60);
        case Kind::new_table: return "added a table: " + quoted(first.text, 60);
        case Kind::del_row: return "deleted a table row: " + quoted(first.text, 60);
        case Kind::para_join: return "deleted a paragraph break (joins this paragraph to the next)";
        case Kind::para_split: return _split_description(first.text);
        case Kind::new_para: {
            std::u32string text;
            // Pieces are joined with no separator, so spaces between words must already be in the
            // records.
            for (const Change* record : item) text += record->text;
            if (text.empty()) return "added an empty paragraph";
            return "added a new paragraph: " + quoted(text, 60);
        }
        case Kind::ins:
        case Kind::del: break;
    }
    // Both halves are looked up by kind, so the wording is the same whichever was recorded first.
    const Change* deleted = first_of(item, {Kind::del});
    const Change* inserted = first_of(item, {Kind::ins, Kind::new_para});
    if (deleted && inserted) return "replaced " + quoted(deleted->text, 40) + " with " + _inserted_phrase(*inserted);
    if (deleted) return "deleted " + quoted(deleted->text, 60);
    return "inserted " + _inserted_phrase(inserted ? *inserted : first);
}

std::pair<std::string, int> _version_of(const std::filesystem::path& path) {
    const std::u32string stem = to_utf32(display_path(path.filename().stem()));
    const auto size = stem.size();
    // The pattern ^(.*?)[\s_-]*\(?[vV](\d+)\)?$ with the shortest head: try heads from the shortest. The
    // tail's pieces use disjoint characters, so each is matched greedily without backtracking.
    for (std::size_t head = 0; head < size; ++head) {
        // For "Lease - v4" the match comes at head 5: " - " is skipped, "v4" reaches the end, and
        // the base is "Lease".
        std::size_t i = head;
        while (i < size && (is_space(stem[i]) || stem[i] == U'_' || stem[i] == U'-')) ++i;
        if (i < size && stem[i] == U'(') ++i;
        if (i >= size || (stem[i] != U'v' && stem[i] != U'V')) continue;
        const std::size_t digits_start = ++i;
        while (i < size && stem[i] >= U'0' && stem[i] <= U'9') ++i;
        const std::size_t digits = i - digits_start;
        if (digits == 0) continue;
        if (i < size && stem[i] == U')') ++i;
        // The version must end the stem, so "Lease v3 final" keeps its full name and version 1.
        if (i != size) continue;

        std::u32string base = stem.substr(0, head);
        while (!base.empty() && is_space(base.back())) base.pop_back();
        // Leaving the loop returns the whole stem: "v2" has no base, and an overlong number
        // belongs to the name.
        if (base.empty() || digits > MAX_VERSION_DIGITS) break;
        // Nine digits at most reach this sum, so it stays within a 32-bit int, as does the
        // increment made by `next_version_path`.
        int version = 0;
        for (std::size_t k = digits_start; k < digits_start + digits; ++k)
            version = version * 10 + static_cast<int>(stem[k] - U'0');
        return {to_utf8(base), version};
    }
    return {to_utf8(stem), 1};
}

std::filesystem::path next_version_path(const std::filesystem::path& main_path,
                                        const std::optional<std::filesystem::path>& folder,
                                        std::span<const std::filesystem::path> avoid) {
    const std::filesystem::path target_folder =
        folder && !folder->empty() ? *folder : absolute_normal(main_path).parent_path();
    const auto [base, version] = _version_of(main_path);
    const std::u32string folded_base = fold_case(to_utf32(base));
    // An unversioned name counts as version 1, so its first output is v2.
    int n = version + 1;
    std::vector<std::u32string> taken;
    for (const std::filesystem::path& path : avoid) {
        if (path.empty()) continue;
        taken.push_back(fold(absolute_normal(path)));
        const auto [other_base, other_version] = _version_of(path);
        // Only the base is compared here, not the folder: "other/LEASE v5.docx" lifts "Lease v2"
        // to v6.
        if (fold_case(to_utf32(other_base)) == folded_base) n = std::max(n, other_version + 1);
    }
    for (;; ++n) {
        const std::filesystem::path candidate = target_folder / path_of(base + " v" + std::to_string(n) + ".docx");
        std::error_code ignored;
        // `symlink_status` does not follow links, so a link with a missing target still occupies
        // its name. With the error code passed, a failed lookup does not throw and counts as not
        // existing.
        if (std::filesystem::exists(std::filesystem::symlink_status(candidate, ignored))) continue;
        // A path in `avoid` blocks its name even when no such file is on disk. Both sides are made
        // absolute and case-folded so that different spellings of one path match.
        if (std::find(taken.begin(), taken.end(), fold(absolute_normal(candidate))) != taken.end()) continue;
        return candidate;
    }
}

}  // namespace engine
