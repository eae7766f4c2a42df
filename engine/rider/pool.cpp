// Reading one pool of the rider: paragraphs with their base texts and changes, rows, split groups.
#include "engine/rider/pool.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/package/package.h"
#include "engine/package/tables.h"
#include "engine/package/vocabulary.h"
#include "engine/styles/formatting.h"

namespace engine {
namespace {

constexpr const char* FIELD_REASON =
    "Typing over part of a cross-reference or other field breaks it, so this wasn't transferred. Please make the "
    "change by hand (for a cross-reference, insert a new one with References > Cross-reference).";
constexpr const char* FOOTNOTE_REASON = "Deleting footnotes isn't transferred yet. Please delete it by hand.";
constexpr const char* DRAFTING_REASON = "Matches your list of drafting notes to leave out.";
constexpr const char* SPLIT_REASON = "Splitting an existing paragraph isn't transferred yet.";
constexpr const char* UNCLOSED_NOTE =
    " looks like a drafting note but has no closing bracket in this insertion, so it was kept";

std::string _quoted(std::u32string_view text, int n) { return "\"" + excerpt(text, n) + "\""; }

std::u32string_view _strip(std::u32string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool _blank(std::u32string_view text) {
    return std::all_of(text.begin(), text.end(), [](char32_t c) { return is_space(c); });
}

// A paragraph's context words for its changes and notes: empty when its base text is blank.
std::string _context(std::u32string_view orig) { return _blank(orig) ? std::string() : excerpt(orig); }

// A character that continues a word, as a regular expression's \w reads it: a letter or a number of
// any script, or the underscore.
bool _word_char(char32_t c) {
    if (c == U'_') return true;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
            return true;
        default:
            return false;
    }
}

// A field instruction that starts, after any whitespace, with the whole word REF or PAGEREF in any
// case: " REF _Ref123 \h" and "pageref x" are cross-references, "REFERENCE" and "NOTEREF x" are not.
bool _cross_reference(std::u32string_view code) {
    std::size_t at = 0;
    while (at < code.size() && is_space(code[at])) ++at;
    for (std::u32string_view word : {std::u32string_view(U"PAGEREF"), std::u32string_view(U"REF")}) {
        if (code.size() - at < word.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < word.size() && same; ++i) {
            const char32_t c = code[at + i];
            same = c == word[i] || c == word[i] - U'A' + U'a';
        }
        const std::size_t after = at + word.size();
        if (same && (after == code.size() || !_word_char(code[after]))) return true;
    }
    return false;
}

// What lies anywhere below a run, found in one pass: its field characters and the items that make an
// empty inserted run worth carrying.
struct RunContents {
    int begins = 0;          // w:fldChar of type "begin"
    int ends = 0;            // w:fldChar of type "end"
    bool note_ref = false;   // a footnote or endnote reference
    bool object = false;     // an element of NEVER_COPY
    bool field_tag = false;  // an element of FIELD_TAGS
    bool blocks = false;     // a paragraph or table, as in a text box
};

void _scan(Element element, RunContents& contents) {
    for (Element child = element.first_element(); child; child = child.next_element()) {
        if (child.is(w("rPr"))) continue;  // run properties hold nothing of this
        if (child.is(w("fldChar"))) {
            contents.field_tag = true;
            const std::optional<std::string> type = child.attribute(w("fldCharType"));
            if (type == "begin") ++contents.begins;
            if (type == "end") ++contents.ends;
        } else if (child.is(w("instrText"))) {
            contents.field_tag = true;
        } else if (child.is_any(NOTE_REFS)) {
            contents.note_ref = true;
        } else if (child.is_any(NEVER_COPY)) {
            contents.object = true;
        } else if (child.is(w("p")) || child.is(w("tbl"))) {
            contents.blocks = true;
        }
        _scan(child, contents);
    }
}

void _note_refs(Element run, std::vector<std::string>& extras) {
    for (Element reference : run.descendants_any(NOTE_REFS))
        extras.emplace_back(reference.is(w("footnoteReference")) ? "footnote" : "endnote");
}

bool _holds_object(Element run) { return !run.descendants_any(NEVER_COPY).empty(); }

// The extras one run adds to an insertion: its note references, a picture, a cross-reference.
void _add_extras(Change& insertion, Element run) {
    _note_refs(run, insertion.extras);
    if (_holds_object(run)) insertion.extras.emplace_back("picture");
    for (Element code : run.descendants(w("instrText"))) {
        if (!_cross_reference(to_utf32(code.content()))) continue;
        if (std::find(insertion.extras.begin(), insertion.extras.end(), "cross-reference") == insertion.extras.end())
            insertion.extras.emplace_back("cross-reference");
    }
}

// The signature of a formatting delta: each changed property's name and serialised markup, or only
// its name when the change removed it. Two format changes merge only when their signatures are equal.
std::string _signature(const FormatDelta& delta) {
    std::string signature;
    for (const PropertyChange& entry : delta) {
        signature += entry.ns;
        signature += '\x1f';
        signature += entry.local;
        signature += '\x1f';
        if (entry.value) {
            signature += '+';
            signature += entry.value.element().serialise();
        } else {
            signature += '-';
        }
        signature += '\x1e';
    }
    return signature;
}

// A note found while reading a paragraph, made into a result once the paragraph's base text is known.
struct PendingNote {
    Kind kind;  // `note` or `skipped`
    AuthorDate by;
    std::u32string text;
    std::string reason;
    Status status;
};

// Who opened a field that is still open: a selected author's deletion or insertion, or the base text.
enum class FieldOwner { deleted, inserted, base };

// Reads one paragraph: walks its content with the innermost insertion and deletion around each run,
// builds the base text and the selected authors' changes in it, then settles the paragraph mark, the
// paragraph formatting, drafting notes and replacement groups. One reader serves a whole pool.
class ParagraphReader {
public:
    ParagraphReader(RiderPool& pool, std::vector<Detached>& copies) : pool_(pool), copies_(copies) {}

    // Fills `para` (whose element and location are given) and returns its notes, in the order they arose.
    std::vector<PendingNote> read(RiderPara& para) {
        position_ = 0;
        orig_.clear();
        changes_.clear();
        notes_.clear();
        fields_.clear();
        last_base_ = Element();
        first_base_ = Element();
        blocks_ = false;

        _walk(para.element, nullptr, nullptr);
        para.orig = std::move(orig_);
        for (Change& change : changes_)
            if (change.kind == Kind::ins && !change.ctx_run) change.ctx_run = first_base_;
        para.changes = std::move(changes_);
        changes_.clear();
        _paragraph_mark(para);
        std::vector<PendingNote> drafting = _drafting_notes(para);
        _replacement_groups(para);
        const std::string context = para.changes.empty() ? std::string() : _context(para.orig);
        for (Change& change : para.changes) {
            change.para = para.index;
            change.where = para.where;
            change.context = context;
        }
        std::vector<PendingNote> notes = std::move(notes_);
        notes_.clear();
        for (PendingNote& note : drafting) notes.push_back(std::move(note));
        return notes;
    }

    // Whether the paragraph last read holds paragraphs or tables of its own (in a text box, say).
    bool holds_blocks() const { return blocks_; }

private:
    bool _selected(const AuthorDate* by) const { return by != nullptr && pool_.selected.contains(by->author); }
    bool _accepted(const AuthorDate* by) const { return by != nullptr && pool_.accepted.contains(by->author); }

    void _walk(Element node, const AuthorDate* ins, const AuthorDate* del) {
        for (Element child = node.first_element(); child; child = child.next_element()) {
            if (child.is(w("r"))) {
                _run(child, ins, del);
            } else if (child.is_any(SKIP_TAGS)) {
                continue;  // properties never hold text, nor paragraphs
            } else if (child.is_any(INS_TAGS)) {
                const AuthorDate by = author_date(child);
                _walk(child, &by, del);
            } else if (child.is_any(DEL_TAGS)) {
                const AuthorDate by = author_date(child);
                _walk(child, ins, &by);
            } else if (child.is(w("p")) || child.is(w("tbl"))) {
                blocks_ = true;  // a paragraph or table of its own, read on its own
            } else {
                // Hyperlinks, smart tags, content controls, custom XML, simple fields: their runs are text.
                _walk(child, ins, del);
            }
        }
    }

    void _run(Element run, const AuthorDate* ins, const AuthorDate* del) {
        // A formatting change by a selected author; its delta is worked out only if the run is base text.
        Element format_change;
        const Element properties = run.child(w("rPr"));
        if (const Element change = properties.child(w("rPrChange")))
            if (pool_.selected.contains(author_name(change))) format_change = change;
        std::u32string text = run_text(run);
        RunContents contents;
        _scan(run, contents);
        blocks_ = blocks_ || contents.blocks;

        // The main document already shows this text as deleted.
        if (_accepted(del) && (ins == nullptr || _accepted(ins))) return;
        // The main document already shows this text as inserted: it is base text.
        if (_accepted(ins)) ins = nullptr;
        const bool ins_selected = _selected(ins);
        const bool del_selected = _selected(del);

        const FieldOwner owner =
            del_selected ? FieldOwner::deleted : (ins_selected ? FieldOwner::inserted : FieldOwner::base);
        for (int i = 0; i < contents.begins; ++i) fields_.push_back(owner);
        const bool in_base_field = !fields_.empty() && fields_.back() == FieldOwner::base && contents.begins == 0;
        for (int i = 0; i < contents.ends && !fields_.empty(); ++i) fields_.pop_back();

        if (!text.empty() && in_base_field && (ins_selected || del_selected)) {
            _pend(Kind::note, del_selected ? *del : *ins,
                  U"changed part of a cross-reference or other field (" + to_utf32(_quoted(text, 30)) + U")",
                  FIELD_REASON, Status::review);
            if (ins == nullptr) {
                position_ += length_of(text);
                orig_ += text;
            }
            return;
        }

        if (text.empty()) {
            if (ins_selected && !del_selected) {
                if (contents.note_ref || contents.object || contents.field_tag) _insertion(*ins, text, run);
            } else if (del_selected && ins == nullptr && contents.note_ref) {
                // An endnote reference gets the same words.
                _pend(Kind::note, *del, U"deleted a footnote", FOOTNOTE_REASON, Status::not_transferred);
            }
            return;
        }

        if (ins == nullptr) {
            if (format_change && !del_selected) {
                FormatDelta delta = property_delta(format_change.child(w("rPr")), properties);
                if (!delta.empty()) _format(author_date(format_change), text, std::move(delta));
            }
            if (del_selected) _deletion(*del, text);
            orig_ += text;
            last_base_ = run;
            if (!first_base_) first_base_ = run;
            position_ += length_of(text);
            return;
        }

        if (ins_selected) {
            if (!del_selected) {
                _insertion(*ins, text, run);
            } else if (del->author != ins->author && pool_.main_authors.contains(ins->author) &&
                       _inserted_in_main(ins->author, text)) {
                _pend(Kind::note, *del, U"deleted " + to_utf32(_quoted(text, 50)),
                      "This deletes text " + ins->author +
                          " inserted, and that insertion is already in the main document. Please delete it there "
                          "by hand if it should go.",
                      Status::review);
            }
            // Otherwise selected authors inserted and deleted it: the text never reaches the main document.
            return;
        }

        if (del_selected)  // the text was inserted by an author who is neither selected nor accepted
            _pend(Kind::note, *del, U"deleted " + to_utf32(_quoted(text, 50)),
                  "This deletes text that " + ins->author + " inserted, and " + ins->author + " isn't selected.",
                  Status::not_transferred);
        // Otherwise another author inserted it and the main document does not have it.
    }

    // Whether the main document holds this text as the author's insertion. After a run over it that
    // carried both authors, the insertion the other author deleted never reached it.
    bool _inserted_in_main(const std::string& author, std::u32string_view text) const {
        if (!pool_.main_insertions) return true;
        const auto found = pool_.main_insertions->find(author);
        if (found == pool_.main_insertions->end()) return false;
        const std::u32string wanted = normalise(text);
        return std::any_of(found->second.begin(), found->second.end(),
                           [&](const std::u32string& inserted) { return inserted.find(wanted) != std::u32string::npos; });
    }

    void _pend(Kind kind, const AuthorDate& by, std::u32string text, std::string reason, Status status) {
        notes_.push_back({kind, by, std::move(text), std::move(reason), status});
    }

    void _insertion(const AuthorDate& by, std::u32string_view text, Element run) {
        if (!changes_.empty()) {
            Change& last = changes_.back();
            if (last.kind == Kind::ins && last.author == by.author && last.date == by.date && last.start == position_) {
                last.text += text;
                last.runs.push_back(run);
                _add_extras(last, run);
                return;
            }
        }
        Change& change = changes_.emplace_back(Kind::ins, by.author, by.date);
        change.start = change.end = position_;
        change.text = text;
        change.runs.push_back(run);
        change.ctx_run = last_base_;
        _add_extras(change, run);
    }

    void _deletion(const AuthorDate& by, std::u32string_view text) {
        if (!changes_.empty()) {
            Change& last = changes_.back();
            if (last.kind == Kind::del && last.author == by.author && last.date == by.date && last.end == position_) {
                last.end += length_of(text);
                last.text += text;
                return;
            }
        }
        Change& change = changes_.emplace_back(Kind::del, by.author, by.date);
        change.start = position_;
        change.end = position_ + length_of(text);
        change.text = text;
    }

    void _format(const AuthorDate& by, std::u32string_view text, FormatDelta delta) {
        std::string signature = _signature(delta);
        if (!changes_.empty()) {
            Change& last = changes_.back();
            if (last.kind == Kind::format && last.author == by.author && last.date == by.date &&
                last.end == position_ && last.signature == signature) {
                last.end += length_of(text);
                last.text += text;
                return;
            }
        }
        Change& change = changes_.emplace_back(Kind::format, by.author, by.date);
        change.start = position_;
        change.end = position_ + length_of(text);
        change.text = text;
        change.fmt = std::move(delta);
        change.signature = std::move(signature);
    }

    // The paragraph mark's own insertion or deletion and the paragraph formatting change, by selected
    // authors only; of several marks the last wins.
    void _paragraph_mark(RiderPara& para) const {
        const Element properties = para.element.child(w("pPr"));
        if (!properties) return;
        for (Element mark = properties.child(w("rPr")).first_element(); mark; mark = mark.next_element()) {
            if (!mark.is_any(INS_TAGS) && !mark.is_any(DEL_TAGS)) continue;
            AuthorDate by = author_date(mark);
            if (!pool_.selected.contains(by.author)) continue;
            (mark.is_any(INS_TAGS) ? para.mark_ins : para.mark_del) = std::move(by);
        }
        if (const Element change = properties.child(w("pPrChange"))) {
            AuthorDate by = author_date(change);
            if (pool_.selected.contains(by.author))
                para.pfmt =
                    ParagraphFormat{std::move(by.author), std::move(by.date), change.child(w("pPr")), properties};
        }
    }

    // Cuts the drafting notes out of every insertion, which keeps its formatting in rebuilt runs that
    // the pool owns; an insertion left with nothing to carry is dropped. Returns the notes cut.
    std::vector<PendingNote> _drafting_notes(RiderPara& para) {
        std::vector<PendingNote> drafting;
        if (!pool_.finder.active()) return drafting;
        const bool was_new = para.is_new();
        for (auto it = para.changes.begin(); it != para.changes.end();) {
            Change& insertion = *it;
            if (insertion.kind != Kind::ins) {
                ++it;
                continue;
            }
            const FoundNotes found = pool_.finder.spans(insertion.text);
            const AuthorDate by{insertion.author, insertion.date};
            const std::u32string_view text = insertion.text;
            for (const Span& span : found.spans)
                drafting.push_back(
                    {Kind::skipped, by,
                     std::u32string(_strip(text.substr(static_cast<std::size_t>(span.start),
                                                       static_cast<std::size_t>(span.end - span.start)))),
                     DRAFTING_REASON, Status::skipped});
            if (!found.unclosed.empty()) insertion.note = _quoted(found.unclosed.front(), 30) + UNCLOSED_NOTE;
            if (found.spans.empty()) {
                ++it;
                continue;
            }

            std::vector<Element> runs;
            for (RunReplacement& replacement : cut_runs(insertion.runs, found.spans)) {
                if (replacement.same) {
                    runs.push_back(replacement.run);
                    continue;
                }
                for (Detached& piece : replacement.pieces) {
                    runs.push_back(piece.element());
                    copies_.push_back(std::move(piece));
                }
            }
            insertion.runs = std::move(runs);

            std::u32string kept;
            std::size_t next = 0;
            for (int i = 0; i < length_of(text); ++i) {
                while (next < found.spans.size() && found.spans[next].end <= i) ++next;
                if (next < found.spans.size() && found.spans[next].start <= i) continue;
                kept.push_back(text[static_cast<std::size_t>(i)]);
            }
            insertion.text = std::move(kept);

            // Cross-references are not counted again: a field cut in two is no longer one.
            insertion.extras.clear();
            for (Element run : insertion.runs) _note_refs(run, insertion.extras);
            for (Element run : insertion.runs)
                if (_holds_object(run)) insertion.extras.emplace_back("picture");
            if (_blank(insertion.text) && insertion.extras.empty()) {
                it = para.changes.erase(it);
                continue;
            }
            ++it;
        }
        para.note_only = was_new && !para.is_new();
        return drafting;
    }

    // A deletion and the insertion at its end, or an insertion and the deletion at its start, by the
    // same author (whatever the dates), replace text together and share a group; chains form.
    void _replacement_groups(RiderPara& para) const {
        const Change* previous = nullptr;
        for (Change& change : para.changes) {
            const bool joins =
                previous != nullptr && previous->author == change.author &&
                ((previous->kind == Kind::del && change.kind == Kind::ins && change.start == previous->end) ||
                 (previous->kind == Kind::ins && change.kind == Kind::del && change.start == previous->start));
            change.group = joins ? previous->group : pool_.groups.next();
            previous = &change;
        }
    }

    RiderPool& pool_;
    std::vector<Detached>& copies_;

    // The state of one paragraph's walk.
    int position_ = 0;  // length of the base text so far
    std::u32string orig_;
    std::vector<Change> changes_;
    std::vector<PendingNote> notes_;
    std::vector<FieldOwner> fields_;
    Element last_base_;
    Element first_base_;
    bool blocks_ = false;  // a paragraph or table met inside the paragraph
};

// The location words of a paragraph: its pool's label, or the table wording inside a table cell.
std::string _where(const std::string& label, Element paragraph) {
    if (!paragraph.ancestor(w("tc"))) return label;
    return label == "Main text" ? "Table" : label + " table";
}

// Whatever a plain text run may hold besides its properties.
constexpr QName PLAIN_RUN_ITEMS[] = {w("t"),   w("tab"),           w("br"),         w("cr"),
                                     w("noBreakHyphen"), w("softHyphen"), w("lastRenderedPageBreak")};

// Whether anything below the element records a tracked change of anyone's.
bool _records_revision(Element element) {
    for (Element child = element.first_element(); child; child = child.next_element())
        if (child.is_any(REVISION_TAGS) || _records_revision(child)) return true;
    return false;
}

// A paragraph of paragraph properties, proofing marks and runs of text only, none of them recording
// a change.
bool _plain_text_paragraph(Element paragraph) {
    for (Element child = paragraph.first_element(); child; child = child.next_element()) {
        if (child.is(w("pPr"))) {
            if (_records_revision(child)) return false;
        } else if (child.is(w("r"))) {
            for (Element item = child.first_element(); item; item = item.next_element()) {
                if (item.is(w("rPr"))) {
                    if (_records_revision(item)) return false;
                } else if (!item.is_any(PLAIN_RUN_ITEMS)) {
                    return false;
                }
            }
        } else if (!child.is(w("proofErr"))) {
            return false;
        }
    }
    return true;
}

void _drop_attributes(Element element) {
    for (const Attribute& attribute : element.attributes()) element.remove_attribute(attribute.name);
}

// Leaves a plain text paragraph with its properties and one run holding the same text: the proofing
// marks go, neighbouring runs become one, and so do the neighbouring w:t inside it.
void _merge_runs(Element paragraph) {
    // Nor are its editing-session ids, the formatting of its mark and its proofing marks ever read.
    _drop_attributes(paragraph);
    if (Element mark = paragraph.child(w("pPr")).child(w("rPr"))) mark.remove();
    for (Element child = paragraph.first_element(); child;) {
        Element next = child.next_element();
        if (child.is(w("proofErr"))) child.remove();
        child = next;
    }
    Element kept;  // the run the next neighbouring run joins
    for (Element child = paragraph.first_child(); child;) {
        Element next = child.next_sibling();
        if (child.is(w("r"))) {
            if (Element properties = child.child(w("rPr"))) properties.remove();
            if (kept && kept.next_sibling() == child) {
                while (Element item = child.first_child()) kept.append(item.remove());
                child.remove();
            } else {
                kept = child;
                _drop_attributes(kept);
            }
        } else {
            kept = Element();
        }
        child = next;
    }
    for (Element run = paragraph.first_element(); run; run = run.next_element()) {
        if (!run.is(w("r"))) continue;
        for (Element item = run.first_child(); item;) {
            Element next = item.next_sibling();
            if (item.is(w("t")) && next.is(w("t"))) {
                item.set_content(item.content() + next.content());
                next.remove();
                continue;  // the same w:t may take the one after too
            }
            // The text keeps its spaces as it is read; only a writer needs to be told.
            if (item.is(w("t"))) _drop_attributes(item);
            item = next;
        }
    }
}

void _shed_paragraphs_in(Element element) {
    for (Element paragraph : element.descendants(w("p")))
        if (_plain_text_paragraph(paragraph)) _merge_runs(paragraph);
}

// Sheds what can go from one block of a body: a plain text paragraph, or the plain text paragraphs
// of a table's rows that no change touches, unless the table's own properties changed. Rows are
// copied only when inserted, deleted or changed, and otherwise only their text is read; a table no
// change touches at all is never copied.
void _shed_block(Element block) {
    if (block.is(w("p"))) {
        if (_plain_text_paragraph(block)) _merge_runs(block);
        return;
    }
    if (!block.is(w("tbl"))) return;
    std::vector<Element> untouched;
    for (Element child = block.first_element(); child; child = child.next_element()) {
        const bool touched = _records_revision(child);
        if (touched && !child.is(w("tr"))) return;
        if (!touched) untouched.push_back(child);
    }
    for (Element child : untouched) _shed_paragraphs_in(child);
}

}  // namespace

void shed_unread_markup(std::span<const Element> bodies) {
    for (Element body : bodies)
        for (Element block = body.first_element(); block; block = block.next_element()) _shed_block(block);
}

void shed_unread_markup(const std::string& part, Element finished) {
    if (!finished.is(w("p")) && !finished.is(w("tbl"))) return;
    const Element body = finished.parent();
    if (!body.is(w("body"))) return;
    // The body that containers() gives for the part: the first w:body directly under its root.
    const Element root = body.parent();
    if (!root || root.parent() || root.child(w("body")) != body) return;
    const std::optional<StoryPart> story = story_part(part);
    if (story && story->pool == "body") _shed_block(finished);
}

const NoteFinder& inactive_finder() {
    static const NoteFinder finder({});
    return finder;
}

RiderPool::RiderPool(std::string label, std::span<const Element> containers, std::set<std::string> selected,
                     GroupCounter& groups, std::set<NoteKey> skip_notes, const NoteFinder& finder,
                     std::set<std::string> accepted, std::set<std::string> main_authors,
                     std::optional<std::map<std::string, std::vector<std::u32string>>> main_insertions)
    : label(std::move(label)),
      selected(std::move(selected)),
      accepted(std::move(accepted)),
      main_authors(std::move(main_authors)),
      main_insertions(std::move(main_insertions)),
      finder(finder),
      groups(groups) {
    // One pass over each container finds the paragraphs and the tables in document order (a paragraph
    // before the paragraphs of a text box inside it, a table before its rows' paragraphs). Reading a
    // paragraph walks its content once; only a paragraph that turned out to hold paragraphs or tables of
    // its own is searched again for them.
    ParagraphReader reader(*this, copies_);
    std::vector<Element> tables;
    // Walked with a stack of its own, one entry a level (the next child to visit there), so that a
    // deeply nested part costs no call stack.
    std::vector<Element> next;
    for (Element container : containers) {
        next.assign(1, container.first_element());
        while (!next.empty()) {
            const Element child = next.back();
            if (!child) {
                next.pop_back();
                continue;
            }
            next.back() = child.next_element();
            if (child.is(w("p"))) {
                const int index = static_cast<int>(paras.size());
                RiderPara& para = paras.emplace_back(index, child, _where(this->label, child));
                for (PendingNote& note : reader.read(para))
                    notes.push_back(
                        _note(note.kind, note.by, std::move(note.text), std::move(note.reason), note.status, index));
                index_of.emplace(child, index);
                if (reader.holds_blocks()) next.push_back(child.first_element());
            } else if (!is_properties(child)) {
                if (child.is(w("tbl"))) tables.push_back(child);
                next.push_back(child.first_element());
            }
        }
    }

    for (RiderPara& para : paras) {
        // Inside inserted content, such as a text box in an inserted drawing: it comes with its insertion.
        if (para.element.has_ancestor_in(INS_TAGS)) {
            para.skip = true;
            para.changes.clear();
            continue;
        }
        if (skip_notes.empty()) continue;
        for (Element up = para.element.parent(); up; up = up.parent()) {
            if (!up.is(w("footnote")) && !up.is(w("endnote"))) continue;
            if (skip_notes.contains(NoteKey{std::string(up.local_name()), up.attribute_or(w("id"), "")}))
                para.skip = true;  // its changes stay, unused: the note is copied whole
            break;
        }
    }

    _read_rows(tables);
    _find_split_groups();
    _note_paragraph_breaks();

    // Drafting notes inside rows, tables and notes copied whole are reported when those are copied.
    std::erase_if(notes, [&](const Change& note) {
        return note.kind == Kind::skipped && note.para >= 0 && note.para < static_cast<int>(paras.size()) &&
               paras[static_cast<std::size_t>(note.para)].skip;
    });
}

Change RiderPool::_note(Kind kind, const AuthorDate& by, std::u32string text, std::string reason, Status status,
                        int para) const {
    const RiderPara& paragraph = paras[static_cast<std::size_t>(para)];
    Change note(kind, by.author, by.date);
    note.text = std::move(text);
    note.para = para;
    note.where = paragraph.where;
    note.context = _context(paragraph.orig);
    note.status = status;
    note.reason = std::move(reason);
    return note;
}

void RiderPool::_read_rows(std::span<const Element> tables) {
    // Paragraph index to the row with a kind that takes it whole.
    std::unordered_map<int, const RiderRow*> claimed;
    for (Element table : tables) {
        std::vector<RiderRow*> table_rows;
        for (Element tr : rows_of(table)) {
            // One pass over the row's paragraphs gives its list and, cell by cell, its text; a paragraph
            // outside the row's own cells (in a cell wrapped in a content control) counts for the list only.
            const std::vector<Element> row_cells = cells(tr);
            std::vector<std::u32string> cell_texts(row_cells.size());
            std::vector<char> cell_started(row_cells.size(), 0);
            std::size_t cell = 0;
            std::vector<int> inside;
            for (Element paragraph : tr.descendants(w("p"))) {
                const auto found = index_of.find(paragraph);
                if (found == index_of.end()) continue;
                inside.push_back(found->second);
                Element top = paragraph;
                while (top.parent() && !(top.parent() == tr)) top = top.parent();
                const auto own = std::find(row_cells.begin() + static_cast<std::ptrdiff_t>(cell), row_cells.end(), top);
                if (own == row_cells.end()) continue;
                cell = static_cast<std::size_t>(own - row_cells.begin());
                if (cell_started[cell] != 0) cell_texts[cell].push_back(U' ');
                cell_texts[cell] += paras[static_cast<std::size_t>(found->second)].orig;
                cell_started[cell] = 1;
            }
            std::u32string orig;
            for (std::size_t i = 0; i < cell_texts.size(); ++i) {
                if (i > 0) orig += U" | ";
                orig += normalise(cell_texts[i]);
            }
            RiderRow& row = rows.emplace_back(tr, std::move(inside), std::move(orig));
            for (Element mark = tr.child(w("trPr")).first_element(); mark; mark = mark.next_element()) {
                if (mark.is(w("ins"))) row.ins = author_date(mark);
                if (mark.is(w("del"))) row.dele = author_date(mark);
            }
            row_of.emplace(tr, &row);
            table_rows.push_back(&row);
        }

        const bool whole_new =
            !table_rows.empty() && std::all_of(table_rows.begin(), table_rows.end(), [&](const RiderRow* row) {
                return row->ins && selected.contains(row->ins->author);
            });
        for (RiderRow* row : table_rows) {
            // An insertion decides before any deletion of the same row.
            std::optional<RowKind> kind;
            if (row->ins) {
                if (accepted.contains(row->ins->author))
                    kind = std::nullopt;  // the main document shows the row: read it as text
                else if (selected.contains(row->ins->author))
                    kind = whole_new ? RowKind::new_table : RowKind::ins;
                else
                    kind = RowKind::other_ins;
            } else if (row->dele && selected.contains(row->dele->author)) {
                kind = RowKind::del;
            }
            if (!kind) continue;
            // The rows of a table nested in a row that travels whole travel with it.
            if (std::any_of(row->paras.begin(), row->paras.end(), [&](int p) { return claimed.contains(p); })) continue;
            row->kind = kind;
            for (int p : row->paras) {
                claimed.emplace(p, row);
                paras[static_cast<std::size_t>(p)].skip = true;
            }
            if (row->paras.empty()) continue;
            first_of_row.emplace(row->paras.front(), row);
            if (*kind == RowKind::other_ins && std::any_of(row->paras.begin(), row->paras.end(), [&](int p) {
                    return !paras[static_cast<std::size_t>(p)].changes.empty();
                }))
                notes.push_back(_note(Kind::note, *row->ins, U"edited a table row",
                                      "The row was added by " + row->ins->author + ", who isn't selected.",
                                      Status::not_transferred, row->paras.front()));
        }
        if (whole_new) new_tables.emplace(table, *table_rows.front()->ins);
    }
}

namespace {

// The nearest following sibling that is a paragraph or a table; bookmarks and the like are passed over.
Element _next_block(Element element) {
    for (Element sibling = element.next_element(); sibling; sibling = sibling.next_element())
        if (sibling.is(w("p")) || sibling.is(w("tbl"))) return sibling;
    return {};
}

}  // namespace

void RiderPool::_find_split_groups() {
    for (int i = 0; i < static_cast<int>(paras.size()); ++i) {
        const RiderPara& start = paras[static_cast<std::size_t>(i)];
        if (group_of.contains(i) || !start.mark_ins || start.skip) continue;
        std::vector<int> members{i};
        std::vector<GroupTable> tables;
        while (paras[static_cast<std::size_t>(members.back())].mark_ins) {
            Element block = _next_block(paras[static_cast<std::size_t>(members.back())].element);
            while (block.is(w("tbl")) && new_tables.contains(block)) {
                tables.push_back({static_cast<int>(members.size()) - 1, block});
                block = _next_block(block);
            }
            if (!block.is(w("p"))) break;
            const auto found = index_of.find(block);
            if (found == index_of.end()) break;
            const RiderPara& next = paras[static_cast<std::size_t>(found->second)];
            if (next.skip || group_of.contains(next.index)) break;
            members.push_back(next.index);
        }

        // A chain that ends on a paragraph keeping its own mark, with text (or a table) after the first
        // piece, no deleted mark, and every inserted mark by one author.
        const auto para_at = [&](int index) -> const RiderPara& { return paras[static_cast<std::size_t>(index)]; };
        if (members.size() < 2 || para_at(members.back()).mark_ins) continue;
        if (tables.empty() &&
            std::none_of(members.begin() + 1, members.end(), [&](int m) { return !_blank(para_at(m).orig); }))
            continue;
        if (std::any_of(members.begin(), members.end(), [&](int m) { return para_at(m).mark_del.has_value(); }))
            continue;
        const std::string& author = para_at(members.front()).mark_ins->author;
        if (std::any_of(members.begin(), members.end() - 1,
                        [&](int m) { return para_at(m).mark_ins->author != author; }))
            continue;

        const std::vector<int>& group = split_groups_.emplace_back(std::move(members));
        for (int member : group) group_of.emplace(member, &group);
        group_tables.emplace(group.front(), std::move(tables));
    }
}

void RiderPool::_note_paragraph_breaks() {
    const int count = static_cast<int>(paras.size());
    for (int i = 0; i < count; ++i) {
        const RiderPara& para = paras[static_cast<std::size_t>(i)];
        if (group_of.contains(i) || !para.mark_ins || para.is_new() || para.skip) continue;
        // Empty paragraphs the author added after it are passed over.
        int next = i + 1;
        while (next < count) {
            const RiderPara& added = paras[static_cast<std::size_t>(next)];
            if (!added.mark_ins || !added.changes.empty() || !_blank(added.orig) || group_of.contains(next)) break;
            ++next;
        }
        // The inserted mark only opens the new paragraphs that follow, or the empty lines the author
        // added after it, the last of which keeps the paragraph's own mark.
        if (next < count) {
            const RiderPara& reached = paras[static_cast<std::size_t>(next)];
            if (reached.is_new() || reached.note_only) continue;
            if (reached.changes.empty() && _blank(reached.orig) && !reached.mark_del && !reached.skip &&
                !group_of.contains(next))
                continue;
        }
        notes.push_back(
            _note(Kind::note, *para.mark_ins, U"split a paragraph in two", SPLIT_REASON, Status::not_transferred, i));
    }
}

}  // namespace engine
