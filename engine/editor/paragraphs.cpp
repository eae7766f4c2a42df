// The editor's paragraph operations: new paragraphs that fit their neighbours, list numbering joined
// to the main document's own lists, and tracked run and paragraph formatting changes.
#include "engine/editor/editor.h"

#include <algorithm>
#include <cassert>
#include <initializer_list>

#include "engine/editor/editor_internal.h"
#include "engine/package/properties.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

using editor_internal::Notes;
using editor_internal::remove_children;

constexpr const char* UNMATCHED_LIST_NOTE =
    "its list numbering couldn't be matched to a list in the main document, so it was left unnumbered; please check it";
constexpr const char* RUN_STYLE_NOTE = "its character style isn't in the main document, so that part was left out";
constexpr const char* PARAGRAPH_STYLE_NOTE = "its new style isn't in the main document, so that part was left out";

// Levels of Word's lists run from 0 to 8.
constexpr int LAST_LEVEL = 8;

// An absent list and list "0" both count as no list: "0" switches numbering off in
// WordprocessingML, so it is nothing a neighbour could join.
bool names_a_list(const NumPr& values) { return values.num_id && *values.num_id != "0"; }

// Builds the element detached, with w:ilvl before w:numId as the schema orders them. The caller
// appends it and sorts the container.
Detached numpr_element(Element place, int level, const std::string& num_id) {
    Detached numpr = place.make(w("numPr"));
    Element ilvl = numpr.element().append(place.make(w("ilvl")));
    ilvl.set_attribute(w("val"), std::to_string(level));
    Element id = numpr.element().append(place.make(w("numId")));
    id.set_attribute(w("val"), num_id);
    return numpr;
}

bool is_property(Element child, const PropertyChange& entry) {
    return child.local_name() == entry.local && child.namespace_uri() == entry.ns;
}

void remove_property(Element container, const PropertyChange& entry) {
    for (Element child : container.child_elements())
        if (is_property(child, entry)) child.remove();
}

// A copy of properties without the children named, renamed to `tag`, as a change record holds them.
Detached earlier_properties(Element properties, std::initializer_list<QName> leave_out, QName tag,
                            std::span<const char* const> order) {
    // Working on a clone leaves the live properties whole, so the parts left out here stay on the
    // paragraph or run. Callers take this copy before their first edit; taken later, the record
    // would give the new formatting as the old.
    Detached copy = properties.clone();
    for (const QName& name : leave_out) remove_children(copy.element(), name);
    copy.element().rename(tag);
    sort_children(copy.element(), order);
    return copy;
}

}  // namespace

// A paragraph without w:pPr or w:pStyle falls through the chain to the default style. The result
// is empty only when there is no default style either.
std::optional<std::string> Editor::paragraph_style(Element paragraph) const {
    if (std::optional<std::string> own = paragraph.child(w("pPr")).child(w("pStyle")).attribute(w("val"))) return own;
    return styles_.default_para();
}

// The paragraph's own list outranks its style, and list "0" there means no number. A w:numPr
// holding only a level decides nothing, so the question passes to the style, or to the rider's
// default style when none is named.
bool Editor::rider_shows_number(Element rider_paragraph) const {
    const NumPr own = numpr_values(paragraph_numpr(rider_paragraph));
    if (own.num_id) return *own.num_id != "0";
    std::optional<std::string> style = rider_paragraph.child(w("pPr")).child(w("pStyle")).attribute(w("val"));
    if (!style) style = styles_.rider_default_para();
    return style && styles_.rider_numbered(*style);
}

// Writes list "0" only where the paragraph's own list or its style would show a number: BodyText
// with list "7" is switched off, BodyText without a list is left as it is. The style comes from
// the caller and is not read from `ppr`.
void Editor::keep_unnumbered(Element ppr, const std::optional<std::string>& style) {
    const NumPr own = numpr_values(ppr.child(w("numPr")));
    if (own.num_id == "0") return;
    if (!own.num_id && !(style && styles_.numbered(*style))) return;
    remove_children(ppr, w("numPr"));
    ppr.append(numpr_element(ppr, 0, "0"));
    sort_children(ppr, PPR_ORDER);
}

// Gives `ppr` a list that one of the candidates already uses and never creates one. A value is
// returned only when the rider's list found no match and the style doesn't number the paragraph
// either; it is the note for the user.
std::optional<std::string> Editor::adopt_numbering(Element ppr, Element rider_numpr, Element rider_prev_numpr,
                                                   std::span<const Element> candidates,
                                                   const std::optional<std::string>& style) {
    // Clearing first means no return below leaves the old numbering behind. It also keeps a
    // paragraph that is among its own candidates from being matched to the list it is leaving.
    remove_children(ppr, w("numPr"));
    const NumPr rider = numpr_values(rider_numpr);
    if (!rider.num_id) return std::nullopt;
    if (*rider.num_id == "0") {
        ppr.append(import_copy(rider_numpr, ppr));
        sort_children(ppr, PPR_ORDER);
        return std::nullopt;
    }
    const NumPr previous = numpr_values(rider_prev_numpr);

    // Paragraphs in the same style are the likeliest members of the same list.
    std::vector<Element> ordered;
    // Two passes keep the candidates' own order, nearest first, within each group.
    for (Element candidate : candidates)
        if (paragraph_style(candidate) == style) ordered.push_back(candidate);
    for (Element candidate : candidates)
        if (paragraph_style(candidate) != style) ordered.push_back(candidate);

    // Only numbering written on the candidate itself is matched. One numbered through its style
    // alone is passed over but still uses up position 0, so the next one counts as further away.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const NumPr theirs = numpr_values(paragraph_numpr(ordered[i]));
        if (!names_a_list(theirs)) continue;
        // Beside the nearest paragraph the rider's step in or out from the paragraph before is kept;
        // further away only the rider's own level means anything.
        int level = rider.level;
        // With the neighbour at level 0, the rider at 2 and the paragraph before at 1, the result
        // is 0 + (2 - 1) = 1. The sum can leave the range, as in 3 + (8 - 0) = 11, hence the clamp
        // below.
        if (i == 0 && names_a_list(previous)) level = theirs.level + (rider.level - previous.level);
        ppr.append(numpr_element(ppr, std::clamp(level, 0, LAST_LEVEL), *theirs.num_id));
        sort_children(ppr, PPR_ORDER);
        return std::nullopt;
    }
    // The style numbers the paragraph by itself, so nothing was lost and no note is due.
    if (style && styles_.numbered(*style)) return std::nullopt;
    return UNMATCHED_LIST_NOTE;
}

// The paragraph itself comes first, then its sibling paragraphs roughly by distance. A side stops
// when its quota is filled or its siblings run out. Paragraphs inside a table are not visited,
// because only siblings are walked.
std::vector<Element> Editor::nearby_paragraphs(Element paragraph, int before, int after) {
    std::vector<Element> out;
    if (!paragraph) return out;
    out.push_back(paragraph);
    Element back = paragraph;
    Element ahead = paragraph;
    int taken_before = 0;
    int taken_after = 0;
    // One sibling a step on each side, the earlier side first; other siblings take a step too.
    while ((back && taken_before < before) || (ahead && taken_after < after)) {
        if (back && taken_before < before) {
            back = back.previous_element();
            if (back && back.is(w("p"))) {
                out.push_back(back);
                ++taken_before;
            }
        }
        if (ahead && taken_after < after) {
            ahead = ahead.next_element();
            if (ahead && ahead.is(w("p"))) {
                out.push_back(ahead);
                ++taken_after;
            }
        }
    }
    return out;
}

// Builds the paragraph detached and leaves placing it to the caller. Style is settled first, then
// layout, then numbering, since each depends on the one before. `mark_by` signs the paragraph mark
// only when there are no insertions.
NewParagraph Editor::new_paragraph(const RiderPara& rider, std::span<Change* const> insertions, Element neighbour,
                                   Element rider_prev, Element place, const std::optional<AuthorDate>& mark_by) {
    assert((!insertions.empty() || mark_by) && "a new paragraph holds an insertion or is an empty line");
    Element home = place ? place : neighbour ? neighbour : maker_;
    Notes notes;

    const Element rider_ppr = rider.element.child(w("pPr"));
    const std::optional<std::string> rider_style = rider_ppr.child(w("pStyle")).attribute(w("val"));
    const std::optional<std::string> neighbour_style = neighbour ? paragraph_style(neighbour) : std::nullopt;
    std::optional<std::string> chosen = styles_.default_para();
    if (rider_style) {
        chosen = styles_.map(*rider_style, "paragraph");
        if (!chosen) {
            // Without a neighbour this is empty, and then no w:pStyle is written at all.
            chosen = neighbour_style;
            notes.add("style \"" + styles_.name(*rider_style) +
                      "\" isn't in the main document, so it uses the style of the paragraph next to it");
        }
    }

    Detached properties;
    Element base;
    // The layout comes from the rider when main formatting is off, from the neighbour when both
    // share a style, and otherwise from the style alone.
    if (!main_formatting_) {
        properties = rider_ppr ? import_copy(rider_ppr, home) : home.make(w("pPr"));
    } else if (neighbour && neighbour_style == chosen && neighbour.child(w("pPr"))) {
        // Indents, spacing, alignment and tabs then match the paragraph beside it.
        properties = import_copy(neighbour.child(w("pPr")), home);
        // The neighbour's text formatting is handed to make_insertion, so that the new runs can
        // fit in as well as the paragraph does.
        base = first_text_rpr(neighbour).value_or(Element());
    } else {
        properties = home.make(w("pPr"));
    }
    Element ppr = properties.element();
    // None of these may travel with a copy: a w:sectPr would add a second section break, w:rPr and
    // w:pPrChange could bring someone's tracked changes, and a rider w:pStyle holds an id of the
    // rider's. Style, numbering and mark are written afresh below.
    for (const QName& name : {w("pPrChange"), w("sectPr"), w("numPr"), w("rPr"), w("pStyle")})
        remove_children(ppr, name);
    if (chosen && chosen != styles_.default_para()) {
        Element style = ppr.prepend(home.make(w("pStyle")));
        style.set_attribute(w("val"), *chosen);
    }

    if (const Element rider_numpr = paragraph_numpr(rider.element)) {
        const std::vector<Element> candidates = nearby_paragraphs(neighbour);
        if (std::optional<std::string> note =
                adopt_numbering(ppr, rider_numpr, paragraph_numpr(rider_prev), candidates, chosen))
            notes.add(*note);
    }
    // This runs after numbering is adopted and covers a style that is numbered only in the main
    // document. A rider paragraph in an unnumbered "List Bullet" would otherwise gain a bullet
    // here.
    if (!rider_shows_number(rider.element)) keep_unnumbered(ppr, chosen);

    // The insertion recorded in the mark's properties tracks the paragraph break itself. Without
    // it, rejecting the text would leave an empty paragraph behind.
    Element mark = ppr.append(home.make(w("rPr")));
    if (insertions.empty())
        mark.append(revision("ins", mark_by->author, mark_by->date, home));
    else
        mark.append(revision("ins", insertions.front()->author, insertions.front()->date, home));
    sort_children(ppr, PPR_ORDER);

    NewParagraph made{home.make(w("p")), {}};
    // w:pPr must be the first child of w:p, so it goes in before any content.
    made.paragraph.element().append(std::move(properties));
    for (Change* insertion : insertions) {
        for (Detached& piece : make_insertion(*insertion, base, false, home))
            made.paragraph.element().append(std::move(piece));
        notes.add(insertion->note);
    }
    made.note = notes.joined();
    return made;
}

std::string Editor::apply_run_format(std::span<const Element> runs, const Change& change) {
    Notes notes;
    for (Element run : runs) {
        Element rpr = editor_internal::child_or_first(run, w("rPr"));
        // Each run gets its own snapshot, because runs covered by one change may have been
        // formatted differently. An earlier w:rPrChange is left out, as change records don't nest.
        Detached earlier = earlier_properties(rpr, {w("rPrChange")}, w("rPr"), RPR_ORDER);
        if (change.fmt) {
            for (const PropertyChange& entry : *change.fmt) {
                // Removing first serves both kinds of entry: one without a value is a removal, and
                // one with a value replaces the old property instead of doubling it.
                remove_property(rpr, entry);
                if (!entry.value) continue;
                Detached value = import_copy(entry.value.element(), rpr);
                // The value holds a rider style id, which means nothing in the main document until
                // it is mapped. When there is no match the run is left without a character style.
                if (entry.ns == W_NS && entry.local == "rStyle") {
                    const std::optional<std::string> mapped =
                        styles_.map(value.element().attribute_or(w("val"), ""), "character");
                    if (!mapped) {
                        notes.add(RUN_STYLE_NOTE);
                        continue;
                    }
                    value.element().set_attribute(w("val"), *mapped);
                }
                rpr.append(std::move(value));
            }
        }
        remove_children(rpr, w("rPrChange"));
        Element record = rpr.append(revision("rPrChange", change.author, change.date, run));
        record.append(std::move(earlier));
        sort_children(rpr, RPR_ORDER);
    }
    return notes.joined();
}

std::string Editor::apply_paragraph_format(Element paragraph, std::string_view author,
                                           const std::optional<std::string>& date, const FormatDelta& delta) {
    Notes notes;
    Element ppr = editor_internal::child_or_first(paragraph, w("pPr"));
    Detached earlier = earlier_properties(ppr, {w("rPr"), w("sectPr"), w("pPrChange")}, w("pPr"), PPR_ORDER);

    // The style goes first: what numbers the paragraph afterwards depends on it.
    std::vector<const PropertyChange*> ordered;
    for (const PropertyChange& entry : delta)
        if (entry.ns == W_NS && entry.local == "pStyle") ordered.push_back(&entry);
    for (const PropertyChange& entry : delta)
        if (!(entry.ns == W_NS && entry.local == "pStyle")) ordered.push_back(&entry);

    for (const PropertyChange* entry : ordered) {
        const Element value = entry->value.element();
        if (entry->ns == W_NS && entry->local == "pStyle") {
            // With no value, or no matching style, the paragraph falls back on the default style.
            remove_children(ppr, w("pStyle"));
            if (!value) continue;
            if (const std::optional<std::string> mapped = styles_.map(value.attribute_or(w("val"), ""), "paragraph")) {
                Element style = ppr.prepend(ppr.make(w("pStyle")));
                style.set_attribute(w("val"), *mapped);
            } else {
                notes.add(PARAGRAPH_STYLE_NOTE);
            }
        } else if (entry->ns == W_NS && entry->local == "numPr") {
            const NumPr values = numpr_values(value);
            if (!value || values.num_id == "0") {
                // A removed w:numPr lets a numbered style number the paragraph again; an explicit
                // list "0" keeps it unnumbered.
                remove_children(ppr, w("numPr"));
                const std::optional<std::string> style = paragraph_style(paragraph);
                // After the removal above, keep_unnumbered writes list "0" only if the style
                // numbers the paragraph. The call is skipped when the rider merely dropped its
                // w:numPr in a numbered style, so that the number shows again.
                if (value || !(style && styles_.numbered(*style))) keep_unnumbered(ppr, style);
            } else {
                // No previous rider paragraph is passed, so the rider's own level is used, clamped
                // but not shifted.
                const std::vector<Element> candidates = nearby_paragraphs(paragraph);
                if (std::optional<std::string> note =
                        adopt_numbering(ppr, value, Element(), candidates, paragraph_style(paragraph)))
                    notes.add(*note);
            }
        } else {
            remove_property(ppr, *entry);
            if (value) ppr.append(import_copy(value, ppr));
        }
    }
    remove_children(ppr, w("pPrChange"));
    Element record = ppr.append(revision("pPrChange", author, date, paragraph));
    record.append(std::move(earlier));
    sort_children(ppr, PPR_ORDER);
    return notes.joined();
}

// Moves the tracked insertion from the mark of `added` to the mark of `before`, the paragraph
// ahead of it. Every refusal comes before the first edit, so false means that both paragraphs are
// unchanged.
bool Editor::move_break_before(Element added, Element before) {
    Element added_ppr = added.child(w("pPr"));
    Element inserted_mark;
    for (Element child = added_ppr.child(w("rPr")).first_element(); child; child = child.next_element())
        if (child.is_any(INS_TAGS)) inserted_mark = child;
    if (!inserted_mark) return false;
    Element properties = before.child(w("pPr"));
    // The section break sits in this paragraph's properties, and rejecting the moved insertion
    // would remove the mark that carries it.
    if (properties.child(w("sectPr"))) return false;
    for (Element child = properties.child(w("rPr")).first_element(); child; child = child.next_element())
        if (child.is_any(INS_TAGS) || child.is_any(DEL_TAGS)) return false;

    // What the joined paragraph is formatted as once the break is rejected: the earlier paragraph's
    // properties as they were before any tracked change of them.
    Detached earlier;
    if (const Element recorded = properties.child(w("pPrChange")).child(w("pPr")))
        earlier = recorded.clone();
    else if (properties)
        earlier = earlier_properties(properties, {w("rPr"), w("sectPr"), w("pPrChange")}, w("pPr"), PPR_ORDER);
    else
        earlier = added.make(w("pPr"));
    // Sorting the serialised children makes the comparison ignore their order. Equal sets need no
    // change record.
    std::vector<std::string> theirs, ours;
    for (Element child = earlier.element().first_element(); child; child = child.next_element())
        theirs.push_back(child.serialise());
    for (Element child = added_ppr.first_element(); child; child = child.next_element())
        if (!child.is(w("rPr")) && !child.is(w("pPrChange")) && !child.is(w("sectPr"))) ours.push_back(child.serialise());
    std::sort(theirs.begin(), theirs.end());
    std::sort(ours.begin(), ours.end());
    if (theirs != ours) {
        // The joined paragraph takes the properties of `added`, whose mark survives the rejection.
        // This record, signed like the break, lets the same rejection bring back the earlier
        // paragraph's formatting.
        const AuthorDate by = author_date(inserted_mark);
        remove_children(added_ppr, w("pPrChange"));
        Element record = added_ppr.append(revision("pPrChange", by.author, by.date, added));
        record.append(import_copy(earlier.element(), added));
        sort_children(added_ppr, PPR_ORDER);
    }

    if (!properties) properties = before.prepend(before.make(w("pPr")));
    Element mark = properties.child(w("rPr"));
    if (!mark) {
        mark = properties.append(properties.make(w("rPr")));
        sort_children(properties, PPR_ORDER);
    }
    // The element itself is moved, so its id, author and date stay as they were. It goes first
    // because the schema puts tracked marks ahead of the formatting in a mark's w:rPr.
    mark.prepend(inserted_mark.remove());
    return true;
}

}  // namespace engine
