// The rider's comments, with their replies and resolved state, copied onto the same words of the main
// document after the transfer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/carriers/landing.h"
#include "engine/carriers/media.h"
#include "engine/editor/editor.h"
#include "engine/package/ids.h"
#include "engine/package/package.h"
#include "engine/package/records.h"

namespace engine {

inline constexpr const char* COMMENT_ALREADY_REASON = "This comment is already in the main document, so not added again.";
inline constexpr const char* COMMENT_NOT_IN_RIDER_REASON = "Couldn't find where this comment is in the rider.";
inline constexpr const char* COMMENT_IN_HEADER_REASON = "Word doesn't allow comments in headers or footers.";
inline constexpr const char* COMMENT_NO_PLACE_REASON = "Couldn't find where this comment goes in the main document.";
inline constexpr const char* COMMENT_NEAREST_REASON =
    "Placed on the nearest paragraph, because the one it was on isn't in the main document. Please check where it "
    "belongs.";
inline constexpr const char* COMMENT_WHOLE_PARAGRAPH_NOTE =
    "placed on the whole paragraph, because the words it was attached to read differently in the main document";
// A picture or link inside a comment refers through the comments part's own relationships; without a
// media bridge to carry them, copying it would leave a reference to nothing, which Word reports as
// unreadable.
inline constexpr const char* COMMENT_HAS_LINKS_REASON =
    "This comment holds a picture or a link, which this version can't copy, so it isn't in the output. Please add "
    "it in Word.";

// Hands out Word 2010 paragraph ids: eight upper-case hexadecimal digits from 10000000 to 7FFFFFFE,
// never one already in use or given out before. A seed makes the sequence repeatable.
class ParaIds {
public:
    explicit ParaIds(std::optional<std::uint64_t> seed = std::nullopt);
    void taken(const std::string& id);  // marks an id as in use
    std::string next();

private:
    std::mt19937_64 random_;
    std::unordered_set<std::string> used_;
};

// Copies the selected authors' comments from the rider onto the main document. Built before the
// transfer (so the driver knows whether comment styles are wanted), given the editor before `copy`.
// Borrows the main package, both parts maps and the editor, which outlive it.
class CommentCopier {
public:
    CommentCopier(const Package& rider, const Package& main,
                  const PartsMap& rider_parts, PartsMap& main_parts, Editor* editor, std::set<std::string> selected,
                  std::optional<std::uint64_t> seed = std::nullopt);

    void set_editor(Editor& editor) { editor_ = &editor; }
    // The bridge that carries pictures and links inside copied comments into the comments part's own
    // relationships; without one such comments are refused.
    void set_media(MediaBridge& media) { media_ = &media; }
    // True when the rider has a comment by a selected author.
    bool wanted() const;
    // Copies the comments onto the main document's story parts and gives one "comment" record per
    // selected author's comment. When at least one was placed, the comments part (with the
    // comments-extended part when replies or resolved flags travel), the content types and the
    // document relationships go into `extra`.
    std::vector<Change> copy(std::span<const Landing> landings, ExtraMap& extra);

private:
    struct Markers {
        Element start;
        Element end;
        Element reference;
    };
    struct Thread {
        std::optional<std::string> parent;  // the paragraph id of the comment replied to
        std::optional<std::string> done;
    };
    struct Copied {
        std::string rider_para_id;  // of its last paragraph; empty when it has none
        std::string new_para_id;
    };

    std::map<std::string, Markers> _markers() const;
    void _place(Change& record, Element comment, const Markers& markers, std::span<const Landing> landings,
                Element comments_root, IdSequence& ids, std::vector<Copied>& copied, ExtraMap& extra);
    // A child of a paragraph or of an insertion, with the stretch of its visible text it holds.
    struct Piece {
        Element element;
        int start = 0;
        int end = 0;
    };
    void _put_marker(Element paragraph, int position, bool start, std::int64_t id, Element start_marker = {});
    Element _put_among(Element container, const std::vector<Piece>& pieces, int position, Detached marker, bool start);
    std::vector<Piece> _pieces_inside(Element insertion, int offset);

    const Package& main_;
    const PartsMap& rider_parts_;
    PartsMap& main_parts_;
    Editor* editor_;
    MediaBridge* media_ = nullptr;
    std::set<std::string> selected_;
    std::optional<Document> rider_comments_;
    std::map<std::string, Thread> rider_threads_;  // rider paragraph id to its thread
    ParaIds para_ids_;
    std::optional<std::string> mark_style_;
};

}  // namespace engine
