// Fresh numeric ids for w:id attributes that Word can read back.
#pragma once

#include <cstdint>
#include <set>

namespace engine {

// The largest id Word reads: its ids are 32-bit signed numbers.
inline constexpr std::int64_t MAX_WORD_ID = 2147483647;

// Hands out ids counting up from one above `last`. A document may already hold ids up to the limit
// (twelve digits are accepted when it is read), so once the count would pass MAX_WORD_ID the ids
// come from the smallest positive numbers not in `taken` instead: what Word needs is that they are
// unique, not that they rise.
class IdSequence {
public:
    IdSequence(std::int64_t last, std::set<std::int64_t> taken = {}) : last_(last), taken_(std::move(taken)) {}

    std::int64_t next() {
        if (last_ < MAX_WORD_ID) return ++last_;
        while (taken_.contains(below_)) ++below_;
        return below_++;
    }

private:
    std::int64_t last_;
    std::set<std::int64_t> taken_;
    std::int64_t below_ = 1;
};

}  // namespace engine
