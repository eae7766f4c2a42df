// The records of single changes and their outcomes, of rider paragraphs and of rider rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/package/text.h"
#include "engine/package/xml.h"

namespace engine {

enum class Kind { ins, del, format, note, skipped, new_para, pformat, para_join, para_split, new_row, del_row, new_table, comment };
enum class Status { pending, applied, review, already, not_transferred, skipped };

// The vocabulary words: "new-para", "not-transferred", and so on.
std::string_view kind_word(Kind kind);
std::string_view status_word(Status status);

// One changed property of a formatting change: its name and the new property (a deep copy owned
// here), or an empty node when the change removed it.
struct PropertyChange {
    std::string ns;
    std::string local;
    Detached value;
};
using FormatDelta = std::vector<PropertyChange>;

// One tracked change of the rider, or one result that is not a text change, with its outcome.
// Elements are borrowed from the run's trees.
struct Change {
    Kind kind;
    std::string author;               // "Unknown" when the markup names none
    std::optional<std::string> date;  // exactly as Word wrote it
    int start = 0;                    // code points into the rider paragraph's base text
    int end = 0;                      // exclusive; equals start for an insertion
    std::u32string text;
    std::vector<Element> runs;        // for an insertion: the rider runs carrying it
    std::vector<std::string> extras;  // "footnote", "endnote", "picture", "cross-reference"
    int para = 0;                     // -1 for results tied to no rider paragraph
    int group = 0;                    // shared by the two halves of a replacement
    std::string where;
    std::string context;              // an excerpt of the rider paragraph's base text
    Status status = Status::pending;
    std::string reason;               // a full sentence, shown to the user unchanged
    std::string note;                 // short lower-case phrases joined with "; "
    int mstart = -1;                  // -1 until placed in the main paragraph's visible text
    int mend = -1;
    Element anchor;                   // where the change landed or should have landed
    Element ctx_run;                  // the base-text run whose formatting an insertion takes
    std::optional<FormatDelta> fmt;   // for a formatting change: what it changed
    std::string fmt_words;            // its description, kept when the delta goes with the run's trees
    std::vector<Element> field_children;
    bool check = false;               // applied, but its cross-reference could not be linked
    std::string signature;            // the delta serialised, to merge the format changes of adjacent runs

    Change(Kind kind, std::string author, std::optional<std::string> date)
        : kind(kind), author(std::move(author)), date(std::move(date)) {}
};

// A paragraph formatting change: who made it and the properties before and after.
struct ParagraphFormat {
    std::string author;
    std::optional<std::string> date;
    Element before;   // the w:pPr inside the w:pPrChange; empty when it has none
    Element current;  // the paragraph's w:pPr
};

struct RiderPara {
    int index;
    Element element;
    std::string where;
    std::u32string orig;  // the base text: the paragraph before the selected authors' changes
    std::vector<Change> changes;
    std::optional<AuthorDate> mark_ins;
    std::optional<AuthorDate> mark_del;
    bool skip = false;
    bool note_only = false;
    std::optional<ParagraphFormat> pfmt;

    RiderPara(int index, Element element, std::string where)
        : index(index), element(element), where(std::move(where)) {}

    // A paragraph that exists only because of insertions; whitespace is base text too.
    bool is_new() const {
        if (!orig.empty()) return false;
        for (const Change& change : changes)
            if (change.kind == Kind::ins || change.kind == Kind::new_para) return true;
        return false;
    }
};

enum class RowKind { ins, new_table, other_ins, del };

struct RiderRow {
    Element element;
    std::vector<int> paras;  // pool paragraphs inside the row, at any depth, in document order
    std::u32string orig;     // cells' base texts, normalised, joined with " | "
    std::optional<AuthorDate> ins;
    std::optional<AuthorDate> dele;
    std::optional<RowKind> kind;  // no value: handled paragraph by paragraph

    RiderRow(Element element, std::vector<int> paras, std::u32string orig)
        : element(element), paras(std::move(paras)), orig(std::move(orig)) {}
};

}  // namespace engine
