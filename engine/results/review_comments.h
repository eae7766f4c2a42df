// Review comments: a Word comment by the program on each paragraph where an item needs the user's
// attention, and the layout and registration of the comments part they share with copied comments.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/package/comments_part.h"
#include "engine/package/ids.h"
#include "engine/package/package.h"
#include "engine/results/results.h"

namespace engine {

inline constexpr const char* COMMENT_INITIALS = "ZL";  // of COMMENT_AUTHOR

// A time as comments carry it, in UTC to the second: "2026-03-05T09:07:00Z".
std::string comment_date(std::chrono::system_clock::time_point when);

// Appends a w:comment (w:id, w:author, w:date, w:initials, in that order) with one paragraph per
// line: the first opens with the comment's own mark, each holds its line in one preserved w:t, and no
// properties are written. Gives the comment.
Element append_comment(Element comments_root, std::int64_t id, const std::string& author, const std::string& date,
                       const std::string& initials, const std::vector<std::string>& lines);

// The paragraph of word/document.xml that carries the comment for an item anchored at `anchor`: the
// anchor's own paragraph; for a footnote or endnote, the body paragraph holding its first reference;
// otherwise (no anchor, a header or footer, no reference) the first paragraph with words that stands
// in the body itself, never one inside a text box or shape nor one holding only objects, or failing
// that the first standing paragraph. Empty when there is none.
Element body_paragraph_for(Element anchor, const PartsMap& main_parts);

struct ReviewComments {
    ExtraMap extra;
    int added = 0;
};

// Marks every item of the "review" and "not-transferred" sections with a comment by "Corvalen", one
// comment per paragraph covering it whole, all dated `now`. Lines the program already wrote in an
// earlier run are not repeated, and an item with no paragraph gets none. The comments part, the
// content types and the document relationships are read from `extra` first, so comments copied
// earlier in the run share the part; with no comment added, `extra` comes back unchanged.
ReviewComments add_review_comments(const Sections& sections, const Package& main,
                                   PartsMap& main_parts, ExtraMap extra = {},
                                   std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace engine
