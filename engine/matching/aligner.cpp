// Placing changes: common blocks, boundary and context tests, and the search for a change's surroundings.
#include "engine/matching/aligner.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <utility>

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
// Texts up to this long are aligned character by character over their whole length, which costs up to
// the product of their lengths; no paragraph of a real document comes near it. Longer ones are
// aligned on their common ends and on the words each has once, character by character only in the
// short stretches between, so that a paragraph of any size costs about n log n.
constexpr int EXACT_LENGTH = 10000;
constexpr int ANCHOR_ROUNDS = 3;  // how often a long stretch between anchors is anchored again

using Blocks = std::vector<Block>;

bool _is_word_at(std::u32string_view text, int i) {
    return i >= 0 && i < length_of(text) && word_char(text[static_cast<std::size_t>(i)]);
}

bool _same(std::u32string_view a, int a_from, std::u32string_view b, int b_from, int count) {
    return a.substr(static_cast<std::size_t>(a_from), static_cast<std::size_t>(count)) ==
           b.substr(static_cast<std::size_t>(b_from), static_cast<std::size_t>(count));
}

void _exact_blocks(std::u32string_view a, std::u32string_view b, int a_at, int b_at, Blocks& out) {
    for (const MatchBlock& block : matching_blocks(a, b))
        out.push_back({a_at + block.a, a_at + block.a + block.size, b_at + block.b, b_at + block.b + block.size});
}

struct Word {
    int start;
    int end;
};

std::vector<Word> _words(std::u32string_view text) {
    std::vector<Word> words;
    const int length = length_of(text);
    for (int i = 0; i < length;) {
        if (!word_char(text[static_cast<std::size_t>(i)])) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < length && word_char(text[static_cast<std::size_t>(i)])) ++i;
        words.push_back({start, i});
    }
    return words;
}

// The words that occur exactly once in each text, paired, and of those the longest run that keeps
// its order in both (patience alignment): positions where the texts surely correspond.
std::vector<std::pair<Word, Word>> _anchors(std::u32string_view a, std::u32string_view b) {
    struct Seen {
        int in_a = 0, in_b = 0;
        Word at_a{}, at_b{};
    };
    std::unordered_map<std::u32string_view, Seen> seen;
    const auto text = [](std::u32string_view of, Word word) {
        return of.substr(static_cast<std::size_t>(word.start), static_cast<std::size_t>(word.end - word.start));
    };
    const std::vector<Word> words_a = _words(a);
    for (const Word word : words_a) {
        Seen& entry = seen[text(a, word)];
        if (entry.in_a++ == 0) entry.at_a = word;
    }
    for (const Word word : _words(b)) {
        const auto found = seen.find(text(b, word));
        if (found != seen.end() && found->second.in_b++ == 0) found->second.at_b = word;
    }
    std::vector<std::pair<Word, Word>> pairs;
    for (const Word word : words_a) {
        const Seen& entry = seen.at(text(a, word));
        if (entry.in_a == 1 && entry.in_b == 1) pairs.emplace_back(word, entry.at_b);
    }
    // The longest increasing run of B positions, in A's order, by patience sorting.
    std::vector<int> tails;  // indexes into pairs: the smallest tail of a run of each length
    std::vector<int> before(pairs.size(), -1);
    for (int i = 0; i < static_cast<int>(pairs.size()); ++i) {
        const auto place = std::lower_bound(tails.begin(), tails.end(), pairs[static_cast<std::size_t>(i)].second.start,
                                            [&](int tail, int start) { return pairs[static_cast<std::size_t>(tail)].second.start < start; });
        if (place != tails.begin()) before[static_cast<std::size_t>(i)] = *(place - 1);
        if (place == tails.end()) {
            tails.push_back(i);
        } else {
            *place = i;
        }
    }
    std::vector<std::pair<Word, Word>> run;
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[static_cast<std::size_t>(i)])
        run.push_back(pairs[static_cast<std::size_t>(i)]);
    std::reverse(run.begin(), run.end());
    return run;
}

// Common blocks of two long texts: their common start and end, then the middle character by
// character when it is short, else split at anchors and each stretch between them done the same way.
// A stretch still long after the last round is left without blocks: what falls in it is refused.
void _long_blocks(std::u32string_view a, std::u32string_view b, int a_at, int b_at, int round, Blocks& out) {
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t prefix = 0;
    while (prefix < shorter && a[prefix] == b[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) ++suffix;
    const int p = static_cast<int>(prefix);
    if (p > 0) out.push_back({a_at, a_at + p, b_at, b_at + p});
    const std::u32string_view a_mid = a.substr(prefix, a.size() - prefix - suffix);
    const std::u32string_view b_mid = b.substr(prefix, b.size() - prefix - suffix);
    if (!a_mid.empty() && !b_mid.empty()) {
        if (length_of(a_mid) <= EXACT_LENGTH && length_of(b_mid) <= EXACT_LENGTH) {
            _exact_blocks(a_mid, b_mid, a_at + p, b_at + p, out);
        } else if (round < ANCHOR_ROUNDS) {
            int a_from = 0;
            int b_from = 0;
            for (const auto& [in_a, in_b] : _anchors(a_mid, b_mid)) {
                _long_blocks(a_mid.substr(static_cast<std::size_t>(a_from), static_cast<std::size_t>(in_a.start - a_from)),
                             b_mid.substr(static_cast<std::size_t>(b_from), static_cast<std::size_t>(in_b.start - b_from)),
                             a_at + p + a_from, b_at + p + b_from, round + 1, out);
                out.push_back({a_at + p + in_a.start, a_at + p + in_a.end, b_at + p + in_b.start, b_at + p + in_b.end});
                a_from = in_a.end;
                b_from = in_b.end;
            }
            _long_blocks(a_mid.substr(static_cast<std::size_t>(a_from)), b_mid.substr(static_cast<std::size_t>(b_from)),
                         a_at + p + a_from, b_at + p + b_from, round + 1, out);
        }
    }
    const int s = static_cast<int>(suffix);
    if (s > 0) {
        const int a_end = a_at + length_of(a);
        const int b_end = b_at + length_of(b);
        out.push_back({a_end - s, a_end, b_end - s, b_end});
    }
}

// The first block that ends at or after `a0`: blocks are in increasing order in A.
Blocks::const_iterator _first_reaching(const Blocks& blocks, int a0) {
    return std::lower_bound(blocks.begin(), blocks.end(), a0, [](const Block& block, int at) { return block.i2 < at; });
}

}  // namespace

bool word_char(char32_t c) {
    if (c == U'_' || c == U'\'' || c == U'\u2019') return true;
    if (c > 0x10FFFF) return false;
    const auto code = static_cast<UChar32>(c);
    return u_isalpha(code) || u_getIntPropertyValue(code, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

Aligner::Aligner(std::u32string a, std::u32string b) : a_(std::move(a)), b_(std::move(b)) {
    Blocks found;
    if (length_of(a_) <= EXACT_LENGTH && length_of(b_) <= EXACT_LENGTH) {
        _exact_blocks(a_, b_, 0, 0, found);
    } else {
        _long_blocks(a_, b_, 0, 0, 0, found);
    }
    for (const Block& block : found) {
        if (!blocks_.empty() && blocks_.back().i2 == block.i1 && blocks_.back().j2 == block.j1) {
            blocks_.back().i2 = block.i2;
            blocks_.back().j2 = block.j2;
        } else {
            blocks_.push_back(block);
        }
    }
}

std::optional<Place> Aligner::place_deletion(int a0, int a1) const {
    if (a0 < 0 || a1 < a0 || a1 > length_of(a_)) return std::nullopt;
    for (auto at = _first_reaching(blocks_, a0 + 1); at != blocks_.end() && at->i1 <= a0; ++at) {
        const Block& block = *at;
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
    // Only blocks reaching a0 and starting at or before it can hold, end or begin at it.
    for (auto at = _first_reaching(blocks_, a0); at != blocks_.end() && at->i1 <= a0; ++at) {
        const Block& block = *at;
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
    const auto reaching = _first_reaching(blocks_, a0);
    if (reaching != blocks_.end() && reaching->i1 <= a0) return reaching->j1 + (a0 - reaching->i1);
    // Blocks lie in order and apart in A, so the nearest is the one just before a0 or just after it,
    // the earlier on a tie.
    const Block* nearest = nullptr;
    if (reaching != blocks_.begin()) nearest = &*(reaching - 1);
    if (reaching != blocks_.end() && (nearest == nullptr || reaching->i1 - a0 < a0 - nearest->i2)) nearest = &*reaching;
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
