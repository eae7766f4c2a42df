// One pool of the rider read into paragraphs, rows and split groups, with the selected authors' tracked
// changes positioned in each paragraph's base text.
#pragma once

#include <compare>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/package/records.h"
#include "engine/package/text.h"
#include "engine/package/xml.h"
#include "engine/rider/notes.h"

namespace engine {

// Hands out the replacement-group numbers 1, 2, 3, ... One counter serves every pool of a run, so no
// two groups of a run share a number.
class GroupCounter {
public:
    int next() { return next_++; }

private:
    int next_ = 1;
};

// A footnote or endnote of the rider that is handled elsewhere (its reference was inserted or deleted,
// so the note travels whole): the local name of its element, "footnote" or "endnote", and its w:id.
struct NoteKey {
    std::string kind;
    std::string id;
    friend auto operator<=>(const NoteKey&, const NoteKey&) = default;
};

// A whole new table lying between two members of a split group: it follows the member at position
// `after` within the group.
struct GroupTable {
    int after = 0;
    Element table;
};

// Frees what no stage of a run ever reads from the rider, in the paragraphs of `bodies` (w:body
// elements) that hold nothing but plain text runs and no tracked change or formatting change of
// anyone's, not even in their own properties, directly in the body or in a table that no tracked
// change touches: their run properties, their mark's formatting and the attributes of the paragraph
// and its runs (editing-session ids) go, and their neighbouring runs become one run of the same text.
// Such a paragraph is only ever read for its text and its paragraph properties, which stay, and is
// never copied, so the text views of the rider and everything a run decides from them stay as they
// were. Called right after the rider is read, so that its trees take far less room for the rest of
// the run.
void shed_unread_markup(std::span<const Element> bodies);
// The same while the rider is read (load_parts' hook): `finished` is an element of the story part
// `part` whose end tag has just been read. A paragraph or table directly in the w:body of a main text
// part is shed there and then, so that what goes never takes room beside the rest of the tree.
void shed_unread_markup(const std::string& part, Element finished);

// The finder of a run without drafting-note labels: it finds nothing.
const NoteFinder& inactive_finder();

// Reads one pool of the rider (all of the main text, or all headers, footers, footnotes or endnotes)
// completely when it is built, and is only read afterwards (the transfer writes the outcomes into the
// Change records it holds).
//
// Every paragraph at any depth of the containers becomes a RiderPara. Its base text `orig` is the text
// the main document shows today: the text of authors who have tracked changes in the main document
// (`accepted`) reads as the main document displays it, text only other rider authors inserted is left
// out and text they deleted stays in. The selected authors' insertions, deletions and run formatting
// changes are positioned in that text. What cannot be carried over becomes a `note` result, and drafting
// notes cut out of insertions become `skipped` results, both in `notes`. Rows, whole new tables and
// paragraphs split with Enter are found afterwards.
//
// Borrows the rider's trees, the finder and the run's group counter, which must all outlive it: every
// Element here, in the Change records too, points into those trees. The pool owns the runs it rebuilds
// when it cuts drafting notes out of an insertion (`Change::runs` then holds them instead of the
// rider's own runs). They stay nodes of the rider's own document, outside its tree, so that they read
// like the rider's markup and their relationship ids still belong to the rider's part; like the
// property copies in `Change::fmt`, they are freed with their owner, which must therefore go before the
// rider's documents do (a run declares its parts maps before its pools). A Change moved out of the
// pool keeps handles on those runs that are valid only while the pool lives. Moving the pool itself
// keeps every handle and pointer valid.
class RiderPool {
public:
    RiderPool(std::string label, std::span<const Element> containers, std::set<std::string> selected,
              GroupCounter& groups, std::set<NoteKey> skip_notes = {}, const NoteFinder& finder = inactive_finder(),
              std::set<std::string> accepted = {}, std::set<std::string> main_authors = {},
              std::optional<std::map<std::string, std::vector<std::u32string>>> main_insertions = std::nullopt);
    RiderPool(const RiderPool&) = delete;
    RiderPool& operator=(const RiderPool&) = delete;
    RiderPool(RiderPool&&) = default;
    RiderPool& operator=(RiderPool&&) = delete;
    ~RiderPool() = default;

    std::string label;                   // "Main text", "Header", ...
    std::set<std::string> selected;      // whose changes travel
    std::set<std::string> accepted;      // main-document authors who are not selected
    std::set<std::string> main_authors;  // every author of tracked changes in the main document
    // The normalised texts of the main document's tracked insertions, by author; when not given,
    // every insertion of a main-document author counts as there.
    std::optional<std::map<std::string, std::vector<std::u32string>>> main_insertions;
    const NoteFinder& finder;
    GroupCounter& groups;

    std::vector<RiderPara> paras;               // `index` equals the position
    std::unordered_map<Element, int> index_of;  // rider w:p to its position in `paras`
    std::vector<Change> notes;                  // `note` and `skipped` results, in the order they arose

    std::deque<RiderRow> rows;                           // tables in document order, outer before nested
    std::unordered_map<Element, RiderRow*> row_of;       // rider w:tr to its row
    std::map<int, RiderRow*> first_of_row;               // first paragraph of a row with a kind
    std::unordered_map<Element, AuthorDate> new_tables;  // w:tbl all of whose rows selected authors inserted

    // Paragraph index to the member indices of its split group: the same list for every member.
    std::map<int, const std::vector<int>*> group_of;
    // A split group's first index to the whole new tables between its members.
    std::map<int, std::vector<GroupTable>> group_tables;

private:
    void _read_rows(std::span<const Element> tables);
    void _find_split_groups();
    void _note_paragraph_breaks();
    Change _note(Kind kind, const AuthorDate& by, std::u32string text, std::string reason, Status status,
                 int para) const;

    std::deque<std::vector<int>> split_groups_;  // the lists `group_of` points to
    std::vector<Detached> copies_;               // runs rebuilt without drafting notes
};

}  // namespace engine
