// Paragraph matching: the similarity of two texts, their three-word phrases, and the matcher that finds
// a text's counterpart among a fixed list of texts.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// How alike two texts are, from 0 to 1: 0 when either is empty; the ratio over characters (A = a,
// B = b) when the shorter has fewer than SHORT_TEXT characters, otherwise the ratio over words (split
// at whitespace, each word compared whole).
double similarity(std::u32string_view a, std::u32string_view b);

// The three-word phrases of a text, lower-cased, each once, in sorted order. A text of one or two
// words gives that text lower-cased as its only phrase; a text of no words gives none.
// Example: "Rent is Payable monthly" gives "is payable monthly" and "rent is payable".
std::vector<std::u32string> shingles(std::u32string_view norm);

// The neighbours of a rider paragraph: the normalised texts of the nearest paragraphs before and after
// it whose normalised text is not empty, each empty when there is none.
struct MatchContext {
    std::u32string before;
    std::u32string after;
};

// Finds, for one text at a time, the best free item among a fixed list of texts (item i is text i),
// by exact text first and by similarity second, constrained by document order and, where text
// repeats, by the neighbouring items. A match is used up: the item is never offered again, and it
// becomes the hint that later matches prefer to follow.
//
// One matcher serves one pool of one run; it copies what it needs from the texts and borrows nothing.
// Its used set only grows, and callers may add to it (two matchers over the same items share their
// used items that way).
class Matcher {
public:
    explicit Matcher(std::span<const std::u32string> texts);
    // The same over texts the matcher may take: each is normalised where it lies, so that the texts
    // of a whole document are never held twice.
    explicit Matcher(std::vector<std::u32string>&& texts);
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;
    Matcher(Matcher&&) noexcept = default;
    Matcher& operator=(Matcher&&) noexcept = default;

    // The matched item, now used and the hint; no value when the text is blank (nothing but whitespace
    // and vertical bars, as a row of empty cells reads), when no free item is similar enough, or when
    // the neighbours cannot tell repeated candidates apart. `ctx` is absent for rows.
    std::optional<int> match(std::u32string_view text, const std::optional<MatchContext>& ctx = std::nullopt);

    // Of free candidates found some other way that read exactly as `text`, the one `match` would take
    // among its own exact candidates: by neighbours when there is a context and the text repeats
    // (`repeated`), by document order from `hint` otherwise (another matcher's hint, when that one
    // has been doing the matching). Nothing is used; no value when the neighbours cannot tell them apart.
    std::optional<int> choose(std::span<const int> candidates, std::u32string_view text,
                              const std::optional<MatchContext>& ctx, bool repeated, int hint) const;
    // Uses the item and makes it the hint, as a match of it would.
    void take(int item);

    int size() const { return static_cast<int>(norm_.size()); }
    const std::u32string& norm(int item) const { return norm_[static_cast<std::size_t>(item)]; }
    // Every item whose normalised text is exactly `norm`, used or not, ascending; none for empty text.
    std::span<const int> exact(std::u32string_view norm) const;
    // The nearest item before (after) `item` whose normalised text is not empty; no value at the ends.
    std::optional<int> prev_of(int item) const;
    std::optional<int> next_of(int item) const;

    bool is_used(int item) const { return used_[static_cast<std::size_t>(item)] != 0; }
    std::vector<int> used() const;      // ascending
    void use(int item);                 // leaves the hint where it is
    int hint() const { return hint_; }  // the item matched last; -1 before any match

private:
    // A phrase as the ids of its lower-cased words; -1 pads the phrase of a one- or two-word text.
    using Phrase = std::array<int, 3>;
    // Builds every index over norm_, which holds the normalised texts and never grows again.
    void _index();

    std::vector<int> _query_words(std::u32string_view norm) const;
    std::vector<int> _shortlist(std::u32string_view norm);
    std::vector<std::pair<int, double>> _score(std::span<const int> shortlist, std::u32string_view norm) const;
    std::optional<int> _by_neighbours(std::span<const int> candidates, std::u32string_view norm,
                                      const MatchContext& ctx, int hint) const;
    std::optional<int> _by_order(std::span<const int> candidates, int hint) const;

    // Text-keyed maps looked up by view, so a lookup allocates nothing.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::u32string_view text) const { return std::hash<std::u32string_view>{}(text); }
    };
    template <typename Value>
    using TextMap = std::unordered_map<std::u32string, Value, TextHash, std::equal_to<>>;

    std::vector<std::u32string> norm_;  // reserved once: exact_ keeps views of its texts
    std::unordered_map<std::u32string_view, std::vector<int>, TextHash> exact_;
    // The phrase index, compacted: phrases_ sorted, the items of phrases_[k] are
    // phrase_items_[phrase_starts_[k], phrase_starts_[k + 1]), ascending.
    TextMap<int> phrase_words_;
    std::vector<Phrase> phrases_;
    std::vector<int> phrase_starts_;
    std::vector<int> phrase_items_;
    // Each item's words as ids, for the ratio over words.
    TextMap<int> words_;
    std::vector<std::vector<int>> word_ids_;
    std::vector<int> prev_of_, next_of_;  // -1 at the ends
    std::vector<char> used_;
    int hint_ = -1;
    std::vector<int> votes_;  // scratch for one search, all zero between searches
};

}  // namespace engine
