// The editor: the one writer of tracked changes into the main document's markup.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/package/ids.h"
#include "engine/editor/hooks.h"
#include "engine/package/records.h"
#include "engine/package/text.h"
#include "engine/package/xml.h"
#include "engine/rider/notes.h"
#include "engine/styles/style_map.h"

struct pcre2_real_code_32;

namespace engine {

// A copied REF or PAGEREF field, to be pointed at a bookmark of the main document once every pool is
// done: its w:instrText, the bookmark name the instruction names, and the insertion that carried it
// (null for content copied whole: tables, rows, notes). All borrowed.
struct CrossRef {
    Element instr;
    std::string bookmark;
    Change* change = nullptr;
};

// One field among a paragraph's direct children, in positions of the paragraph's visible text.
struct FieldSpan {
    int start = 0;
    int end = 0;
    std::vector<Element> children;  // from the run holding the begin marker to the one holding the end
    bool open = false;              // the paragraph ends before the field does
};

// A drafting note cut out of a copied table, row or note, for the results.
struct SkippedNote {
    std::string author;
    std::string where;  // "Table", "Footnote", "Endnote"
    std::u32string text;
};

// A paragraph seen as pieces: one per direct child element other than w:pPr, with the stretch of the
// paragraph's visible text it holds. Only plain runs are editable; field code and marker runs,
// hyperlinks, simple fields, content controls and existing revisions are not.
struct Token {
    Element element;
    int start = 0;
    int end = 0;
    bool editable = false;
};

// Run properties made for a copied run, and the remarks on how they were made.
struct ComposedRpr {
    Detached rpr;
    std::vector<std::string> notes;
};

// A whole new paragraph, not yet in any tree, and its remarks joined with "; ".
struct NewParagraph {
    Detached paragraph;
    std::string note;
};

// A copy of rider content (a table or a row), not yet in any tree, and its remarks joined with "; ".
struct Cloned {
    Detached copy;
    std::string note;
};

// Insertions to place, by paragraph position; at one position they go in the order given.
using InsertionMap = std::map<int, std::vector<Change*>>;

// What happens to the list numbering of copied content: taken off, or kept for the caller to re-point.
enum class Numbering { remove, keep };

// Raised by content preparation when copied content holds a note reference and no notes bridge is
// attached. A full run always attaches one and refuses uncopyable notes beforehand.
class CannotCopy : public std::runtime_error {
public:
    explicit CannotCopy(const std::string& what) : std::runtime_error(what) {}
};

// The only writer of tracked changes into the main document. One editor serves a whole run, every
// pool through it, so that the revision ids it hands out never repeat within the output package.
//
// It borrows the style map, the drafting-note finder and the bridges, which the run owns and which
// outlive it; it keeps the cross-references and skipped drafting notes it meets for the finishing
// stages. New elements are created in the part they will land in: operations that hand back an
// element not yet in a tree take `place`, any element of that part, and fall back on `maker`, the
// root of the main document's body part.
//
// Every revision element it writes carries w:id (a fresh number), w:author (the rider change's
// author) and, only when the rider gave one, w:date exactly as the rider wrote it.
class Editor {
public:
    // `ids` starts at one more than the largest numeric w:id in the main document; ids issued start
    // above it, and never pass what Word reads. Without a finder, one that finds nothing stands in.
    Editor(Element maker, const StyleMap& styles, IdSequence ids, std::set<std::string> selected,
           bool main_formatting = true, const NoteFinder* finder = nullptr);
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;
    ~Editor();

    // The bridges are attached by the driver right after construction; until then content with
    // pictures or notes is refused.
    void attach_bridge(NotesHooks* bridge) { bridge_ = bridge; }
    void attach_media(MediaHooks* media) { media_ = media; }
    NotesHooks* bridge() const { return bridge_; }
    MediaHooks* media() const { return media_; }

    Element maker() const { return maker_; }
    const StyleMap& styles() const { return styles_; }
    const NoteFinder& finder() const { return *finder_; }
    const std::set<std::string>& selected() const { return selected_; }
    bool main_formatting() const { return main_formatting_; }
    std::vector<SkippedNote>& skipped() { return skipped_; }
    const std::vector<SkippedNote>& skipped() const { return skipped_; }
    std::vector<CrossRef>& crossrefs() { return crossrefs_; }
    const std::vector<CrossRef>& crossrefs() const { return crossrefs_; }

    // Revisions, run properties and fields (editor.cpp).

    // Counts the revision counter up and returns it as decimal text.
    std::string new_id();
    // A new w:`tag` (w:ins, w:del, w:rPrChange, w:pPrChange) with w:id, w:author and, when `date`
    // is present and not empty, w:date, in that order.
    Detached revision(const char* tag, std::string_view author, const std::optional<std::string>& date,
                      Element place = {});

    // Why rider content (the runs of an insertion, or a whole table or row) cannot be carried, as a
    // sentence for the user: pictures and notes the bridges cannot take, and, unless `allow_fields`,
    // part of a field or a cross-reference to a note. No value when it can be carried.
    std::optional<std::string> problems(std::span<const Element> elements, bool allow_fields = false);

    // The fields among the paragraph's direct children. A field that began in an earlier paragraph
    // is not one; a field still open at the end is, with `open` set.
    std::vector<FieldSpan> field_spans(Element paragraph) const;

    // Rewrites a w:fldSimple in place as the long form of the same field, so that part of it can be
    // struck through: begin, instruction, separate, the result runs (w:fldData dropped), end.
    void convert_simple_field(Element simple);

    // Records every REF and PAGEREF field inside the element against `change` (null for content
    // copied whole), and when there is one marks the element's fields dirty so that Word refreshes
    // their results on opening.
    void track_crossrefs(Element element, Change* change);

    // The properties for a copy of a rider run, from the rider run's own (`rider`), those of the main
    // text it lands beside (`base`) and those of the rider's unchanged text beside it (`context`,
    // when `have_ctx`); any may be empty. With the main document's formatting, only emphasis and the
    // character style travel from the rider; otherwise the rider's properties are kept, less their
    // revision records and any character style the main document lacks.
    ComposedRpr compose_rpr(Element rider, Element base, Element context, bool have_ctx, Element place = {});

    // Replaces the run's properties; an empty w:rPr (or none) leaves the run without any.
    void set_rpr(Element run, Detached rpr);

    // Recomposes the properties of every run inside the element (itself included) against `base`,
    // without context. The notes come in order, duplicates included.
    std::vector<std::string> format_runs(Element element, Element base = {});

    // Inserting and deleting text (text_edits.cpp).

    // The paragraph's pieces in document order, with their stretches of its visible text.
    static std::vector<Token> tokens(Element paragraph);

    // Replaces the run by two runs at the same place, split `offset` characters in (strictly inside
    // its text). Both halves keep its attributes and properties; a w:rPrChange in the right half gets
    // a fresh id, so the two halves of a formatting change stay distinct.
    void split_run(Element run, int offset);

    // Splits editable runs so that every cut that fell inside one falls between two runs. Cuts on a
    // boundary, inside other tokens or outside the text change nothing.
    void split_at(Element paragraph, std::span<const int> cuts);

    // Rewrites the paragraph's children with the insertions in w:ins and the deleted runs in w:del.
    // The caller has cut the runs at every insertion point and both ends of every deletion
    // (`mstart`, `mend`). An insertion that could only land inside a field, or at or after the end,
    // is appended at the end of the paragraph.
    void rebuild(Element paragraph, InsertionMap insertions, std::span<Change* const> deletions);

    // The tracked insertion of a rider insertion: its runs copied, fitted to `base` (and, when
    // `use_ctx`, to the rider text beside it) and prepared for the main document. Sets the change's
    // `note` when there is something to say, and records its pictures and cross-references. The
    // pieces go side by side in order: a w:ins, or a copy of the rider's w:hyperlink around a w:ins
    // for runs that stood inside that hyperlink.
    std::vector<Detached> make_insertion(Change& change, Element base = {}, bool use_ctx = true, Element place = {});

    // Makes a copy of rider content fit the main document, in place: markers dropped, the selected
    // authors' revisions renumbered and everyone else's undone, runs recomposed against `run_base`
    // (when `runs`), styles mapped, numbering removed (or kept), Word 2010 ids removed and notes
    // copied. Returns the distinct remarks in first-seen order. Throws CannotCopy when the copy holds
    // a note reference and no notes bridge is attached.
    std::vector<std::string> prepare_clone(Element copy, Numbering numbering = Numbering::remove, bool runs = true,
                                           Element run_base = {});

    // Marks the paragraph mark deleted, unless it already is.
    void mark_paragraph_deleted(Element paragraph, std::string_view author, const std::optional<std::string>& date);

    // New paragraphs, numbering and formatting changes (paragraphs.cpp).

    // The paragraph's w:pStyle, or the main document's default paragraph style when it has none.
    std::optional<std::string> paragraph_style(Element paragraph) const;
    // Whether the rider shows a list number on this rider paragraph, directly or through its style.
    bool rider_shows_number(Element rider_paragraph) const;
    // Switches numbering off explicitly in the w:pPr of a main paragraph unless it is off already or
    // nothing (neither the paragraph nor `style`) would number it.
    void keep_unnumbered(Element ppr, const std::optional<std::string>& style);
    // Gives the w:pPr the rider's list numbering by joining a list that one of the candidates
    // (nearest first) already uses, at the rider's level or at the rider's step from the paragraph
    // before. Never creates a list. A note when no list could be found and `style` does not number it.
    std::optional<std::string> adopt_numbering(Element ppr, Element rider_numpr, Element rider_prev_numpr,
                                               std::span<const Element> candidates,
                                               const std::optional<std::string>& style);
    // The paragraph, then its sibling paragraphs nearest first: at most `before` before it and
    // `after` after it. Empty for an empty handle.
    static std::vector<Element> nearby_paragraphs(Element paragraph, int before = 8, int after = 3);

    // A whole new paragraph for a new rider paragraph with its insertions, fitted to the main
    // paragraph it will sit beside (`neighbour`, may be empty) and numbered after `rider_prev`, the
    // rider paragraph before it (may be empty). Its mark is inserted by the first insertion's author,
    // or by `mark_by` for an empty line the author added (no insertions). The caller inserts it.
    NewParagraph new_paragraph(const RiderPara& rider, std::span<Change* const> insertions, Element neighbour,
                               Element rider_prev, Element place = {},
                               const std::optional<AuthorDate>& mark_by = std::nullopt);

    // Records a new paragraph that nothing can follow (the last of its story, cell or note, or one
    // right before a table) as Word records Enter pressed at the end of `before` and then typing: the
    // inserted mark moves from `added` onto `before`, and where the two are formatted differently
    // `added` gets a w:pPrChange holding `before`'s properties, so that rejecting removes the new
    // paragraph whole and gives the joined paragraph its formatting back. Leaves both alone, and
    // returns false, when `before`'s own mark is already someone's change or ends a section.
    bool move_break_before(Element added, Element before);

    // Applies a run formatting change to the main runs as a tracked change that remembers each run's
    // own earlier formatting. The note is empty when there is nothing to say.
    std::string apply_run_format(std::span<const Element> runs, const Change& change);
    // Applies a paragraph formatting change (the style first) as a tracked change that remembers the
    // paragraph's own earlier properties.
    std::string apply_paragraph_format(Element paragraph, std::string_view author,
                                       const std::optional<std::string>& date, const FormatDelta& delta);

    // Paragraph splits and table rows (rows.cpp).

    // Splits the paragraph in place at the ascending positions `cuts` into one piece more than there
    // are cuts, the break after piece k being a paragraph mark inserted by `marks[k]` (one per cut).
    // Every piece gets a copy of the paragraph's properties; only the last keeps its mark and section
    // properties, so rejecting the inserted marks joins the pieces back into the paragraph as it was.
    // A child starting at a cut, such as a bookmark, begins the later piece. Returns the pieces in
    // order, the paragraph itself first; the caller adjusts their styles and numbering.
    std::vector<Element> split_paragraph(Element paragraph, std::span<const int> cuts,
                                         std::span<const AuthorDate> marks);

    // A copy of a table the rider inserted whole, arriving with its authors' own tracked insertions
    // (fresh ids, everyone else's revisions undone), its drafting notes cut out and listed as skipped,
    // its pictures and cross-references recorded, its text formatted like `model` (the main paragraph
    // it will follow; may be empty) and its numbered paragraphs joined to lists near the model. The
    // caller inserts it.
    Cloned clone_table(Element rider_table, Element model, Element place = {});
    // As for a table, for a row the rider inserted into an existing table; `model` is the main row it
    // will stand beside (may be empty), whose cells give the formatting and lists of its cells, each
    // to the cell at the same index.
    Cloned clone_row(Element rider_row, Element model, Element place = {});
    // Marks the row deleted and strikes out its text and paragraph marks. The note says when a link or
    // field in it could not be struck through; empty otherwise.
    std::string delete_row(Element row, std::string_view author, const std::optional<std::string>& date);

private:
    struct PatternFree {
        void operator()(pcre2_real_code_32* code) const noexcept;
    };
    using Pattern = std::unique_ptr<pcre2_real_code_32, PatternFree>;

    Element _place(Element place) const { return place ? place : maker_; }
    // Marks the paragraph mark of these paragraph properties inserted, in place of any earlier
    // insertion or deletion of it.
    void _set_mark(Element properties, std::string_view author, const std::optional<std::string>& date);
    // The first steps of every copy of a table or row: the copy made in `home`'s part, its pictures
    // and cross-references recorded, prepared with its numbering kept and its drafting notes cut out;
    // with the remarks on it in first-seen order.
    struct Copied {
        Detached copy;
        std::vector<std::string> notes;
    };
    Copied _copy_whole(Element rider, Element home);

    Element maker_;
    const StyleMap& styles_;
    IdSequence revision_ids_;
    std::set<std::string> selected_;
    bool main_formatting_;
    NoteFinder no_finder_;
    const NoteFinder* finder_;
    std::vector<SkippedNote> skipped_;
    NotesHooks* bridge_ = nullptr;
    MediaHooks* media_ = nullptr;
    std::vector<CrossRef> crossrefs_;
    Pattern noteref_;   // a field code that cross-refers to a note
    Pattern crossref_;  // a field code that cross-refers to a bookmark, and the bookmark's name
};

}  // namespace engine
