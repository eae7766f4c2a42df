// The editor's structural operations: paragraphs split with inserted marks, tables and rows copied
// from the rider, and rows struck out as tracked row deletions.
#include "engine/editor/editor.h"

#include <algorithm>
#include <cassert>

#include "engine/editor/editor_internal.h"
#include "engine/package/properties.h"
#include "engine/package/tables.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

using editor_internal::Notes;
using editor_internal::remove_children;

constexpr QName MARK_REVISIONS[] = {w("ins"), w("moveTo"), w("del"), w("moveFrom")};
// Revision records a copy of paragraph properties can carry besides the mark's own insertion.
constexpr QName PROPERTY_REVISIONS[] = {w("pPrChange"), w("rPrChange")};

constexpr const char* UNCLOSED_NOTE = " looks like a drafting note but has no closing bracket, so it was kept";
constexpr const char* NOT_STRUCK_NOTE = "the row contains a link or field that couldn't be struck through";

// Who answers for the drafting notes cut out of a copied row or table: the author of the insertion
// in the row's properties (for a table, in the first row properties it holds), else "Unknown".
std::string inserting_author(Element rider) {
    Element properties = rider.child(w("trPr"));
    if (!rider.is(w("tr"))) {
        const std::vector<Element> all = rider.descendants(w("trPr"));
        properties = all.empty() ? Element() : all.front();
    }
    const Element inserted = properties.child(w("ins"));
    return inserted ? author_date(inserted).author : "Unknown";
}

// The paragraphs of an element at any depth, in document order.
std::vector<Element> paragraphs_in(Element element) { return element.descendants(w("p")); }

}  // namespace

void Editor::_set_mark(Element properties, std::string_view author, const std::optional<std::string>& date) {
    Element mark = editor_internal::mark_properties(properties);
    for (Element old : mark.child_elements())
        if (old.is_any(MARK_REVISIONS)) old.remove();
    mark.prepend(revision("ins", author, date, properties));
}

std::vector<Element> Editor::split_paragraph(Element paragraph, std::span<const int> cuts,
                                             std::span<const AuthorDate> marks) {
    assert(cuts.size() == marks.size() && "one inserted mark for every break");
    assert(std::is_sorted(cuts.begin(), cuts.end()) && "the cuts in ascending order");
    split_at(paragraph, cuts);
    const Element own = paragraph.child(w("pPr"));
    const Detached model = own ? own.clone() : paragraph.make(w("pPr"));

    // Each child goes to the piece of the cuts at or before its start, so a child starting exactly at
    // a cut, or standing there with no text (a bookmark), begins the later piece. Comments and other
    // nodes without a place of their own stay with the child before them.
    std::vector<std::pair<Element, std::size_t>> assigned;
    std::size_t piece = 0;
    const std::vector<Token> tokens = Editor::tokens(paragraph);
    std::size_t next_token = 0;
    for (Element child : paragraph.children()) {
        if (child.is(w("pPr"))) continue;
        if (next_token < tokens.size() && tokens[next_token].element == child) {
            const int start = tokens[next_token++].start;
            piece = static_cast<std::size_t>(std::upper_bound(cuts.begin(), cuts.end(), start) - cuts.begin());
        }
        assigned.emplace_back(child, piece);
    }

    std::vector<Element> pieces{paragraph};
    std::vector<Detached> later;
    for (std::size_t k = 0; k < cuts.size(); ++k) later.push_back(paragraph.make(w("p")));
    for (auto& [child, index] : assigned)
        if (index > 0) later[index - 1].element().append(child.remove());

    for (std::size_t k = 0; k <= cuts.size(); ++k) {
        Element target = k == 0 ? paragraph : later[k - 1].element();
        remove_children(target, w("pPr"));
        Detached properties = model.element().clone();
        Element ppr = properties.element();
        if (k < cuts.size()) {
            // Only the last piece ends where the paragraph did: its mark, section and formatting change
            // stay the paragraph's own; the others' copies get ids of their own.
            remove_children(ppr, w("sectPr"));
            for (Element record : ppr.descendants_any(PROPERTY_REVISIONS)) record.set_attribute(w("id"), new_id());
            _set_mark(ppr, marks[k].author, marks[k].date);
        }
        sort_children(ppr, PPR_ORDER);
        target.prepend(std::move(properties));
    }
    Element after = paragraph;
    for (Detached& made : later) {
        after = after.insert_after(std::move(made));
        pieces.push_back(after);
    }
    return pieces;
}

Editor::Copied Editor::_copy_whole(Element rider, Element home) {
    Copied made{import_copy(rider, home), {}};
    const Element copy = made.copy.element();
    if (media_ != nullptr) media_->track(copy, rider);
    track_crossrefs(copy, nullptr);
    made.notes = prepare_clone(copy, Numbering::keep, false);

    const std::string author = inserting_author(rider);
    const std::vector<std::u32string> unclosed = strip_notes_in(copy, *finder_, [&](std::u32string_view note) {
        skipped_.push_back({author, "Table", std::u32string(note)});
    });
    for (const std::u32string& note : unclosed) made.notes.push_back("\"" + excerpt(note, 30) + "\"" + UNCLOSED_NOTE);
    return made;
}

Cloned Editor::clone_table(Element rider_table, Element model, Element place) {
    Element home = place ? place : model ? model : maker_;
    Copied made = _copy_whole(rider_table, home);
    std::vector<std::string>& collected = made.notes;
    const Element copy = made.copy.element();
    for (const std::string& note : format_runs(copy, first_text_rpr(model).value_or(Element())))
        collected.push_back(note);

    // The copy's paragraphs stand in the rider's order, so each pairs with its rider original.
    const std::vector<Element> rider_paragraphs = paragraphs_in(rider_table);
    const std::vector<Element> copied = paragraphs_in(copy);
    const std::vector<Element> candidates = nearby_paragraphs(model);
    for (std::size_t i = 0; i < std::min(rider_paragraphs.size(), copied.size()); ++i) {
        Element ppr = editor_internal::child_or_first(copied[i], w("pPr"));
        const std::optional<std::string> style = paragraph_style(copied[i]);
        if (rider_shows_number(rider_paragraphs[i])) {
            if (std::optional<std::string> note =
                    adopt_numbering(ppr, paragraph_numpr(rider_paragraphs[i]), Element(), candidates, style))
                collected.push_back(*note);
        } else {
            keep_unnumbered(ppr, style);
        }
        if (!ppr.first_element()) ppr.remove();
    }
    Notes notes;
    notes.add_all(collected);
    return Cloned{std::move(made.copy), notes.joined()};
}

Cloned Editor::clone_row(Element rider_row, Element model, Element place) {
    Element home = place ? place : model ? model : maker_;
    Copied made = _copy_whole(rider_row, home);
    std::vector<std::string>& collected = made.notes;

    // Cell by cell, the new row looks like the row beside it and continues its cells' lists.
    const std::vector<Element> rider_cells = cells(rider_row);
    const std::vector<Element> copied_cells = cells(made.copy.element());
    const std::vector<Element> model_cells = cells(model);
    for (std::size_t i = 0; i < copied_cells.size(); ++i) {
        const Element model_cell = i < model_cells.size() ? model_cells[i] : Element();
        for (const std::string& note : format_runs(copied_cells[i], first_text_rpr(model_cell).value_or(Element())))
            collected.push_back(note);
        const std::vector<Element> rider_paragraphs =
            i < rider_cells.size() ? paragraphs_in(rider_cells[i]) : std::vector<Element>();
        const std::vector<Element> copied = paragraphs_in(copied_cells[i]);
        const std::vector<Element> candidates = model_cell ? paragraphs_in(model_cell) : std::vector<Element>();
        for (std::size_t j = 0; j < copied.size(); ++j) {
            const Element ppr = copied[j].child(w("pPr"));
            const Element rider_paragraph = j < rider_paragraphs.size() ? rider_paragraphs[j] : Element();
            if (!ppr || !rider_paragraph) continue;
            const std::optional<std::string> style = paragraph_style(copied[j]);
            if (!rider_shows_number(rider_paragraph)) {
                keep_unnumbered(ppr, style);
            } else if (const Element numpr = paragraph_numpr(rider_paragraph)) {
                if (std::optional<std::string> note = adopt_numbering(ppr, numpr, Element(), candidates, style))
                    collected.push_back(*note);
            }
        }
    }
    Notes notes;
    notes.add_all(collected);
    return Cloned{std::move(made.copy), notes.joined()};
}

std::string Editor::delete_row(Element row, std::string_view author, const std::optional<std::string>& date) {
    Element properties = row.child(w("trPr"));
    if (!properties) {
        Element first = row.first_element();
        properties = first && first.is(w("tblPrEx")) ? first.insert_after(row.make(w("trPr")))
                                                     : row.prepend(row.make(w("trPr")));
    }
    if (!properties.child(w("del"))) {
        Detached mark = revision("del", author, date, row);
        if (Element change = properties.child(w("trPrChange")))
            change.insert_before(std::move(mark));
        else
            properties.append(std::move(mark));
    }

    // Every plain run with text is struck through; hyperlinks, fields and other revisions cannot be,
    // and say so.
    bool left_standing = false;
    const std::vector<Element> paragraphs = paragraphs_in(row);
    for (Element paragraph : paragraphs) {
        const std::vector<Token> tokens = Editor::tokens(paragraph);
        if (tokens.empty()) continue;
        for (const Token& token : tokens)
            if (!token.editable && token.end > token.start) left_standing = true;
        Change whole(Kind::del, std::string(author), date);
        whole.mstart = 0;
        whole.mend = tokens.back().end;
        Change* deletions[] = {&whole};
        rebuild(paragraph, {}, deletions);
    }
    for (Element paragraph : paragraphs) mark_paragraph_deleted(paragraph, author, date);
    return left_standing ? NOT_STRUCK_NOTE : "";
}

}  // namespace engine
