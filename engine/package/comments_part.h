// The comments part as the program writes it: its names, its registration in the package and the
// markers that anchor a comment in the story text. The rider's copied comments and the program's own
// review comments share this one part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/package/ids.h"
#include "engine/package/package.h"
#include "engine/package/xml.h"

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

// Ids for new comments: above the largest all-digit w:id of the comments (from 0 when there is none),
// and never past what Word reads; past it, the smallest ids no comment has.
IdSequence comment_ids(Element comments_root);

// Makes a part known to the package: an Override in the content types unless one names the part
// already, and a document relationship "rId{n}" (smallest free n) unless one of `rel_type` exists.
struct PartRegistration {
    const char* part_name;     // "/word/comments.xml"
    const char* content_type;  // COMMENTS_CT
    const char* rel_type;      // REL_COMMENTS
    const char* target;        // "comments.xml", relative to word/
};
inline constexpr PartRegistration COMMENTS_REGISTRATION = {"/word/comments.xml", COMMENTS_CT, REL_COMMENTS,
                                                           "comments.xml"};
inline constexpr PartRegistration COMMENTS_EXTENDED_REGISTRATION = {
    "/word/commentsExtended.xml", CE_CT, REL_COMMENTS_EXTENDED, "commentsExtended.xml"};
void register_part(Element content_types, Element document_rels, const PartRegistration& part);

// The version of a non-story part a finishing stage builds on (from `extra`, else the main package),
// or a new part holding only `empty_root` when neither has it.
Document current_or_new(const Package& main, const ExtraMap& extra, const std::string& name,
                        const std::string& empty_root);

// A w:commentRangeStart or w:commentRangeEnd (`tag`) for comment `id`, made beside `place`.
Detached comment_marker(Element place, const char* tag, std::int64_t id);
// The run holding the comment's mark, with run properties naming `style` when there is one.
Detached comment_reference_run(Element place, std::int64_t id, const std::optional<std::string>& style = std::nullopt);

}  // namespace engine
