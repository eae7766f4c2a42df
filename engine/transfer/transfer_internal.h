// Small helpers shared by the transfer's own files.
#pragma once

#include <string>
#include <string_view>

#include "engine/package/records.h"
#include "engine/package/text.h"

namespace engine::transfer_internal {

inline bool is_pending(const Change* change) { return change->status == Status::pending; }

inline void to_review(Change& change, const std::string& reason) {
    change.status = Status::review;
    change.reason = reason;
}

inline bool blank(std::u32string_view text) { return normalise(text).empty(); }

}  // namespace engine::transfer_internal
