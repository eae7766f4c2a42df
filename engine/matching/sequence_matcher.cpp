// Ratcliff/Obershelp matching with difflib's search order, over characters and over word ids.
#include "engine/matching/sequence_matcher.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <numeric>

namespace engine {

namespace {

// The popularity rule only applies to a B of at least this many elements.
constexpr int POPULAR_MIN_LENGTH = 200;

template <typename T>
int _size(std::span<const T> sequence) {
    assert(sequence.size() <= static_cast<std::size_t>(INT_MAX / 2) && "both lengths added must fit an int");
    return static_cast<int>(sequence.size());
}

// Computed as difflib does, 2.0 * matches / length, so the double is the same to the last bit.
double _ratio(int matches, int length) {
    if (length == 0) return 1.0;
    return 2.0 * matches / length;
}

SequenceMatcher<char32_t>& _char_matcher() {
    thread_local SequenceMatcher<char32_t> matcher;
    return matcher;
}

SequenceMatcher<int>& _word_matcher() {
    thread_local SequenceMatcher<int> matcher;
    return matcher;
}

}  // namespace

template <typename T>
void SequenceMatcher<T>::_index(std::span<const T> a, std::span<const T> b, bool popularity_rule) {
    const int la = _size(a);
    const int lb = _size(b);
    b_order_.resize(lb);
    std::iota(b_order_.begin(), b_order_.end(), 0);
    std::sort(b_order_.begin(), b_order_.end(), [&](int x, int y) { return b[x] < b[y] || (b[x] == b[y] && x < y); });

    const bool popular_possible = popularity_rule && lb >= POPULAR_MIN_LENGTH;
    const int most_copies = lb / 100 + 1;
    a_first_.resize(la);
    a_last_.resize(la);
    for (int i = 0; i < la; ++i) {
        const T& element = a[i];
        const auto first = std::lower_bound(b_order_.begin(), b_order_.end(), element,
                                            [&](int position, const T& value) { return b[position] < value; });
        const auto last = std::upper_bound(first, b_order_.end(), element,
                                           [&](const T& value, int position) { return value < b[position]; });
        a_first_[i] = static_cast<int>(first - b_order_.begin());
        a_last_[i] = static_cast<int>(last - b_order_.begin());
        // A popular element never starts or continues a run in the search; it can only be picked up
        // when the block found is extended.
        if (popular_possible && a_last_[i] - a_first_[i] > most_copies) a_last_[i] = a_first_[i];
    }

    if (runs_.size() < static_cast<std::size_t>(lb)) runs_.resize(lb);
}

template <typename T>
MatchBlock SequenceMatcher<T>::_longest_match(std::span<const T> a, std::span<const T> b, Region region) {
    const auto [alo, ahi, blo, bhi] = region;
    // Each run length records its row, so nothing is cleared between rows or searches;
    // before the counter could wrap, the rows are cleared once.
    if (row_ > UINT32_MAX - static_cast<std::uint32_t>(ahi - alo) - 2) {
        std::fill(runs_.begin(), runs_.end(), Run{});
        row_ = 0;
    }
    ++row_;  // a gap, so runs from the previous search's last row are not continued

    int best_a = alo;
    int best_b = blo;
    int best_size = 0;
    for (int i = alo; i < ahi; ++i) {
        ++row_;
        const int* const first = b_order_.data() + a_first_[i];
        const int* const last = b_order_.data() + a_last_[i];
        const int* const low = std::lower_bound(first, last, blo);
        const int* const high = std::lower_bound(low, last, bhi);
        // Walking B's positions downwards lets one array hold both rows: b[j - 1] is read before
        // this row writes it. The longest run of the row wins, the earliest in B among equals.
        int row_size = 0;
        int row_end = 0;
        for (const int* position = high; position != low;) {
            const int j = *--position;
            const int size = (j > 0 && runs_[j - 1].row == row_ - 1) ? runs_[j - 1].length + 1 : 1;
            runs_[j] = {row_, size};
            if (size >= row_size) {
                row_size = size;
                row_end = j;
            }
        }
        // Strictly longer only: of equal blocks, the one ending (so starting) earliest in A stays.
        if (row_size > best_size) {
            best_a = i - row_size + 1;
            best_b = row_end - row_size + 1;
            best_size = row_size;
        }
    }

    // The run is extended as far as the elements agree, which only adds popular elements (a run of
    // ordinary ones is already as long as it can be). When the search found nothing, this still
    // matches whatever agrees from the very start of the region.
    while (best_a > alo && best_b > blo && a[best_a - 1] == b[best_b - 1]) {
        --best_a;
        --best_b;
        ++best_size;
    }
    while (best_a + best_size < ahi && best_b + best_size < bhi && a[best_a + best_size] == b[best_b + best_size])
        ++best_size;
    return {best_a, best_b, best_size};
}

template <typename T>
void SequenceMatcher<T>::_find_blocks(std::span<const T> a, std::span<const T> b, bool popularity_rule) {
    blocks_.clear();
    if (a.empty() || b.empty()) return;
    _index(a, b, popularity_rule);
    // A work list, not recursion: long texts with few matches would nest one level per block.
    pending_.assign(1, Region{0, _size(a), 0, _size(b)});
    while (!pending_.empty()) {
        const Region region = pending_.back();
        pending_.pop_back();
        const MatchBlock block = _longest_match(a, b, region);
        if (block.size == 0) continue;
        blocks_.push_back(block);
        if (region.alo < block.a && region.blo < block.b) pending_.push_back({region.alo, block.a, region.blo, block.b});
        if (block.a + block.size < region.ahi && block.b + block.size < region.bhi)
            pending_.push_back({block.a + block.size, region.ahi, block.b + block.size, region.bhi});
    }
}

template <typename T>
std::vector<MatchBlock> SequenceMatcher<T>::matching_blocks(std::span<const T> a, std::span<const T> b,
                                                            bool popularity_rule) {
    _find_blocks(a, b, popularity_rule);
    std::sort(blocks_.begin(), blocks_.end(), [](const MatchBlock& x, const MatchBlock& y) { return x.a < y.a; });
    // Every block is extended as far as elements agree, so neighbours never touch here; merging
    // anyway keeps the promise of the result independent of that argument.
    std::vector<MatchBlock> merged;
    merged.reserve(blocks_.size());
    for (const MatchBlock& block : blocks_) {
        if (!merged.empty() && merged.back().a + merged.back().size == block.a &&
            merged.back().b + merged.back().size == block.b) {
            merged.back().size += block.size;
            continue;
        }
        merged.push_back(block);
    }
    return merged;
}

template <typename T>
int SequenceMatcher<T>::matching_count(std::span<const T> a, std::span<const T> b, bool popularity_rule) {
    _find_blocks(a, b, popularity_rule);
    int count = 0;
    for (const MatchBlock& block : blocks_) count += block.size;
    return count;
}

template <typename T>
double SequenceMatcher<T>::similarity_ratio(std::span<const T> a, std::span<const T> b, bool popularity_rule) {
    return _ratio(matching_count(a, b, popularity_rule), _size(a) + _size(b));
}

template <typename T>
double SequenceMatcher<T>::quick_ratio_bound(std::span<const T> a, std::span<const T> b) {
    sorted_a_.assign(a.begin(), a.end());
    sorted_b_.assign(b.begin(), b.end());
    std::sort(sorted_a_.begin(), sorted_a_.end());
    std::sort(sorted_b_.begin(), sorted_b_.end());
    int common = 0;
    auto x = sorted_a_.begin();
    auto y = sorted_b_.begin();
    while (x != sorted_a_.end() && y != sorted_b_.end()) {
        if (*x < *y) {
            ++x;
        } else if (*y < *x) {
            ++y;
        } else {
            ++common;
            ++x;
            ++y;
        }
    }
    return _ratio(common, _size(a) + _size(b));
}

template class SequenceMatcher<char32_t>;
template class SequenceMatcher<int>;

std::vector<MatchBlock> matching_blocks(std::u32string_view a, std::u32string_view b, bool popularity_rule) {
    return _char_matcher().matching_blocks(a, b, popularity_rule);
}

std::vector<MatchBlock> matching_blocks(std::span<const int> a, std::span<const int> b, bool popularity_rule) {
    return _word_matcher().matching_blocks(a, b, popularity_rule);
}

int matching_count(std::u32string_view a, std::u32string_view b, bool popularity_rule) {
    return _char_matcher().matching_count(a, b, popularity_rule);
}

int matching_count(std::span<const int> a, std::span<const int> b, bool popularity_rule) {
    return _word_matcher().matching_count(a, b, popularity_rule);
}

double similarity_ratio(std::u32string_view a, std::u32string_view b, bool popularity_rule) {
    return _char_matcher().similarity_ratio(a, b, popularity_rule);
}

double similarity_ratio(std::span<const int> a, std::span<const int> b, bool popularity_rule) {
    return _word_matcher().similarity_ratio(a, b, popularity_rule);
}

double quick_ratio_bound(std::u32string_view a, std::u32string_view b) {
    return _char_matcher().quick_ratio_bound(a, b);
}

double quick_ratio_bound(std::span<const int> a, std::span<const int> b) {
    return _word_matcher().quick_ratio_bound(a, b);
}

double real_quick_ratio_bound(std::u32string_view a, std::u32string_view b) {
    return _ratio(static_cast<int>(std::min(a.size(), b.size())), static_cast<int>(a.size() + b.size()));
}

double real_quick_ratio_bound(std::span<const int> a, std::span<const int> b) {
    return _ratio(static_cast<int>(std::min(a.size(), b.size())), static_cast<int>(a.size() + b.size()));
}

}  // namespace engine
