// Review comments: a Word comment by the program on each paragraph where an item needs the user's
// attention, and the layout and registration of the comments part they share with copied comments.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/package/ids.h"
#include "engine/package/package.h"
#include "engine/results/results.h"

namespace engine {

inline constexpr const char* COMMENTS_PART = "word/comments.xml";
inline constexpr const char* COMMENTS_EXTENDED_PART = "word/commentsExtended.xml";
inline constexpr const char* CONTENT_TYPES_PART = "[Content_Types].xml";
inline constexpr const char* DOCUMENT_RELS_PART = "word/_rels/document.xml.rels";
inline constexpr const char* COMMENTS_CT =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml";
inline constexpr const char* CE_CT =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsExtended+xml";
inline constexpr const char* REL_COMMENTS =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
inline constexpr const char* REL_COMMENTS_EXTENDED =
    "http://schemas.microsoft.com/office/2011/relationships/commentsExtended";
inline constexpr const char* COMMENT_INITIALS = "ZL";  // of COMMENT_AUTHOR

// A time as comments carry it, in UTC to the second: "2026-03-05T09:07:00Z".
std::string comment_date(std::chrono::system_clock::time_point when);

// One more than the largest all-digit w:id among the w:comment children of the comments root; 0 when
// there is none.
int next_comment_id(Element comments_root);
// Ids for new comments: above the largest all-digit w:id of the comments, and never past what Word
// reads; past it, the smallest ids no comment has.
IdSequence comment_ids(Element comments_root);

// Appends a w:comment (w:id, w:author, w:date, w:initials, in that order) with one paragraph per
// line: the first opens with the comment's own mark, each holds its line in one preserved w:t, and no
// properties are written. Gives the comment.
Element append_comment(Element comments_root, std::int64_t id, const std::string& author, const std::string& date,
                       const std::string& initials, const std::vector<std::string>& lines);

// Makes a part known to the package: an Override in the content types unless one names the part
// already, and a document relationship "rId{n}" (smallest free n) unless one of `rel_type` exists.
struct PartRegistration {
    const char* part_name;     // "/word/comments.xml"
    const char* content_type;  // COMMENTS_CT
    const char* rel_type;      // REL_COMMENTS
    const char* target;        // "comments.xml", relative to word/
};
void register_part(Element content_types, Element document_rels, const PartRegistration& part);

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
