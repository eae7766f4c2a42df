// Ratcliff/Obershelp matching with difflib's search order, over characters and over word ids.
#include "engine/matching/sequence_matcher.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <numeric>

#include "engine/matching/per_thread.h"

namespace engine {

namespace {

// The popularity rule only applies to a B of at least this many elements.
constexpr int POPULAR_MIN_LENGTH = 200;

// B's elements are looked up in a table indexed by element when none is negative or this large (word
// ids are dense, and characters from the first four planes are below it); otherwise B is sorted.
constexpr std::uint64_t DENSE_LIMIT = std::uint64_t{1} << 18;

// An element as an index into the dense table; a negative id becomes a huge key, so one comparison
// with the table's size rules it out.
template <typename T>
std::uint64_t _dense_key(T element) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(element));
}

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

SequenceMatcher<char32_t>& _char_matcher() { return per_thread<SequenceMatcher<char32_t>>(); }

SequenceMatcher<int>& _word_matcher() { return per_thread<SequenceMatcher<int>>(); }

}  // namespace

template <typename T>
void SequenceMatcher<T>::_index(std::span<const T> a, std::span<const T> b, bool popularity_rule) {
    const int la = _size(a);
    const int lb = _size(b);
    b_order_.resize(lb);
    a_ranges_.resize(la);
    // One more than B: runs_[0] stands before B's first position and never holds a run.
    if (runs_.size() <= static_cast<std::size_t>(lb)) runs_.resize(lb + 1);
    if (!_index_dense(a, b)) _index_sorted(a, b);

    // A popular element never starts or continues a run in the search; it can only be picked up
    // when the block found is extended.
    if (!popularity_rule || lb < POPULAR_MIN_LENGTH) return;
    const int most_copies = lb / 100 + 1;
    for (Group& range : a_ranges_)
        if (range.last - range.first > most_copies) range.last = range.first;
}

template <typename T>
bool SequenceMatcher<T>::_fit_dense(std::span<const T> b) {
    if (b.empty()) return true;
    // The smallest and largest as elements, a loop compilers vectorise.
    T smallest = b[0];
    T largest = b[0];
    for (const T& element : b) {
        smallest = std::min(smallest, element);
        largest = std::max(largest, element);
    }
    if (_dense_key(smallest) >= DENSE_LIMIT || _dense_key(largest) >= DENSE_LIMIT) return false;
    if (dense_.size() <= _dense_key(largest)) dense_.resize(_dense_key(largest) + 1);
    return true;
}

template <typename T>
void SequenceMatcher<T>::_clear_dense(std::span<const T> b) {
    for (const T& element : b) dense_[_dense_key(element)] = 0;
}

template <typename T>
bool SequenceMatcher<T>::_index_dense(std::span<const T> a, std::span<const T> b) {
    if (!_fit_dense(b)) return false;
    const int lb = _size(b);
    // Sized first, so nothing can throw while the table is half filled. Group 0 stays empty: it is
    // the range of every element not in B.
    groups_.assign(lb + 1, Group{});
    b_groups_.resize(lb);
    // A counting sort: each group's size, then its place, then its positions in increasing order.
    int distinct = 0;
    for (int j = 0; j < lb; ++j) {
        int& entry = dense_[_dense_key(b[j])];
        distinct += entry == 0;
        entry = entry == 0 ? distinct : entry;
        b_groups_[j] = entry;
        ++groups_[entry].last;
    }
    int offset = 0;
    for (int group = 1; group <= distinct; ++group) {
        const int count = groups_[group].last;
        groups_[group].first = groups_[group].last = offset;
        offset += count;
    }
    for (int j = 0; j < lb; ++j) b_order_[groups_[b_groups_[j]].last++] = j;

    const int la = _size(a);
    for (int i = 0; i < la; ++i) {
        const std::uint64_t key = _dense_key(a[i]);
        a_ranges_[i] = groups_[key < dense_.size() ? dense_[key] : 0];
    }
    _clear_dense(b);
    return true;
}

template <typename T>
void SequenceMatcher<T>::_index_sorted(std::span<const T> a, std::span<const T> b) {
    std::iota(b_order_.begin(), b_order_.end(), 0);
    std::sort(b_order_.begin(), b_order_.end(), [&](int x, int y) { return b[x] < b[y] || (b[x] == b[y] && x < y); });
    const int la = _size(a);
    for (int i = 0; i < la; ++i) {
        const T& element = a[i];
        const auto first = std::lower_bound(b_order_.begin(), b_order_.end(), element,
                                            [&](int position, const T& value) { return b[position] < value; });
        const auto last = std::upper_bound(first, b_order_.end(), element,
                                           [&](const T& value, int position) { return value < b[position]; });
        a_ranges_[i] = {static_cast<int>(first - b_order_.begin()), static_cast<int>(last - b_order_.begin())};
    }
}

template <typename T>
MatchBlock SequenceMatcher<T>::_longest_match(std::span<const T> a, std::span<const T> b, Region region) {
    const auto [alo, ahi, blo, bhi] = region;
    // Each position j of B holds the run ending at (row, j) as a stamp: the row's base plus the run's
    // length. Bases rise by the region's width (the longest a run can be) per row, so a run of the
    // previous row is exactly a stamp above that row's base, and nothing is ever cleared; 64 bits
    // cannot wrap. Locals, so the compiler keeps them in registers.
    std::uint64_t* const runs = runs_.data() + 1;  // runs[-1] is 0, so j - 1 needs no check
    const int* const order = b_order_.data();
    const Group* const ranges = a_ranges_.data();
    const auto width = static_cast<unsigned>(bhi - blo);
    std::uint64_t previous = stamp_;  // older runs are at most this: none continues into the first row
    std::uint64_t base = stamp_;
    int best_a = alo;
    int best_b = blo;
    int best_size = 0;
    for (int i = alo; i < ahi; ++i) {
        const int* const low = order + ranges[i].first;
        const int* high = order + ranges[i].last;
        // Positions from bhi up are cut off by halving, those below blo end the walk.
        if (high != low && high[-1] >= bhi) high = std::lower_bound(low, high, bhi);
        // Walking B's positions downwards lets one array hold both rows: b[j - 1] is read before
        // this row writes it. The longest run of the row wins, the earliest in B among equals.
        std::uint64_t row_best = base;
        int row_end = 0;
        while (high != low) {
            const int j = *--high;
            if (j < blo) break;
            const std::uint64_t before = runs[j - 1];
            const std::uint64_t run = before > previous ? before + width + 1 : base + 1;
            runs[j] = run;
            if (run >= row_best) {
                row_best = run;
                row_end = j;
            }
        }
        // Strictly longer only: of equal blocks, the one ending (so starting) earliest in A stays.
        const int row_size = static_cast<int>(row_best - base);
        if (row_size > best_size) {
            best_a = i - row_size + 1;
            best_b = row_end - row_size + 1;
            best_size = row_size;
        }
        previous = base;
        base += width;
    }
    stamp_ = base;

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
    if (_fit_dense(b)) {
        for (const T& element : b) ++dense_[_dense_key(element)];
        int common = 0;
        for (const T& element : a) {
            const std::uint64_t key = _dense_key(element);
            if (key < dense_.size() && dense_[key] > 0) {
                --dense_[key];
                ++common;
            }
        }
        _clear_dense(b);
        return _ratio(common, _size(a) + _size(b));
    }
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
