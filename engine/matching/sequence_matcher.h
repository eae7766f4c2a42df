// Ratcliff/Obershelp matching blocks and similarity ratio of two sequences, equal to difflib's to the bit.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

// a[a, a + size) equals b[b, b + size).
struct MatchBlock {
    int a = 0;
    int b = 0;
    int size = 0;

    friend bool operator==(const MatchBlock&, const MatchBlock&) = default;
};

// Finds the matching blocks of A and B: the longest common contiguous block, then recursively the
// same to its left (in both sequences) and to its right. Of several longest blocks the one starting
// earliest in A wins, and among those the one starting earliest in B, so the result can depend on
// which sequence is A. Nothing is ever junk.
//
// With the popularity rule on and B at least 200 elements long, an element occurring in B more than
// |B| / 100 + 1 times (integer division) is popular: the longest block is searched among runs without
// popular elements and then extended both ways while the elements agree, popular ones included.
// Example: A = "ab" + 200 spaces, B = 200 spaces + "ab". Off: one block of the 200 spaces, ratio
// 400/404. On: the spaces are popular, the block found is "ab" at (0, 200), and nothing is left on
// either side of it: ratio 4/404.
//
// The results are those of Python's difflib.SequenceMatcher with no junk function and autojunk equal
// to the popularity rule, including the ratio's double, so thresholds decide the same way.
//
// The object only keeps scratch space between calls (growing to the longest B seen, and to B's largest
// element while that is below 2^18), so one matcher reused for many comparisons allocates little; it
// borrows nothing beyond a call. Not thread-safe.
template <typename T>
class SequenceMatcher {
public:
    // The blocks in increasing order of position, none empty, none touching the next in both A and B
    // (difflib's get_matching_blocks without its final zero-size entry). Empty when either side is.
    std::vector<MatchBlock> matching_blocks(std::span<const T> a, std::span<const T> b,
                                            bool popularity_rule = false);

    // The number of elements in the matching blocks.
    int matching_count(std::span<const T> a, std::span<const T> b, bool popularity_rule = false);

    // 2·M/T, M the matching count and T = |A| + |B|; 1 when both are empty, 0 when only one is.
    double similarity_ratio(std::span<const T> a, std::span<const T> b, bool popularity_rule = false);

    // An upper bound on the ratio in either mode: 2 × the size of the two sequences' multiset
    // intersection / T (difflib's quick_ratio).
    double quick_ratio_bound(std::span<const T> a, std::span<const T> b);

private:
    struct Region {
        int alo, ahi, blo, bhi;
    };

    struct Group {
        int first = 0;  // the element's positions in B are b_order_[first, last)
        int last = 0;
    };

    void _index(std::span<const T> a, std::span<const T> b, bool popularity_rule);
    bool _index_dense(std::span<const T> a, std::span<const T> b);
    void _index_sorted(std::span<const T> a, std::span<const T> b);
    bool _fit_dense(std::span<const T> b);
    void _clear_dense(std::span<const T> b);
    MatchBlock _longest_match(std::span<const T> a, std::span<const T> b, Region region);
    void _find_blocks(std::span<const T> a, std::span<const T> b, bool popularity_rule);

    std::vector<int> b_order_;             // positions of B grouped by element, ascending within a group
    std::vector<Group> a_ranges_;          // for a[i]: its positions in B
    std::vector<std::uint64_t> runs_;      // indexed by 1 + position in B; see _longest_match
    std::uint64_t stamp_ = 0;              // no run stored is above this
    std::vector<Region> pending_;
    std::vector<MatchBlock> blocks_;
    std::vector<T> sorted_a_, sorted_b_;
    // Indexed by element, for B's whose elements are all small and not negative: the element's group
    // (or, for the quick ratio, its count in B), 0 for an element not in B. All 0 between calls.
    std::vector<int> dense_;
    std::vector<Group> groups_;            // an empty group 0, then B's elements in order of appearance
    std::vector<int> b_groups_;            // b[j]'s group
};

extern template class SequenceMatcher<char32_t>;
extern template class SequenceMatcher<int>;

// The same operations over characters and over interned word ids, on a matcher kept per thread.
std::vector<MatchBlock> matching_blocks(std::u32string_view a, std::u32string_view b,
                                        bool popularity_rule = false);
std::vector<MatchBlock> matching_blocks(std::span<const int> a, std::span<const int> b,
                                        bool popularity_rule = false);
int matching_count(std::u32string_view a, std::u32string_view b, bool popularity_rule = false);
int matching_count(std::span<const int> a, std::span<const int> b, bool popularity_rule = false);
double similarity_ratio(std::u32string_view a, std::u32string_view b, bool popularity_rule = false);
double similarity_ratio(std::span<const int> a, std::span<const int> b, bool popularity_rule = false);
double quick_ratio_bound(std::u32string_view a, std::u32string_view b);
double quick_ratio_bound(std::span<const int> a, std::span<const int> b);

// The cheapest upper bound on the ratio, from the lengths alone: 2·min(|A|, |B|)/T, 1 when both are
// empty (difflib's real_quick_ratio).
double real_quick_ratio_bound(std::u32string_view a, std::u32string_view b);
double real_quick_ratio_bound(std::span<const int> a, std::span<const int> b);

}  // namespace engine
