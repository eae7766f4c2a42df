// One pool's transfer.
#include "engine/transfer/transfer.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "engine/package/tables.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"
#include "engine/styles/formatting.h"
#include "engine/transfer/transfer_internal.h"

namespace engine {
namespace {

using transfer_internal::blank;
using transfer_internal::is_pending;
using transfer_internal::past_blanks;
using transfer_internal::to_review;

// Blank once every tracked change in it is rejected: nothing but whitespace would remain.
bool blank_main_paragraph(Element element) { return element.is(w("p")) && blank(_reject_text(element)); }

std::u32string runs_text(Element element) {
    std::u32string text;
    if (element.is(w("r"))) return run_text(element);
    for (Element run : element.descendants(w("r"))) {
        // The runs of a text box inside a picture belong to the picture, which reads as one character.
        bool nested = false;
        for (Element above = run.parent(); above && above != element && !nested; above = above.parent())
            nested = above.is(w("r"));
        if (!nested) text += run_text(run);
    }
    return text;
}

Element nearest_paragraph(Element element) {
    if (!element) return {};
    if (element.is(w("p"))) return element;
    const std::vector<Element> inside = element.descendants(w("p"));
    return inside.empty() ? Element() : inside.front();
}

// The revision marks of a paragraph's text (not of its mark or of a row), in document order.
std::vector<Element> text_marks(Element target) {
    static constexpr QName MARKS[] = {w("ins"), w("moveTo"), w("del"), w("moveFrom")};
    std::vector<Element> out;
    for (Element mark : target.descendants_any(MARKS))
        if (!mark.parent().is_any(PROPERTY_PARENTS)) out.push_back(mark);
    return out;
}

// The deletion of the paragraph's mark, when the main document has that mark: a mark the selected
// authors inserted and deleted again never reached it, so there is nothing to join.
std::optional<AuthorDate> join_to_carry(const RiderPara& paragraph) {
    return paragraph.mark_ins ? std::nullopt : paragraph.mark_del;
}

// The element after a mark, past what holds no text (bookmarks, comment ranges): the next mark of a
// chain when it is one.
Element after_mark(Element mark) {
    static constexpr QName MARKS[] = {w("ins"), w("moveTo"), w("del"), w("moveFrom")};
    Element next = mark.next_element();
    while (next && !next.is_any(MARKS) && runs_text(next).empty()) next = next.next_element();
    return next;
}

const char* mark_kind(Element mark) { return mark.is_any(INS_TAGS) ? "ins" : "del"; }

// The paragraph that rejecting would join this one to, were its mark on it: the one before it, past
// tables inserted whole.
Element _paragraph_before(Element paragraph) {
    for (Element before = paragraph.previous_element(); before; before = before.previous_element()) {
        if (before.is(w("p"))) return before;
        if (before.is(w("tbl")) && !rejected_away(before)) return {};
        if (before.is(w("sdt"))) return {};
    }
    return {};
}

}  // namespace

Transfer::Transfer(RiderPool& rider, MainPool& main, Editor& editor) : rider(rider), main(main), editor(editor) {
    for (Change& note : rider.notes)
        if (note.para >= 0) notes_by_para[note.para].push_back(&note);
    _find_added_lines();
}

void Transfer::_find_added_lines() {
    // An inserted mark opens the paragraph after it. Following the chain of paragraphs so opened, each
    // empty one without changes whose own mark is inserted is a line the author added; so is the last
    // one, which keeps the original mark, when the chain starts at a paragraph with text (Enter
    // pressed at its end: rejecting joins them all back into it). Chains with text after their
    // start are split paragraphs, handled elsewhere. A mark inserted and deleted again joins the
    // paragraph after it to the one it ends once accepted: when that one is carried (it has text or
    // is new) it stands for both, and the chain stops; a blank one is carried by nothing, and the
    // paragraph after it stands for the line.
    auto empty_line = [&](const RiderPara& para) {
        if (para.skip || para.mark_del || para.is_new() || !blank(para.orig) || rider.group_of.contains(para.index))
            return false;
        return std::none_of(para.changes.begin(), para.changes.end(), [](const Change& change) {
            return change.kind == Kind::ins || change.kind == Kind::del || change.kind == Kind::format;
        });
    };
    for (const RiderPara& head : rider.paras) {
        if (!head.mark_ins || head.skip || rider.group_of.contains(head.index) || added_lines_.contains(head.index))
            continue;
        const bool from_text = !blank(head.orig);
        const RiderPara* previous = &head;
        while (previous->mark_ins && (!previous->mark_del || (blank(previous->orig) && !previous->is_new()))) {
            Element block = previous->element.next_element();
            while (block && !block.is(w("p")) && !block.is(w("tbl"))) block = block.next_element();
            const auto found = rider.index_of.find(block);
            if (!block.is(w("p")) || found == rider.index_of.end()) break;
            const RiderPara& next = rider.paras[static_cast<std::size_t>(found->second)];
            if (!next.is_new() && !empty_line(next)) break;
            if (empty_line(next) && (next.mark_ins || from_text)) added_lines_.emplace(next.index, *head.mark_ins);
            previous = &next;
        }
    }
}

// ---- The walk --------------------------------------------------------------------------------------

void Transfer::run(const std::function<void(std::size_t, std::size_t)>& paragraph_done) {
    std::size_t done = 0;
    for (RiderPara& paragraph : rider.paras) {
        if (paragraph_done) paragraph_done(done++, rider.paras.size());
        const int index = paragraph.index;
        if (paragraph.skip) {
            if (const auto row = rider.first_of_row.find(index); row != rider.first_of_row.end()) _row(*row->second);
            if (const auto notes = notes_by_para.find(index); notes != notes_by_para.end())
                for (Change* note : notes->second)
                    if (!note->anchor) note->anchor = last_main;
            continue;
        }
        if (const auto group = rider.group_of.find(index); group != rider.group_of.end()) {
            if (group->second->front() == index) _split_group(*group->second);
            continue;
        }
        bool has_changes = false;
        for (const Change& change : paragraph.changes)
            if (change.kind == Kind::ins || change.kind == Kind::del || change.kind == Kind::format) has_changes = true;
        if (const auto added = added_lines_.find(index); added != added_lines_.end())
            _added_line(paragraph, added->second);
        else if (paragraph.is_new())
            _new_paragraph(paragraph);
        else if (has_changes || join_to_carry(paragraph) || paragraph.pfmt)
            _edit_paragraph(paragraph);

        if (const auto notes = notes_by_para.find(index); notes != notes_by_para.end()) {
            std::optional<Element> found;
            if (!blank(paragraph.orig)) found = match_para(index);
            for (Change* note : notes->second) note->anchor = found ? *found : last_main;
        }
        for (Change& change : paragraph.changes) {
            if (change.status == Status::review && !change.anchor) change.anchor = last_main;
            results.push_back(&change);
        }
    }
    for (Change& note : rider.notes)
        if (!note.anchor) note.anchor = last_main;
    for (Change* result : results)
        if (result->status == Status::review && !result->anchor) result->anchor = last_main;
    for (Change& note : rider.notes) results.push_back(&note);
}

void Transfer::_seen(Element element) {
    if (Element paragraph = nearest_paragraph(element)) last_main = paragraph;
}

void Transfer::_fail(std::span<Change* const> changes, const std::string& reason) {
    for (Change* change : changes)
        if (is_pending(change)) to_review(*change, reason);
}

void Transfer::_spread_group_failures(std::span<Change* const> changes) {
    std::set<int> failed;
    for (const Change* change : changes)
        if (change->status == Status::review) failed.insert(change->group);
    for (Change* change : changes)
        if (is_pending(change) && failed.count(change->group) != 0) to_review(*change, OTHER_HALF_REASON);
}

Change& Transfer::_record(Kind kind, const AuthorDate& by, const RiderPara& paragraph) {
    Change& record = own_.emplace_back(kind, by.author, by.date);
    record.para = paragraph.index;
    record.where = paragraph.where;
    record.context = blank(paragraph.orig) ? "" : excerpt(paragraph.orig);
    results.push_back(&record);
    return record;
}

// ---- Matching --------------------------------------------------------------------------------------

MatchContext Transfer::_rider_context(int index) const {
    MatchContext context;
    for (int i = index - 1; i >= 0; --i) {
        std::u32string text = normalise(rider.paras[static_cast<std::size_t>(i)].orig);
        if (!text.empty()) {
            context.before = std::move(text);
            break;
        }
    }
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < rider.paras.size(); ++i) {
        std::u32string text = normalise(rider.paras[i].orig);
        if (!text.empty()) {
            context.after = std::move(text);
            break;
        }
    }
    return context;
}

Element Transfer::_rider_prev(const RiderPara& paragraph) const {
    for (Element sibling = paragraph.element.previous_element(); sibling; sibling = sibling.previous_element())
        if (sibling.is(w("p"))) return sibling;
    return {};
}

std::optional<Element> Transfer::match_para(int index) {
    if (const auto cached = para_match.find(index); cached != para_match.end()) {
        if (cached->second) last_main = *cached->second;
        return cached->second;
    }
    const RiderPara& paragraph = rider.paras[static_cast<std::size_t>(index)];
    std::optional<Element> answer;
    if (const std::optional<int> found = main.match_paragraph(paragraph.orig, _rider_context(index)))
        answer = main.paras()[static_cast<std::size_t>(*found)];
    para_match[index] = answer;
    if (answer) last_main = *answer;
    return answer;
}

Element Transfer::_main_cell(Element rider_cell) {
    const Element rider_tr = rider_cell.parent();
    const auto row = rider.row_of.find(rider_tr);
    if (row == rider.row_of.end()) return {};
    const std::optional<Element> main_row = match_row(*row->second);
    if (!main_row) return {};
    const std::vector<Element> rider_cells = cells(rider_tr);
    const auto position = std::find(rider_cells.begin(), rider_cells.end(), rider_cell) - rider_cells.begin();
    const std::vector<Element> main_cells = cells(*main_row);
    if (position >= static_cast<long>(main_cells.size())) return {};
    return main_cells[static_cast<std::size_t>(position)];
}

// ---- New paragraphs --------------------------------------------------------------------------------

Transfer::Anchor Transfer::_find_anchor(const RiderPara& paragraph) {
    int blanks = 0;
    for (Element sibling = paragraph.element.previous_element(); sibling; sibling = sibling.previous_element()) {
        if (sibling.is(w("p"))) {
            const auto found = rider.index_of.find(sibling);
            if (found == rider.index_of.end()) continue;
            const RiderPara& before = rider.paras[static_cast<std::size_t>(found->second)];
            if (before.is_new() || added_lines_.contains(before.index)) {
                const auto placed = placed_new.find(before.index);
                // An added empty line left out is passed over.
                if (placed == placed_new.end() && !before.is_new()) continue;
                return {Anchor::How::after, placed != placed_new.end() ? placed->second : Element(), blanks};
            }
            if (!blank(before.orig)) return {Anchor::How::after, match_para(before.index).value_or(Element()), blanks};
            ++blanks;
            continue;
        }
        if (sibling.is(w("tbl"))) {
            const std::vector<Element> rows = rows_of(sibling);
            for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
                const auto rider_row = rider.row_of.find(*row);
                if (rider_row == rider.row_of.end()) continue;
                if (const std::optional<Element> main_row = match_row(*rider_row->second))
                    return {Anchor::How::after, main_row->ancestor(w("tbl")), blanks};
            }
            return {Anchor::How::after, Element(), 0};
        }
    }
    if (paragraph.element.parent().is(w("tc"))) return {Anchor::How::cell, _main_cell(paragraph.element.parent()), 0};
    return {Anchor::How::after, Element(), 0};
}

void Transfer::_new_paragraph(RiderPara& paragraph) {
    std::vector<Change*> insertions;
    for (Change& change : paragraph.changes)
        if (change.kind == Kind::ins && is_pending(&change)) insertions.push_back(&change);
    if (insertions.empty()) return;

    std::vector<Element> runs;
    for (const Change* change : insertions) runs.insert(runs.end(), change->runs.begin(), change->runs.end());
    if (const std::optional<std::string> problem = editor.problems(runs)) {
        _fail(insertions, *problem);
        return;
    }
    // Text typed into an empty line joins the main document's own empty paragraph there.
    auto fill = [&](Element empty) {
        const Element base = empty.child(w("pPr")).child(w("rPr"));
        for (Change* change : insertions) {
            for (Detached& piece : editor.make_insertion(*change, base, false, empty)) empty.append(std::move(piece));
            change->status = Status::applied;
            change->anchor = empty;
        }
        blanks_taken_.insert(empty);
        placed_new[paragraph.index] = empty;
        _seen(empty);
    };
    Anchor anchor = _find_anchor(paragraph);
    if (!anchor.element) {
        if (const Element empty = _typed_into(paragraph, Element())) {
            fill(empty);
            return;
        }
        _fail(insertions, NO_ANCHOR_REASON);
        return;
    }
    _seen(anchor.element);

    if (anchor.how == Anchor::How::after) {
        std::u32string inserted;
        for (const Change* change : insertions) inserted += change->text;
        auto holds_it = [&](Element candidate) {
            if (!candidate.is(w("p")) || normalise(visible_text(candidate)) != normalise(inserted)) return false;
            for (Element mark : candidate.descendants_any(INS_TAGS))
                if (author_date(mark).author == insertions.front()->author) return true;
            return false;
        };
        // Right after the anchor, or after the blank paragraphs a new paragraph is placed beyond: a
        // second run over a result finds its own new paragraphs where the first run put them.
        Element candidate = anchor.element.next_element();
        for (int skipped = 0; !holds_it(candidate) && skipped < anchor.blanks; ++skipped) {
            if (!candidate.is(w("p")) || !blank(visible_text(candidate))) break;
            candidate = candidate.next_element();
        }
        if (holds_it(candidate)) {
            for (Change* change : insertions) {
                change->status = Status::already;
                change->reason = PARAGRAPH_THERE_REASON;
                change->anchor = candidate;
            }
            placed_new[paragraph.index] = candidate;
            _seen(candidate);
            return;
        }
    }

    Element neighbour;
    Element point;
    if (anchor.how == Anchor::How::cell) {
        Element first = anchor.element.child(w("p"));
        if (!paragraph.mark_ins && first && blank(visible_text(first))) {
            fill(first);
            return;
        }
        neighbour = first;
    } else {
        neighbour = anchor.element.is(w("p")) ? anchor.element : Element();
        point = past_blanks(anchor.element, anchor.blanks);
        if (const Element empty = _typed_into(paragraph, point)) {
            fill(empty);
            return;
        }
    }
    NewParagraph made = editor.new_paragraph(paragraph, insertions, neighbour, _rider_prev(paragraph), anchor.element);
    Element inserted;
    if (anchor.how == Anchor::How::cell)
        inserted = neighbour ? neighbour.insert_before(std::move(made.paragraph)) : anchor.element.append(std::move(made.paragraph));
    else
        inserted = _insert_new(point, std::move(made.paragraph));
    placed_new[paragraph.index] = inserted;
    _seen(inserted);
    for (Change* change : insertions) {
        change->kind = Kind::new_para;
        change->status = Status::applied;
        change->note = made.note;
        change->anchor = inserted;
    }
}

Element Transfer::_typed_into(const RiderPara& paragraph, Element point) {
    // The rider paragraph keeps its own mark and all its text is new: the author typed into an empty
    // line. Unless the paragraph before it ends in an inserted mark (then this one is the rest of a
    // paragraph split at its end, and its mark was that paragraph's), the empty main paragraph its
    // neighbours point to is the line typed into.
    if (paragraph.mark_ins) return {};
    const Element previous = _rider_prev(paragraph);
    if (const auto found = rider.index_of.find(previous); found != rider.index_of.end())
        if (rider.paras[static_cast<std::size_t>(found->second)].mark_ins) return {};
    auto free_blank = [&](Element candidate) {
        return blank_main_paragraph(candidate) && blank(visible_text(candidate)) && blanks_taken_.count(candidate) == 0;
    };
    if (point) {
        const Element next = point.next_element();
        return free_blank(next) ? next : Element();
    }
    // At the start of its container, the paragraph after it points back to the line.
    if (std::optional<Element> found = _blank_by_neighbours(paragraph); found && blank(visible_text(*found))) return *found;
    return {};
}

Element Transfer::_insert_new(Element point, Detached paragraph) {
    const Element inserted = point.insert_after(std::move(paragraph));
    // Word cannot remove the last paragraph mark of a story, a cell or a note, nor one right before a
    // table: rejecting a new paragraph there with its own mark inserted would leave it standing empty.
    if (!mark_joins_next(inserted))
        if (const Element before = _paragraph_before(inserted)) editor.move_break_before(inserted, before);
    return inserted;
}

void Transfer::_added_line(const RiderPara& paragraph, const AuthorDate& by) {
    // Its place follows from the paragraph before it; at the start of a cell or with nothing found
    // before it, it is uncertain and left out.
    const Anchor anchor = _find_anchor(paragraph);
    if (anchor.how != Anchor::How::after || !anchor.element) return;
    _seen(anchor.element);
    const Element point = past_blanks(anchor.element, anchor.blanks);
    Change& record = _record(Kind::new_para, by, paragraph);
    auto inserted_by = [&](Element holder) {
        for (Element mark = holder.child(w("pPr")).child(w("rPr")).first_element(); mark; mark = mark.next_element())
            if (mark.is_any(INS_TAGS) && author_date(mark).author == by.author) return true;
        return false;
    };
    // A second run finds the line where the first put it: empty, after a break by the same author.
    const Element next = point.next_element();
    if (next.is(w("p")) && blank(visible_text(next)) && (inserted_by(next) || (point.is(w("p")) && inserted_by(point)))) {
        record.status = Status::already;
        record.reason = PARAGRAPH_THERE_REASON;
        record.anchor = next;
        placed_new[paragraph.index] = next;
        _seen(next);
        return;
    }
    const Element neighbour = anchor.element.is(w("p")) ? anchor.element : Element();
    NewParagraph made = editor.new_paragraph(paragraph, {}, neighbour, _rider_prev(paragraph), anchor.element, by);
    const Element inserted = _insert_new(point, std::move(made.paragraph));
    record.status = Status::applied;
    record.note = made.note;
    record.anchor = inserted;
    placed_new[paragraph.index] = inserted;
    _seen(inserted);
}

// ---- Editing a matched paragraph -------------------------------------------------------------------

std::optional<Element> Transfer::_blank_by_neighbours(const RiderPara& paragraph) {
    auto neighbour_match = [&](Element sibling) -> std::optional<Element> {
        const auto found = rider.index_of.find(sibling);
        if (found == rider.index_of.end()) return std::nullopt;
        if (const auto cached = para_match.find(found->second); cached != para_match.end()) return cached->second;
        if (blank(rider.paras[static_cast<std::size_t>(found->second)].orig)) return std::nullopt;
        return match_para(found->second);
    };
    auto take = [&](Element candidate) -> std::optional<Element> {
        if (!blank_main_paragraph(candidate) || blanks_taken_.count(candidate) != 0) return std::nullopt;
        blanks_taken_.insert(candidate);
        return candidate;
    };
    Element before = paragraph.element.previous_element();
    while (before && !before.is(w("p"))) before = before.previous_element();
    if (before)
        if (const std::optional<Element> match = neighbour_match(before); match && *match)
            if (std::optional<Element> taken = take(match->next_element())) return taken;
    Element after = paragraph.element.next_element();
    while (after && !after.is(w("p"))) after = after.next_element();
    if (after)
        if (const std::optional<Element> match = neighbour_match(after); match && *match)
            if (std::optional<Element> taken = take(match->previous_element())) return taken;
    return std::nullopt;
}

// The changes the paragraph already holds, now "already", each with the mark that holds it.
std::vector<std::pair<Change*, Element>> Transfer::_already_there(Element target, std::span<Change* const> changes) {
    // By author and wording; each mark answers for one change.
    using Key = std::tuple<std::string, std::string, std::u32string>;
    std::map<Key, std::vector<Element>> present;
    const std::vector<Element> marks = text_marks(target);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const std::string kind = mark_kind(marks[i]);
        const std::string author = author_date(marks[i]).author;
        present[{kind, author, normalise(runs_text(marks[i]))}].push_back(marks[i]);
        std::u32string chain = runs_text(marks[i]);
        for (std::size_t j = i + 1; j < marks.size(); ++j) {
            if (marks[j] != after_mark(marks[j - 1]) || mark_kind(marks[j]) != kind ||
                author_date(marks[j]).author != author)
                break;
            chain += runs_text(marks[j]);
            present[{kind, author, normalise(chain)}].push_back(marks[i]);
        }
    }
    std::unordered_set<Element> answered;
    std::vector<std::pair<Change*, Element>> already;
    for (Change* change : changes) {
        if (!is_pending(change) || change->kind == Kind::format) continue;
        const auto found = present.find({change->kind == Kind::ins ? "ins" : "del", change->author, normalise(change->text)});
        if (found == present.end()) continue;
        for (Element mark : found->second) {
            if (answered.count(mark) != 0) continue;
            answered.insert(mark);
            change->status = Status::already;
            change->reason = ALREADY_REASON;
            already.emplace_back(change, mark);
            break;
        }
    }
    return already;
}

void Transfer::_edit_paragraph(RiderPara& paragraph) {
    std::vector<Change*> changes;
    for (Change& change : paragraph.changes)
        if ((change.kind == Kind::ins || change.kind == Kind::del || change.kind == Kind::format) && is_pending(&change))
            changes.push_back(&change);

    std::optional<Element> target = match_para(paragraph.index);
    if (!target && blank(paragraph.orig)) {
        target = _blank_by_neighbours(paragraph);
        if (target) {
            para_match[paragraph.index] = target;
            last_main = *target;
        }
    }
    if (!target) {
        _fail(changes, NO_MATCH_REASON);
        if (const std::optional<AuthorDate> join = join_to_carry(paragraph))
            to_review(_record(Kind::para_join, *join, paragraph), NO_MATCH_REASON);
        if (paragraph.pfmt) {
            Change& record = _record(Kind::pformat, {paragraph.pfmt->author, paragraph.pfmt->date}, paragraph);
            record.text = to_utf32(describe_delta(property_delta(paragraph.pfmt->before, paragraph.pfmt->current)));
            to_review(record, NO_MATCH_REASON);
        }
        return;
    }
    const Element main_paragraph = *target;
    for (Change* change : changes) change->anchor = main_paragraph;

    const std::vector<std::pair<Change*, Element>> already = _already_there(main_paragraph, changes);
    std::vector<Change*> working;
    for (Change* change : changes)
        if (is_pending(change)) working.push_back(change);

    // A heading the rider ran into this paragraph's text takes the changes made to it.
    const std::optional<MergedHeading> merged = _merged_heading(paragraph, main_paragraph);
    if (merged) _route_heading(paragraph, *merged, working);

    // An insertion that can never be carried (part of a field, a picture the bridge cannot take) says
    // so wherever it would go: the verdict must not depend on whether the words around it still read
    // as they did, which they may not on a second run over a result.
    for (Change* change : working)
        if (change->kind == Kind::ins && is_pending(change))
            if (const std::optional<std::string> problem = editor.problems(change->runs)) to_review(*change, *problem);
    const Aligner aligner(paragraph.orig, visible_text(main_paragraph));
    _place(aligner, working);

    // New text typed after text that is already there lands after it, not before it.
    if (!already.empty()) {
        const std::vector<Token> tokens = Editor::tokens(main_paragraph);
        for (Change* change : working) {
            if (change->kind != Kind::ins || !is_pending(change)) continue;
            for (const auto& [earlier, mark] : already) {
                if (earlier->kind != Kind::ins || earlier->start != change->start) continue;
                if (std::find(changes.begin(), changes.end(), earlier) > std::find(changes.begin(), changes.end(), change))
                    continue;
                if (mark.parent() != main_paragraph) continue;
                for (const Token& token : tokens)
                    if (token.element == mark && token.start == change->mstart) change->mstart = change->mend = token.end;
            }
        }
    }
    _check_and_apply(main_paragraph, working);

    if (const std::optional<AuthorDate> join = join_to_carry(paragraph)) {
        Change& record = _record(Kind::para_join, *join, paragraph);
        record.anchor = main_paragraph;
        bool deleted_already = false;
        for (Element mark = main_paragraph.child(w("pPr")).child(w("rPr")).first_element(); mark; mark = mark.next_element())
            if (mark.is_any(DEL_TAGS) && author_date(mark).author == join->author) deleted_already = true;
        if (deleted_already) {
            record.status = Status::already;
            record.reason = MARK_ALREADY_REASON;
        } else {
            editor.mark_paragraph_deleted(main_paragraph, join->author, join->date);
            record.status = Status::applied;
        }
    }

    // A heading split off above takes the rider paragraph's formatting change.
    if (paragraph.pfmt) _paragraph_format(paragraph, merged ? merged->heading : main_paragraph);
}

void Transfer::_paragraph_format(const RiderPara& paragraph, Element formatted) {
    FormatDelta delta = property_delta(paragraph.pfmt->before, paragraph.pfmt->current);
    const bool restyled = std::any_of(delta.begin(), delta.end(), [](const PropertyChange& entry) {
        return entry.ns == W_NS && entry.local == "pStyle";
    });
    if (restyled) delta = property_delta(formatted.child(w("pPr")), paragraph.pfmt->current);
    Change& record = _record(Kind::pformat, {paragraph.pfmt->author, paragraph.pfmt->date}, paragraph);
    record.text = to_utf32(describe_delta(delta));
    record.anchor = formatted;
    const Element existing = formatted.child(w("pPr")).child(w("pPrChange"));
    // The same author's tracked change already there comes first: after a first run the paragraph
    // already has the rider's properties, so the difference is empty, yet nothing is to be done.
    if (existing && author_date(existing).author == record.author) {
        record.status = Status::already;
        record.reason = FORMAT_ALREADY_REASON;
    } else if (delta.empty()) {
        record.status = Status::applied;
    } else if (existing) {
        to_review(record, OTHERS_PARAGRAPH_FORMAT_REASON);
    } else {
        record.note = editor.apply_paragraph_format(formatted, record.author, record.date, delta);
        record.status = Status::applied;
    }
}

void Transfer::_place(const Aligner& aligner, std::span<Change* const> changes, std::span<const int> offsets) {
    auto offset_of = [&](std::size_t i) { return offsets.empty() ? 0 : offsets[i]; };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        Change* change = changes[i];
        if (!is_pending(change) || change->kind == Kind::ins) continue;
        const int offset = offset_of(i);
        if (const std::optional<Place> place = aligner.place_deletion(change->start + offset, change->end + offset)) {
            change->mstart = place->start;
            change->mend = place->end;
        } else {
            to_review(*change, change->kind == Kind::del ? DELETION_NOT_FOUND_REASON : FORMAT_NOT_FOUND_REASON);
        }
    }
    for (std::size_t i = 0; i < changes.size(); ++i) {
        Change* change = changes[i];
        if (!is_pending(change) || change->kind != Kind::ins) continue;
        const auto partner = std::find_if(changes.begin(), changes.end(), [&](const Change* other) {
            return other->kind == Kind::del && other->group == change->group;
        });
        if (partner != changes.end()) {
            if (!is_pending(*partner)) continue;
            change->mstart = change->mend = change->start == (*partner)->end ? (*partner)->mend : (*partner)->mstart;
            continue;
        }
        if (const std::optional<Place> place = aligner.place_insertion(change->start + offset_of(i))) {
            change->mstart = change->mend = place->start;
        } else {
            to_review(*change, INSERTION_NOT_PLACED_REASON);
        }
    }
    _spread_group_failures(changes);
}

void Transfer::_check_and_apply(Element target, std::span<Change* const> changes) {
    auto touches = [](const Change* change, int start, int end) {
        if (change->kind == Kind::ins) return start <= change->mstart && change->mstart <= end;
        return change->mstart < end && start < change->mend;
    };
    // A simple field that a change touches is written out in long form first, so that part of it can
    // be struck through or the whole of it deleted.
    for (const Token& token : Editor::tokens(target)) {
        if (!token.element.is(w("fldSimple"))) continue;
        if (std::any_of(changes.begin(), changes.end(),
                        [&](const Change* change) { return is_pending(change) && touches(change, token.start, token.end); }))
            editor.convert_simple_field(token.element);
    }

    const std::vector<FieldSpan> spans = editor.field_spans(target);
    for (Change* change : changes) {
        if (!is_pending(change)) continue;
        std::optional<std::string> reason;
        for (const FieldSpan& span : spans) {
            if (change->kind == Kind::ins) {
                if ((span.start < change->mstart && change->mstart < span.end) || (span.open && span.start <= change->mstart))
                    reason = INSIDE_FIELD_REASON;
                continue;
            }
            if (!(change->mstart < span.end && span.start < change->mend)) continue;
            if (change->mstart <= span.start && span.end <= change->mend && !span.open) {
                if (change->kind == Kind::del)
                    change->field_children.insert(change->field_children.end(), span.children.begin(), span.children.end());
                reason.reset();
            } else {
                reason = PART_OF_FIELD_REASON;
            }
        }
        if (reason) to_review(*change, *reason);
    }

    std::vector<Token> tokens = Editor::tokens(target);
    std::vector<const Change*> accepted_deletions;
    for (Change* change : changes) {
        if (!is_pending(change)) continue;
        std::optional<std::string> reason;
        if (change->kind == Kind::format || change->kind == Kind::del) {
            std::vector<const Token*> covered;
            for (const Token& token : tokens)
                if (token.end > token.start && token.start < change->mend && change->mstart < token.end) covered.push_back(&token);
            if (std::any_of(covered.begin(), covered.end(), [](const Token* token) { return !token->editable; })) {
                reason = TOUCHES_REASON;
            } else if (change->kind == Kind::format) {
                int with_change = 0, by_author = 0;
                for (const Token* token : covered) {
                    const Element record = token->element.child(w("rPr")).child(w("rPrChange"));
                    if (!record) continue;
                    ++with_change;
                    if (author_date(record).author == change->author) ++by_author;
                }
                if (with_change > 0 && with_change == static_cast<int>(covered.size()) && by_author == with_change) {
                    change->status = Status::already;
                    change->reason = FORMAT_ALREADY_REASON;
                    continue;
                }
                if (with_change > 0) reason = OTHERS_FORMAT_REASON;
            } else if (std::any_of(accepted_deletions.begin(), accepted_deletions.end(), [&](const Change* other) {
                           return other->mstart < change->mend && change->mstart < other->mend;
                       })) {
                reason = OVERLAPS_REASON;
            } else {
                accepted_deletions.push_back(change);
            }
        } else {
            for (const Token& token : tokens)
                if (!token.editable && token.start < change->mstart && change->mstart < token.end) reason = FALLS_INSIDE_REASON;
            if (!reason) reason = editor.problems(change->runs);
        }
        if (reason) to_review(*change, *reason);
    }
    _spread_group_failures(changes);

    std::vector<Change*> accepted;
    for (Change* change : changes)
        if (is_pending(change)) accepted.push_back(change);
    if (accepted.empty()) return;

    std::vector<int> cuts;
    for (const Change* change : accepted) {
        cuts.push_back(change->mstart);
        if (change->kind != Kind::ins) cuts.push_back(change->mend);
    }
    editor.split_at(target, cuts);
    for (Change* change : accepted) {
        if (change->kind != Kind::format) continue;
        std::vector<Element> runs;
        for (const Token& token : Editor::tokens(target))
            if (token.editable && token.element.is(w("r")) && token.end > token.start && change->mstart <= token.start &&
                token.end <= change->mend)
                runs.push_back(token.element);
        change->note = editor.apply_run_format(runs, *change);
    }
    InsertionMap insertions;
    std::vector<Change*> deletions;
    for (Change* change : accepted) {
        if (change->kind == Kind::ins) insertions[change->mstart].push_back(change);
        if (change->kind == Kind::del) deletions.push_back(change);
    }
    if (!insertions.empty() || !deletions.empty()) editor.rebuild(target, std::move(insertions), deletions);
    for (Change* change : accepted) change->status = Status::applied;
}

}  // namespace engine
