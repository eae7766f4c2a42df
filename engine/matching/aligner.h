// Placing a change of a rider paragraph at the corresponding characters of its matched main paragraph.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

// A letter or a numeral of any script (any character with a numeric value), the underscore, the
// apostrophe or the right single quotation mark: the characters a change may not split off from a word.
bool word_char(char32_t c);

// A stretch of the main paragraph's visible text, half-open; start == end for an insertion point.
struct Place {
    int start = 0;
    int end = 0;

    friend bool operator==(const Place&, const Place&) = default;
};

// a[i1, i2) equals b[j1, j2).
struct Block {
    int i1 = 0;
    int i2 = 0;
    int j1 = 0;
    int j2 = 0;

    friend bool operator==(const Block&, const Block&) = default;
};

// Maps positions of a rider text `a` onto the visible text `b` of the main paragraph it was matched
// with, refusing wherever it cannot do so confidently: a change put in the wrong place is worse than
// one left for the user. A place comes from the stretches the texts have in common, and is trusted
// only when the characters around it agree (on both sides, or for at least MIN_CONTEXT characters on
// one) and it splits a word of `b` only where the change splits one in `a`; otherwise the change's
// surroundings are searched for in `b`, and taken only when they occur there exactly once, near where
// the change was expected.
//
// Holds its own copies of both texts and computes their common blocks once; one per matched paragraph.
class Aligner {
public:
    Aligner(std::u32string a, std::u32string b);

    // For a deletion or formatting change of a[a0, a1): the stretch of b holding exactly that text, or
    // no value (also when the stretch does not lie within a).
    std::optional<Place> place_deletion(int a0, int a1) const;
    // For an insertion at a0: the insertion point in b (start == end), or no value (also when a0
    // lies outside a).
    std::optional<Place> place_insertion(int a0) const;

    const std::u32string& a() const { return a_; }
    const std::u32string& b() const { return b_; }
    // The common blocks at character level, in increasing order, none empty, none touching the next.
    const std::vector<Block>& blocks() const { return blocks_; }

private:
    bool _boundary(int a0, int a1, int b0, int b1) const;
    bool _context(int a0, int a1, int b0, int b1, int deleted) const;
    int _estimate(int a0) const;
    std::optional<Place> _search(int a0, int a1) const;

    std::u32string a_;
    std::u32string b_;
    std::vector<Block> blocks_;
};

}  // namespace engine
