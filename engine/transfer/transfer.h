// One pool's transfer: every rider paragraph matched, its changes placed, vetted and applied.
#pragma once

#include <functional>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/editor/editor.h"
#include "engine/matching/aligner.h"
#include "engine/matching/main_pool.h"
#include "engine/package/records.h"
#include "engine/rider/pool.h"

namespace engine {

// The reasons a single change is not applied, or is found already there, shown to the user unchanged.
inline constexpr const char* NO_MATCH_REASON = "Couldn't find a matching paragraph in the main document.";
inline constexpr const char* NO_ANCHOR_REASON = "Couldn't find where this new paragraph goes in the main document.";
inline constexpr const char* PARAGRAPH_THERE_REASON =
    "This new paragraph is already in the main document, so not added again.";
inline constexpr const char* ALREADY_REASON = "Already in the main document (same author, same wording), so not added again.";
inline constexpr const char* MARK_ALREADY_REASON = "Already in the main document.";
inline constexpr const char* DELETION_NOT_FOUND_REASON =
    "The text being deleted isn't in the matching paragraph (it may have been reworded).";
inline constexpr const char* FORMAT_NOT_FOUND_REASON =
    "The words whose formatting changed aren't in the matching paragraph (they may have been reworded).";
inline constexpr const char* INSERTION_NOT_PLACED_REASON =
    "Couldn't confidently find where this goes (the surrounding words differ).";
inline constexpr const char* OTHER_HALF_REASON = "Part of a replacement whose other half couldn't be placed.";
inline constexpr const char* INSIDE_FIELD_REASON =
    "Falls inside a cross-reference or other field, which would break it. Please make this change by hand.";
inline constexpr const char* PART_OF_FIELD_REASON =
    "Changes part of a cross-reference or other field, which would break it. Please make this change by hand.";
inline constexpr const char* TOUCHES_REASON =
    "Touches a hyperlink, field or existing tracked change, which this version doesn't edit.";
inline constexpr const char* FALLS_INSIDE_REASON =
    "Falls inside a hyperlink, field or existing tracked change, which this version doesn't edit.";
inline constexpr const char* FORMAT_ALREADY_REASON = "This formatting change is already in the main document.";
inline constexpr const char* OTHERS_FORMAT_REASON = "That text already has someone else's tracked formatting change.";
inline constexpr const char* OTHERS_PARAGRAPH_FORMAT_REASON =
    "That paragraph already has someone else's tracked formatting change.";
inline constexpr const char* OVERLAPS_REASON = "Overlaps another change.";
// Rows and tables.
inline constexpr const char* ROW_THERE_REASON = "This new row is already in the main document, so not added again.";
inline constexpr const char* NO_ROW_PLACE_REASON = "Couldn't find where this row goes in the main document's table.";
inline constexpr const char* NO_ROW_MATCH_REASON = "Couldn't find this row in the main document.";
inline constexpr const char* NO_TABLE_PLACE_REASON = "Couldn't find where this new table goes in the main document.";
// Split and merged paragraphs.
inline constexpr const char* SPLIT_NO_MATCH_REASON =
    "Couldn't find the paragraph this was split from in the main document.";
inline constexpr const char* SPLIT_NOT_PLACED_REASON =
    "Couldn't work out where to split this paragraph in the main document (the wording around the break differs).";
inline constexpr const char* SPLIT_UNSAFE_REASON =
    "Couldn't split this paragraph safely (a link, field or existing tracked change sits where the break goes).";
inline constexpr const char* ACROSS_SPLIT_REASON = "Falls across the point where the paragraph is split.";
inline constexpr const char* HEADING_NUMBERED_REASON =
    "The heading here is already numbered automatically, so there's no typed number to delete.";
inline constexpr const char* ACROSS_HEADING_REASON =
    "Runs across the end of a heading which, in the main document, is a separate paragraph. Please make this "
    "change by hand.";

// Applies one rider pool's changes to the main document. Built by the run for one pool, with the
// run's single editor; borrows all three and the trees behind them. `results` points at records held
// by the rider pool or by this transfer, so both must outlive whoever reads the results.
class Transfer {
public:
    Transfer(RiderPool& rider, MainPool& main, Editor& editor);
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Walks the rider's paragraphs in pool order and fills `results`.
    // `paragraph_done`, when given, is told (paragraphs done, paragraphs in the pool) after each one.
    void run(const std::function<void(std::size_t, std::size_t)>& paragraph_done = {});
    // The main paragraph matched to a rider paragraph (cached, failures too); no value when none.
    std::optional<Element> match_para(int index);
    // The main row matched to a rider row; no value when none.
    std::optional<Element> match_row(const RiderRow& row);

    RiderPool& rider;
    MainPool& main;
    Editor& editor;
    std::map<int, std::optional<Element>> para_match;
    std::unordered_map<Element, std::optional<Element>> row_match;
    std::map<int, Element> placed_new;
    std::unordered_map<Element, Element> placed_rows;
    std::unordered_map<Element, Element> placed_tables;
    std::vector<Change*> results;
    Element last_main;
    std::map<int, std::vector<Change*>> notes_by_para;

private:
    struct Anchor {
        enum class How { after, cell } how = How::after;
        Element element;  // empty when nothing was found
        int blanks = 0;
    };

    MatchContext _rider_context(int index) const;
    Element _rider_prev(const RiderPara& paragraph) const;
    void _seen(Element element);
    void _fail(std::span<Change* const> changes, const std::string& reason);
    void _spread_group_failures(std::span<Change* const> changes);
    Element _main_cell(Element rider_cell);
    Anchor _find_anchor(const RiderPara& paragraph);
    void _new_paragraph(RiderPara& paragraph);
    void _find_added_lines();
    void _added_line(const RiderPara& paragraph, const AuthorDate& by);
    Element _insert_new(Element point, Detached paragraph);
    Element _typed_into(const RiderPara& paragraph, Element point);
    void _place(const Aligner& aligner, std::span<Change* const> changes, std::span<const int> offsets = {});
    void _check_and_apply(Element target, std::span<Change* const> changes);
    std::optional<Element> _blank_by_neighbours(const RiderPara& paragraph);
    std::vector<std::pair<Change*, Element>> _already_there(Element target, std::span<Change* const> changes);
    void _edit_paragraph(RiderPara& paragraph);
    void _paragraph_format(const RiderPara& paragraph, Element formatted);
    Change& _record(Kind kind, const AuthorDate& by, const RiderPara& paragraph);

    // Rows and tables (tables.cpp).
    void _row(const RiderRow& row);
    void _insert_row(const RiderRow& row);
    void _delete_row(const RiderRow& row);
    void _insert_table(Element table);
    Change& _table_result(Element table, Element copy, const std::string& note = "");
    Change& _row_change(Kind kind, Element rider_row, const AuthorDate& by);
    Change& _table_change(Element table);
    std::optional<int> _rejected_row(std::u32string_view orig);
    void _read_rejected_rows();
    Element _table_in_place(Element rider_table);
    std::optional<int> _row_in_place(const RiderRow& row);
    bool _table_there(Element table, Element after);

    // Split and merged paragraphs (splits.cpp).
    struct MergedHeading {
        Element heading;    // the main paragraph before the match, holding the heading on its own
        int cut = 0;        // where the heading part of the rider's base text ends
        int typed_end = 0;  // where a number typed at its start ends; 0 when there is none
    };
    void _split_group(const std::vector<int>& members);
    std::optional<std::vector<Element>> _split_there(const std::vector<int>& members);
    std::optional<std::vector<Element>> _pieces_from(Element start, const std::vector<int>& members);
    static Element _next_piece(Element from, bool forward);
    bool _numbered_automatically(Element paragraph) const;
    std::optional<MergedHeading> _merged_heading(const RiderPara& paragraph, Element target);
    std::optional<MergedHeading> _heading_at_start(const std::u32string& orig, const std::u32string& heading,
                                                   Element candidate, const std::u32string& body) const;
    void _route_heading(const RiderPara& paragraph, const MergedHeading& found, std::vector<Change*>& working);

    std::unordered_set<Element> blanks_taken_;
    // Empty lines the author added where their place is certain (after an inserted mark), by rider
    // index, with who added them.
    std::map<int, AuthorDate> added_lines_;
    std::vector<std::u32string> rejected_rows_;  // the main rows' texts with their changes rejected, once needed
    std::deque<Change> own_;  // results this transfer makes itself: marks, paragraph formats, rows
};

}  // namespace engine
