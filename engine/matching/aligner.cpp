// Placing changes: common blocks, boundary and context tests, and the search for a change's surroundings.
#include "engine/matching/aligner.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <string_view>

#include <unicode/uchar.h>

#include "engine/matching/sequence_matcher.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

constexpr int CONTEXT_SPAN = 10;                 // characters of context looked at on each side of a place
constexpr int LONG_TEXT = 12;                    // a stretch this long is hard to find by accident
constexpr int NEAR = 30;                         // how far a searched place may lie from where it was expected
constexpr int SEARCH_SPANS[] = {40, 20, 12, 6};  // context tried in the search, most telling first

bool _is_word_at(std::u32string_view text, int i) {
    return i >= 0 && i < length_of(text) && word_char(text[static_cast<std::size_t>(i)]);
}

bool _same(std::u32string_view a, int a_from, std::u32string_view b, int b_from, int count) {
    return a.substr(static_cast<std::size_t>(a_from), static_cast<std::size_t>(count)) ==
           b.substr(static_cast<std::size_t>(b_from), static_cast<std::size_t>(count));
}

}  // namespace

bool word_char(char32_t c) {
    if (c == U'_' || c == U'\'' || c == U'\u2019') return true;
    if (c > 0x10FFFF) return false;
    const auto code = static_cast<UChar32>(c);
    return u_isalpha(code) || u_getIntPropertyValue(code, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

Aligner::Aligner(std::u32string a, std::u32string b) : a_(std::move(a)), b_(std::move(b)) {
    for (const MatchBlock& block : matching_blocks(a_, b_)) {
        if (!blocks_.empty() && blocks_.back().i2 == block.a && blocks_.back().j2 == block.b) {
            blocks_.back().i2 += block.size;
            blocks_.back().j2 += block.size;
        } else {
            blocks_.push_back({block.a, block.a + block.size, block.b, block.b + block.size});
        }
    }
}

std::optional<Place> Aligner::place_deletion(int a0, int a1) const {
    if (a0 < 0 || a1 < a0 || a1 > length_of(a_)) return std::nullopt;
    for (const Block& block : blocks_) {
        if (block.i1 <= a0 && a0 < block.i2) {
            // The deleted text may run past the block; what counts is that all of it is there.
            const int b0 = block.j1 + (a0 - block.i1);
            const int b1 = b0 + (a1 - a0);
            if (b1 <= length_of(b_) && _same(a_, a0, b_, b0, a1 - a0) && _context(a0, a1, b0, b1, a1 - a0))
                return Place{b0, b1};
            break;
        }
    }
    return _search(a0, a1);
}

std::optional<Place> Aligner::place_insertion(int a0) const {
    if (a0 < 0 || a0 > length_of(a_)) return std::nullopt;
    // The text just before an insertion is what it was typed after, so a block ending there comes first.
    std::vector<int> candidates;
    for (const Block& block : blocks_) {
        if (block.i1 < a0 && a0 < block.i2) {
            candidates.push_back(block.j1 + (a0 - block.i1));
        } else if (block.i2 == a0) {
            candidates.insert(candidates.begin(), block.j2);
        } else if (block.i1 == a0) {
            candidates.push_back(block.j1);
        }
    }
    for (int b0 : candidates)
        if (_context(a0, a0, b0, b0, 0)) return Place{b0, b0};
    return _search(a0, a0);
}

bool Aligner::_boundary(int a0, int a1, int b0, int b1) const {
    // Deleting "lease" out of "underlease" passes every other test; this one refuses it.
    if (_is_word_at(a_, a0 - 1) != _is_word_at(b_, b0 - 1)) return false;
    if (_is_word_at(a_, a1) != _is_word_at(b_, b1)) return false;
    if (a1 > a0) {
        if (_is_word_at(a_, a0) != _is_word_at(b_, b0)) return false;
        if (_is_word_at(a_, a1 - 1) != _is_word_at(b_, b1 - 1)) return false;
    }
    return true;
}

bool Aligner::_context(int a0, int a1, int b0, int b1, int deleted) const {
    if (!_boundary(a0, a1, b0, b1)) return false;
    const int kl = std::min(CONTEXT_SPAN, a0);
    const int kr = std::min(CONTEXT_SPAN, length_of(a_) - a1);
    const bool left = kl > 0 && b0 >= kl && _same(a_, a0 - kl, b_, b0 - kl, kl);
    const bool right = kr > 0 && b1 + kr <= length_of(b_) && _same(a_, a1, b_, b1, kr);
    // A side without context (the change is at that end of the rider paragraph) cannot disagree.
    if ((left || kl == 0) && (right || kr == 0)) return true;
    if ((left && kl >= MIN_CONTEXT) || (right && kr >= MIN_CONTEXT)) return true;
    return deleted >= LONG_TEXT && (left || right);
}

int Aligner::_estimate(int a0) const {
    if (blocks_.empty()) return a0;
    for (const Block& block : blocks_)
        if (block.i1 <= a0 && a0 <= block.i2) return block.j1 + (a0 - block.i1);
    const Block* nearest = nullptr;
    int distance = 0;
    for (const Block& block : blocks_) {
        const int d = std::min(std::abs(a0 - block.i1), std::abs(a0 - block.i2));
        if (nearest == nullptr || d < distance) {
            nearest = &block;
            distance = d;
        }
    }
    // Extrapolated from the nearest block, so it may lie outside it.
    return nearest->j1 + (a0 - nearest->i1);
}

std::optional<Place> Aligner::_search(int a0, int a1) const {
    const std::u32string_view a = a_;
    const std::u32string_view b = b_;
    const std::u32string_view target = a.substr(static_cast<std::size_t>(a0), static_cast<std::size_t>(a1 - a0));
    const int expected = _estimate(a0);
    struct Pattern {
        std::u32string text;
        int offset;   // where the change begins in the pattern
        int context;  // characters of the pattern that are not the change
        int need;     // the least context that makes an occurrence telling
    };
    for (const int span : SEARCH_SPANS) {
        const int left_start = std::max(0, a0 - span);
        const int right_end = std::min(length_of(a), a1 + span);
        const std::u32string_view left =
            a.substr(static_cast<std::size_t>(left_start), static_cast<std::size_t>(a0 - left_start));
        const std::u32string_view right =
            a.substr(static_cast<std::size_t>(a1), static_cast<std::size_t>(right_end - a1));
        const int l = length_of(left);
        const int r = length_of(right);
        // Context on both sides is harder to meet by chance than the same amount on one side.
        const Pattern patterns[] = {
            {std::u32string(left).append(target).append(right), l, l + r, MIN_CONTEXT},
            {std::u32string(left).append(target), l, l, 2 * MIN_CONTEXT},
            {std::u32string(target).append(right), 0, r, 2 * MIN_CONTEXT},
        };
        for (const Pattern& pattern : patterns) {
            if (pattern.context < pattern.need && length_of(target) < LONG_TEXT) continue;
            assert(!pattern.text.empty() && "a pattern with enough context or a long target has characters");
            const std::size_t first = b.find(pattern.text);
            if (first == std::u32string_view::npos) continue;
            // Occurrences are counted without overlaps: the scan resumes where one ends.
            if (b.find(pattern.text, first + pattern.text.size()) != std::u32string_view::npos) return std::nullopt;
            const int start = static_cast<int>(first) + pattern.offset;
            const int end = start + length_of(target);
            // The first pattern found once decides, for better or worse: evidence is never pieced together.
            if (_boundary(a0, a1, start, end) && std::abs(start - expected) <= NEAR) return Place{start, end};
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace engine
