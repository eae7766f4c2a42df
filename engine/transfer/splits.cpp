// Paragraphs the rider split with Enter, and headings the rider ran into the text after them.
#include "engine/transfer/transfer.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "engine/matching/sequence_matcher.h"
#include "engine/package/properties.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"
#include "engine/transfer/transfer_internal.h"

namespace engine {
namespace {

using transfer_internal::blank;
using transfer_internal::is_pending;
using transfer_internal::to_review;

constexpr const char* NUMBER_KEPT_NOTE =
    "the last part keeps its list number, as that paragraph already has a tracked formatting change";

// Headings shorter or longer than this are never looked for at the start of a rider paragraph.
constexpr int SHORTEST_HEADING = 3;
constexpr int LONGEST_HEADING = 120;
// How much of the text after a heading is compared with the paragraph that follows it.
constexpr std::size_t SAME_START = 40;
constexpr std::size_t COMPARED = 400;
constexpr double AGREEMENT = 0.8;

bool is_digit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)) != 0; }

// Where a number typed at the start of the text ends ("4.1 ", " 12. "), whitespace after it included;
// 0 when the text does not start with one. The longest reading is the only one that can be followed by
// whitespace, so no backtracking is needed.
int typed_number_end(std::u32string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && is_space(text[i])) ++i;
    if (i == n || !is_digit(text[i])) return 0;
    while (i < n && is_digit(text[i])) ++i;
    while (i + 1 < n && text[i] == U'.' && is_digit(text[i + 1])) {
        ++i;
        while (i < n && is_digit(text[i])) ++i;
    }
    if (i < n && text[i] == U'.') ++i;
    const std::size_t number_end = i;
    while (i < n && is_space(text[i])) ++i;
    return i == number_end ? 0 : static_cast<int>(i);
}

// The text after a heading, without the punctuation that joined it to the heading.
std::u32string after_heading(std::u32string_view text) {
    constexpr std::u32string_view JOINERS = U" :.;,-\u2013\u2014";
    std::u32string rest = normalise(text);
    const std::size_t start = rest.find_first_not_of(JOINERS);
    return start == std::u32string::npos ? std::u32string() : rest.substr(start);
}

}  // namespace

// ---- Split paragraphs --------------------------------------------------------------------------------

void Transfer::_split_group(const std::vector<int>& members) {
    // The members read as one paragraph of the main document: their base texts joined, each change
    // placed at its member's offset within that text.
    std::u32string joined;
    std::vector<int> starts;
    std::vector<Change*> changes;
    std::vector<int> offsets;
    std::vector<std::size_t> owner;
    for (std::size_t k = 0; k < members.size(); ++k) {
        RiderPara& member = rider.paras[static_cast<std::size_t>(members[k])];
        starts.push_back(length_of(joined));
        for (Change& change : member.changes) {
            results.push_back(&change);
            if (change.kind != Kind::ins && change.kind != Kind::del && change.kind != Kind::format) continue;
            changes.push_back(&change);
            offsets.push_back(starts.back());
            owner.push_back(k);
        }
        joined += member.orig;
    }
    const RiderPara& first = rider.paras[static_cast<std::size_t>(members.front())];
    const RiderPara& last = rider.paras[static_cast<std::size_t>(members.back())];
    const AuthorDate by = *first.mark_ins;
    Change& split = own_.emplace_back(Kind::para_split, by.author, by.date);
    split.para = first.index;
    split.where = first.where;
    split.context = blank(joined) ? "" : excerpt(joined);
    split.text = to_utf32(std::to_string(members.size() - 1));
    results.push_back(&split);

    static const std::vector<GroupTable> NO_TABLES;
    const auto found_tables = rider.group_tables.find(members.front());
    const std::vector<GroupTable>& tables = found_tables != rider.group_tables.end() ? found_tables->second : NO_TABLES;

    // A group that fails changes nothing; its tables, which would have gone in with it, are listed too.
    auto fail = [&](const std::string& reason, Element anchor) {
        _fail(changes, reason);
        to_review(split, reason);
        split.anchor = anchor ? anchor : last_main;
        for (int index : members)
            for (Change& change : rider.paras[static_cast<std::size_t>(index)].changes)
                if (!change.anchor) change.anchor = split.anchor;
        for (const GroupTable& inside : tables) {
            Change& table = _table_change(inside.table);
            to_review(table, reason);
            table.anchor = split.anchor;
        }
    };

    // A group of blank lines (around new paragraphs or tables) has no words to be found by: it stands
    // for the blank main paragraph that its neighbours lead to.
    Element target;
    std::optional<std::vector<Element>> there;
    if (blank(joined)) {
        std::optional<Element> line = _blank_by_neighbours(first);
        if (!line) line = _blank_by_neighbours(last);
        if (!line) return fail(SPLIT_NO_MATCH_REASON, {});
        target = *line;
        there = _pieces_from(target, members);
    } else {
        there = _split_there(members);
    }

    // A second run over a result finds the paragraph split already: each member then meets its own
    // piece as a paragraph of its own.
    if (there) {
        split.status = Status::already;
        split.reason = MARK_ALREADY_REASON;
        split.anchor = there->front();
        for (std::size_t k = 0; k < members.size(); ++k) para_match[members[k]] = (*there)[k];
        std::map<int, Element> last_after;
        for (const GroupTable& inside : tables) {
            const auto earlier = last_after.find(inside.after);
            Element after =
                earlier != last_after.end() ? earlier->second : (*there)[static_cast<std::size_t>(inside.after)];
            if (!_table_there(inside.table, after)) {
                Cloned made = editor.clone_table(inside.table, there->front(), there->front());
                _table_result(inside.table, after.insert_after(std::move(made.copy)), made.note);
            }
            last_after[inside.after] = placed_tables.at(inside.table);
        }
        for (int index : members) {
            RiderPara& member = rider.paras[static_cast<std::size_t>(index)];
            if (!member.changes.empty() || member.pfmt) _edit_paragraph(member);
        }
        last_main = there->back();
        return;
    }

    if (!target) {
        const MatchContext context{_rider_context(first.index).before, _rider_context(last.index).after};
        const std::optional<int> found = main.para_matcher().match(joined, context);
        if (!found) return fail(SPLIT_NO_MATCH_REASON, {});
        target = main.paras()[static_cast<std::size_t>(*found)];
    }
    for (int index : members)
        for (Change& change : rider.paras[static_cast<std::size_t>(index)].changes) change.anchor = target;
    split.anchor = target;

    // The breaks go where the later members start. A blank line has no words to place them by: it
    // breaks at its start, where the new lines and what is typed on them go, and keeps whatever it
    // holds on its last line.
    const std::u32string main_text = visible_text(target);
    const Aligner aligner(joined, main_text);
    const bool blank_line = blank(joined);
    std::vector<int> cuts;
    for (std::size_t k = 1; k < members.size(); ++k) {
        const std::optional<Place> place = blank_line ? Place{} : aligner.place_insertion(starts[k]);
        if (!place) return fail(SPLIT_NOT_PLACED_REASON, target);
        cuts.push_back(place->start);
    }
    const std::vector<Token> tokens = Editor::tokens(target);
    const bool unsafe =
        !std::is_sorted(cuts.begin(), cuts.end()) || std::any_of(cuts.begin(), cuts.end(), [&](int cut) {
            return std::any_of(tokens.begin(), tokens.end(), [&](const Token& token) {
                return !token.editable && token.start < cut && cut < token.end;
            });
        });
    if (unsafe) return fail(SPLIT_UNSAFE_REASON, target);

    // Each change must fall within its own member's piece, and is then placed within that piece.
    if (blank_line) {
        for (std::size_t i = 0; i < changes.size(); ++i) {
            Change* change = changes[i];
            if (!is_pending(change)) continue;
            if (change->kind != Kind::ins)
                to_review(*change, change->kind == Kind::del ? DELETION_NOT_FOUND_REASON : FORMAT_NOT_FOUND_REASON);
            else if (owner[i] + 1 < members.size())
                change->mstart = change->mend = 0;
            else
                change->mstart = change->mend = std::min(change->start, length_of(main_text));
        }
        _spread_group_failures(changes);
    } else {
        _place(aligner, changes, offsets);
    }
    std::vector<int> bounds{0};
    bounds.insert(bounds.end(), cuts.begin(), cuts.end());
    bounds.push_back(length_of(main_text));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        Change* change = changes[i];
        if (!is_pending(change)) continue;
        const int lower = bounds[owner[i]];
        const int upper = bounds[owner[i] + 1];
        if (lower <= change->mstart && change->mend <= upper) {
            change->mstart -= lower;
            change->mend -= lower;
        } else {
            to_review(*change, ACROSS_SPLIT_REASON);
        }
    }
    _spread_group_failures(changes);
    for (const GroupTable& inside : tables)
        if (std::optional<std::string> problem = editor.problems(std::span<const Element>(&inside.table, 1), true))
            return fail(*problem, target);

    std::vector<AuthorDate> marks;
    for (std::size_t k = 0; k + 1 < members.size(); ++k)
        marks.push_back(*rider.paras[static_cast<std::size_t>(members[k])].mark_ins);
    const std::vector<Element> pieces = editor.split_paragraph(target, cuts, marks);

    // Tables typed at a break follow the piece before them, in the rider's order.
    std::map<int, Element> last_after;
    for (const GroupTable& inside : tables) {
        Cloned made = editor.clone_table(inside.table, pieces.front(), pieces.front());
        const auto earlier = last_after.find(inside.after);
        Element after = earlier != last_after.end() ? earlier->second : pieces[static_cast<std::size_t>(inside.after)];
        const Element copy = after.insert_after(std::move(made.copy));
        last_after[inside.after] = copy;
        _table_result(inside.table, copy, made.note);
    }

    // The pieces before the last take their members' own style and numbering where the rider gave
    // them ones other than the last member's, which keeps the paragraph's own.
    const StyleMap& styles = editor.styles();
    const std::optional<std::string> reference_style = editor.paragraph_style(last.element);
    const Element reference_numpr = paragraph_numpr(last.element);
    const std::vector<Element> candidates = Editor::nearby_paragraphs(pieces.back());
    for (std::size_t k = 0; k + 1 < members.size(); ++k) {
        const Element member = rider.paras[static_cast<std::size_t>(members[k])].element;
        Element ppr = pieces[k].child(w("pPr"));
        const std::optional<std::string> style = editor.paragraph_style(member);
        if (style && style != reference_style)
            if (const std::optional<std::string> mapped = styles.map(*style, "paragraph")) {
                for (Element old : ppr.children(w("pStyle"))) old.remove();
                if (mapped != styles.default_para())
                    ppr.prepend(ppr.make(w("pStyle"))).set_attribute(w("val"), *mapped);
            }
        const Element numpr = paragraph_numpr(member);
        if (numpr_values(numpr) != numpr_values(reference_numpr))
            if (std::optional<std::string> note = editor.adopt_numbering(ppr, numpr, reference_numpr, candidates,
                                                                         editor.paragraph_style(pieces[k])))
                split.note = *note;
        if (!editor.rider_shows_number(member)) editor.keep_unnumbered(ppr, editor.paragraph_style(pieces[k]));
        sort_children(ppr, PPR_ORDER);
    }

    // The members' own formatting changes go to their pieces, as for any paragraph.
    const Element last_piece = pieces.back();
    Element last_ppr = last_piece.child(w("pPr"));
    const bool someone_elses = static_cast<bool>(last_ppr.child(w("pPrChange")));
    for (std::size_t k = 0; k < members.size(); ++k) {
        const RiderPara& member = rider.paras[static_cast<std::size_t>(members[k])];
        if (member.pfmt) _paragraph_format(member, pieces[k]);
    }

    // The last piece loses a number the rider no longer shows, as a tracked formatting change: within
    // the last member's own when that was just made, never over one the paragraph already had, whose
    // loss would lose someone's change.
    const std::optional<std::string> last_style = editor.paragraph_style(last_piece);
    const NumPr shown = numpr_values(paragraph_numpr(last_piece));
    const bool numbered = shown.num_id ? *shown.num_id != "0" : last_style && styles.numbered(*last_style);
    if (numbered && !editor.rider_shows_number(last.element)) {
        if (someone_elses) {
            split.note = NUMBER_KEPT_NOTE;
        } else if (last_ppr.child(w("pPrChange"))) {
            editor.keep_unnumbered(last_ppr, last_style);
        } else {
            Detached earlier = last_ppr.clone();
            for (const QName& name : {w("rPr"), w("sectPr"), w("pPrChange")})
                for (Element child : earlier.element().children(name)) child.remove();
            editor.keep_unnumbered(last_ppr, last_style);
            const Element rider_change = last.element.child(w("pPr")).child(w("pPrChange"));
            const AuthorDate format_by = rider_change ? author_date(rider_change) : by;
            last_ppr.append(editor.revision("pPrChange", format_by.author, format_by.date, last_piece))
                .append(std::move(earlier));
            sort_children(last_ppr, PPR_ORDER);
        }
    }

    for (std::size_t k = 0; k < members.size(); ++k) {
        std::vector<Change*> own;
        for (std::size_t i = 0; i < changes.size(); ++i)
            if (owner[i] == k) own.push_back(changes[i]);
        _check_and_apply(pieces[k], own);
    }
    for (std::size_t k = 0; k < members.size(); ++k) para_match[members[k]] = pieces[k];
    last_main = last_piece;
    split.status = Status::applied;
}

std::optional<std::vector<Element>> Transfer::_split_there(const std::vector<int>& members) {
    const std::optional<Matcher>& rejected = main.reject_matcher();
    if (!rejected) return std::nullopt;
    std::size_t known = 0;
    while (known < members.size() && blank(rider.paras[static_cast<std::size_t>(members[known])].orig)) ++known;
    if (known == members.size()) return std::nullopt;
    // The pieces are found through the first member with words, and counted back from it.
    for (int item : rejected->exact(normalise(rider.paras[static_cast<std::size_t>(members[known])].orig))) {
        Element start = main.paras()[static_cast<std::size_t>(item)];
        for (std::size_t k = 0; k < known && start; ++k) start = _next_piece(start, false);
        if (std::optional<std::vector<Element>> pieces = _pieces_from(start, members)) return pieces;
    }
    return std::nullopt;
}

Element Transfer::_next_piece(Element from, bool forward) {
    // The next or previous paragraph among the siblings, over the tables that may stand between pieces.
    Element at = from;
    do at = forward ? at.next_element() : at.previous_element();
    while (at && !at.is(w("p")));
    return at;
}

std::optional<std::vector<Element>> Transfer::_pieces_from(Element start, const std::vector<int>& members) {
    // Each piece reads as its member once the changes in it are rejected, and every piece but the
    // last ends in a mark its member's author inserted.
    const auto is_piece = [&](Element paragraph, std::size_t k) {
        const RiderPara& member = rider.paras[static_cast<std::size_t>(members[k])];
        if (!paragraph || normalise(_reject_text(paragraph)) != normalise(member.orig)) return false;
        bool inserted_by = false;
        for (Element mark = paragraph.child(w("pPr")).child(w("rPr")).first_element(); mark; mark = mark.next_element())
            if (mark.is_any(INS_TAGS) && member.mark_ins && author_date(mark).author == member.mark_ins->author)
                inserted_by = true;
        return inserted_by == (k + 1 < members.size());
    };
    std::vector<Element> pieces;
    for (Element at = start; at && pieces.size() < members.size() && is_piece(at, pieces.size());
         at = _next_piece(at, true))
        pieces.push_back(at);
    if (pieces.size() != members.size()) return std::nullopt;
    return pieces;
}

// ---- Merged headings ----------------------------------------------------------------------------------

bool Transfer::_numbered_automatically(Element paragraph) const {
    const NumPr own = numpr_values(paragraph_numpr(paragraph));
    if (own.num_id) return *own.num_id != "0";
    const std::optional<std::string> style = paragraph.child(w("pPr")).child(w("pStyle")).attribute(w("val"));
    return style && editor.styles().numbered(*style);
}

std::optional<Transfer::MergedHeading> Transfer::_merged_heading(const RiderPara& paragraph, Element target) {
    if (!target.parent()) return std::nullopt;
    const Element candidate = target.previous_element();
    if (!candidate.is(w("p"))) return std::nullopt;
    const std::u32string body = normalise(visible_text(target));
    if (body.empty()) return std::nullopt;

    // The heading read as it stands, and, for a heading a first run already changed, as it was.
    std::optional<MergedHeading> found;
    for (const std::u32string& heading : {normalise(visible_text(candidate)), normalise(_reject_text(candidate))}) {
        found = _heading_at_start(paragraph.orig, heading, candidate, body);
        if (found) break;
    }
    if (!found) return std::nullopt;

    // A heading some rider paragraph stands for is not merged into this one. Only paragraphs the walk
    // has looked up are in the matches, so the rider paragraph just before this one, which an
    // unchanged heading would be, is compared too.
    for (const auto& [index, match] : para_match)
        if (match && *match == candidate) return std::nullopt;
    const std::u32string heading = normalise(visible_text(candidate));
    for (int i = paragraph.index - 1; i >= 0; --i) {
        const std::u32string text = normalise(rider.paras[static_cast<std::size_t>(i)].orig);
        if (text.empty()) continue;
        if (text == heading || text == normalise(_reject_text(candidate))) return std::nullopt;
        break;
    }
    return found;
}

std::optional<Transfer::MergedHeading> Transfer::_heading_at_start(const std::u32string& orig,
                                                                   const std::u32string& heading, Element candidate,
                                                                   const std::u32string& body) const {
    const int size = length_of(heading);
    if (size < SHORTEST_HEADING || size > LONGEST_HEADING) return std::nullopt;

    // The heading starts the rider's text, or follows a number typed where the main document numbers
    // the heading itself.
    int start = 0;
    int typed_end = 0;
    if (!normalise(orig).starts_with(heading)) {
        typed_end = typed_number_end(orig);
        if (typed_end == 0 || !_numbered_automatically(candidate)) return std::nullopt;
        if (!normalise(std::u32string_view(orig).substr(static_cast<std::size_t>(typed_end))).starts_with(heading))
            return std::nullopt;
        start = typed_end;
    }
    std::optional<int> cut;
    for (int k = start + 1; k <= length_of(orig); ++k) {
        const std::u32string part = normalise(
            std::u32string_view(orig).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(k - start)));
        if (part == heading) {
            cut = k;
            break;
        }
        if (length_of(part) > size) break;
    }
    if (!cut) return std::nullopt;

    // What follows the heading in the rider must be the text of the paragraph after it.
    const std::u32string rest = after_heading(std::u32string_view(orig).substr(static_cast<std::size_t>(*cut)));
    if (rest.empty()) return std::nullopt;
    if (rest.substr(0, SAME_START) != body.substr(0, SAME_START) &&
        similarity_ratio(std::u32string_view(rest).substr(0, COMPARED), std::u32string_view(body).substr(0, COMPARED),
                         true) < AGREEMENT)
        return std::nullopt;
    return MergedHeading{candidate, *cut, typed_end};
}

void Transfer::_route_heading(const RiderPara& paragraph, const MergedHeading& found, std::vector<Change*>& working) {
    std::vector<Change*> heading;
    std::vector<Change*> body;
    for (Change* change : working) {
        if (change->start < found.cut && change->end <= found.cut) {
            if (change->kind == Kind::del && found.typed_end > 0 && change->end <= found.typed_end) {
                change->status = Status::already;
                change->reason = HEADING_NUMBERED_REASON;
                change->anchor = found.heading;
                continue;
            }
            change->anchor = found.heading;
            heading.push_back(change);
        } else if (change->start < found.cut && found.cut < change->end) {
            to_review(*change, ACROSS_HEADING_REASON);
        } else {
            // An insertion right at the end of the heading belongs to the text after it.
            body.push_back(change);
        }
    }
    // What a first run already gave the heading is found there, as in any paragraph.
    _already_there(found.heading, heading);
    const Aligner aligner(paragraph.orig.substr(0, static_cast<std::size_t>(found.cut)), visible_text(found.heading));
    _place(aligner, heading);
    _check_and_apply(found.heading, heading);
    working = std::move(body);
}

}  // namespace engine
