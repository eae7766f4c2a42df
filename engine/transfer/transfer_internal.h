// Small helpers shared by the transfer's own files.
#pragma once

#include <string>
#include <string_view>

#include "engine/package/records.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"

namespace engine::transfer_internal {

inline bool is_pending(const Change* change) { return change->status == Status::pending; }

inline void to_review(Change& change, const std::string& reason) {
    change.status = Status::review;
    change.reason = reason;
}

inline bool blank(std::u32string_view text) { return normalise(text).empty(); }

// The last of up to `blanks` blank paragraphs right after `point`, or `point` when none follows: what
// the rider places after blank lines goes after their counterparts.
inline Element past_blanks(Element point, int blanks) {
    for (int skipped = 0; skipped < blanks; ++skipped) {
        const Element next = point.next_element();
        if (!next.is(w("p")) || !blank(visible_text(next))) break;
        point = next;
    }
    return point;
}

}  // namespace engine::transfer_internal
