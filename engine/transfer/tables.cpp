// Rows added to and deleted from existing tables, and tables inserted whole.
#include "engine/transfer/transfer.h"

#include <algorithm>

#include "engine/package/tables.h"
#include "engine/package/text.h"
#include "engine/transfer/transfer_internal.h"

namespace engine {
namespace {

using transfer_internal::blank;
using transfer_internal::to_review;

// Who made a row or table change the rider records no author for.
AuthorDate unknown_author() { return {"Unknown", std::nullopt}; }

bool inserted_row(Element row) { return static_cast<bool>(row.child(w("trPr")).child(w("ins"))); }

// A row read as main_row_text reads it, with every tracked change in it rejected.
std::u32string rejected_row_text(Element row) {
    std::u32string text;
    bool first = true;
    for (Element cell : cells(row)) {
        std::u32string inside;
        for (Element paragraph : cell.descendants(w("p"))) inside += _reject_text(paragraph) + U' ';
        if (!first) text += U" | ";
        text += normalise(inside);
        first = false;
    }
    return text;
}

// Whether the table starts with a row the same author inserted that reads as `first_row`.
bool starts_as(Element table, Element first_row, const std::string& author) {
    const std::vector<Element> rows = rows_of(table);
    if (rows.empty() || !inserted_row(rows.front())) return false;
    return author_date(rows.front().child(w("trPr")).child(w("ins"))).author == author &&
           main_row_text(rows.front()) == main_row_text(first_row);
}

}  // namespace

std::optional<Element> Transfer::match_row(const RiderRow& row) {
    if (const auto placed = placed_rows.find(row.element); placed != placed_rows.end()) return placed->second;
    if (row.kind == RowKind::ins) return std::nullopt;
    if (const auto cached = row_match.find(row.element); cached != row_match.end()) return cached->second;
    std::optional<Element> answer;
    bool only_separators = true;
    for (char32_t c : row.orig)
        if (!is_space(c) && c != U'|') only_separators = false;
    if (!only_separators) {
        std::optional<int> found = _row_in_place(row);
        if (!found) found = _rejected_row(row.orig);
        if (!found) found = main.row_matcher().match(row.orig);
        if (found) answer = main.rows()[static_cast<std::size_t>(*found)];
    }
    row_match[row.element] = answer;
    return answer;
}

Element Transfer::_table_in_place(Element rider_table) {
    // The paragraph before the rider's table points to the main table: the one right after its
    // match, past blank paragraphs.
    for (Element sibling = rider_table.previous_element(); sibling; sibling = sibling.previous_element()) {
        if (sibling.is(w("tbl"))) return {};
        if (!sibling.is(w("p"))) continue;
        const auto found = rider.index_of.find(sibling);
        if (found == rider.index_of.end()) continue;
        const RiderPara& before = rider.paras[static_cast<std::size_t>(found->second)];
        if (before.is_new() || blank(before.orig)) continue;
        const std::optional<Element> match = match_para(before.index);
        if (!match) return {};
        for (Element next = match->next_element(); next; next = next.next_element()) {
            if (next.is(w("tbl"))) return next;
            if (next.is(w("p")) && !blank(_reject_text(next))) return {};
        }
        return {};
    }
    return {};
}

std::optional<int> Transfer::_row_in_place(const RiderRow& row) {
    // Where several main rows read as the rider's (identical tables), the row belongs to the table
    // the paragraphs around it point to, not to whichever comes first.
    Matcher& matcher = main.row_matcher();
    const std::u32string norm = normalise(row.orig);
    std::vector<int> free;
    for (int item : matcher.exact(norm))
        if (!matcher.is_used(item)) free.push_back(item);
    if (main.has_changes()) {
        _read_rejected_rows();
        for (int item = 0; item < matcher.size(); ++item)
            if (!matcher.is_used(item) && rejected_rows_[static_cast<std::size_t>(item)] == norm &&
                std::find(free.begin(), free.end(), item) == free.end())
                free.push_back(item);
    }
    if (free.size() < 2) return std::nullopt;
    const Element table = _table_in_place(row.element.parent());
    if (!table) return std::nullopt;
    std::optional<int> chosen;
    for (int item : free)
        if (main.rows()[static_cast<std::size_t>(item)].parent() == table && (!chosen || item < *chosen)) chosen = item;
    if (chosen) matcher.take(*chosen);
    return chosen;
}

void Transfer::_read_rejected_rows() {
    if (!rejected_rows_.empty()) return;
    Matcher& matcher = main.row_matcher();
    for (std::size_t item = 0; item < main.rows().size(); ++item) {
        const Element main_row = main.rows()[item];
        rejected_rows_.push_back(normalise(rejected_row_text(main_row)));
        // A row a selected author inserted is no counterpart of any rider row: the rider's rows read
        // as they were before those authors' changes.
        const Element inserted = main_row.child(w("trPr")).child(w("ins"));
        if (inserted && editor.selected().count(author_date(inserted).author) != 0) matcher.use(static_cast<int>(item));
    }
}

std::optional<int> Transfer::_rejected_row(std::u32string_view orig) {
    // A free row that reads exactly as the rider's once its own tracked changes are rejected is a
    // counterpart as good as one that reads so as it stands: a row already struck out reads as
    // nothing, and the similarity search would settle for another row with a similar pattern of
    // cells. Of all such rows, the one next in order after the last match is taken, as the matcher
    // does among rows that read alike.
    if (!main.has_changes()) return std::nullopt;
    Matcher& matcher = main.row_matcher();
    const std::u32string norm = normalise(orig);
    _read_rejected_rows();
    std::optional<int> after;
    std::optional<int> before;
    bool reads_so = false;
    for (int item = 0; item < matcher.size(); ++item) {
        if (matcher.is_used(item)) continue;
        const bool as_it_stands = matcher.norm(item) == norm;
        if (!as_it_stands && rejected_rows_[static_cast<std::size_t>(item)] != norm) continue;
        if (item > matcher.hint()) {
            if (!after) {
                after = item;
                reads_so = as_it_stands;
            }
        } else {
            before = item;
            if (!after) reads_so = as_it_stands;
        }
    }
    const std::optional<int> chosen = after ? after : before;
    // One that reads so as it stands is the matcher's own choice, and the matcher moves on from it.
    if (!chosen || reads_so) return std::nullopt;
    matcher.use(*chosen);
    return chosen;
}

Change& Transfer::_row_change(Kind kind, Element rider_row, const AuthorDate& by) {
    Change& result = own_.emplace_back(kind, by.author, by.date);
    result.para = -1;
    result.where = rider.label == "Main text" ? "Table" : rider.label + " table";
    if (kind == Kind::del_row)
        result.text = rider.row_of.at(rider_row)->orig;
    else if (rider_row)
        result.text = main_row_text(rider_row);
    results.push_back(&result);
    return result;
}

Change& Transfer::_table_change(Element table) {
    const auto by = rider.new_tables.find(table);
    const std::vector<Element> rows = rows_of(table);
    return _row_change(Kind::new_table, rows.empty() ? Element() : rows.front(),
                       by != rider.new_tables.end() ? by->second : unknown_author());
}

void Transfer::_row(const RiderRow& row) {
    if (!row.kind) return;
    switch (*row.kind) {
        case RowKind::ins:
            _insert_row(row);
            break;
        case RowKind::del:
            _delete_row(row);
            break;
        case RowKind::new_table: {
            // The whole table goes in once, at its first row; one standing inside a split paragraph
            // goes in with the split.
            const Element table = row.element.parent();
            const std::vector<Element> rows = rows_of(table);
            if (rows.empty() || rows.front() != row.element) break;
            for (const auto& [first, tables] : rider.group_tables)
                for (const GroupTable& inside : tables)
                    if (inside.table == table) return;
            _insert_table(table);
            break;
        }
        case RowKind::other_ins:
            break;
    }
}

void Transfer::_insert_row(const RiderRow& row) {
    Change& result = _row_change(Kind::new_row, row.element, row.ins.value_or(unknown_author()));
    auto fail = [&](const std::string& reason) {
        to_review(result, reason);
        result.anchor = last_main;
    };
    if (const std::optional<std::string> problem = editor.problems(std::span<const Element>(&row.element, 1), true))
        return fail(*problem);

    std::optional<Element> after;
    if (const Element previous = sibling_row(row.element, -1))
        if (const auto found = rider.row_of.find(previous); found != rider.row_of.end())
            after = match_row(*found->second);
    if (after) {
        const Element next = sibling_row(*after, 1);
        if (next && inserted_row(next) && main_row_text(next) == main_row_text(row.element)) {
            result.status = Status::already;
            result.reason = ROW_THERE_REASON;
            result.anchor = next;
            placed_rows[row.element] = next;
            return;
        }
    }

    // Before the first existing row that follows, when nothing before it has a match: the first of a
    // run of new rows at the top of a table goes there, and the rest chain after it.
    Element anchor = after.value_or(Element());
    bool before = false;
    int new_rows_between = 0;
    if (!anchor) {
        for (Element next = sibling_row(row.element, 1); next; next = sibling_row(next, 1)) {
            const auto found = rider.row_of.find(next);
            if (found == rider.row_of.end() || found->second->kind == RowKind::ins) {
                ++new_rows_between;
                continue;
            }
            if (const std::optional<Element> match = match_row(*found->second)) {
                anchor = *match;
                before = true;
            }
            break;
        }
    }
    if (!anchor) return fail(NO_ROW_PLACE_REASON);
    if (before) {
        // The same check from below, for a row that heads a run of new rows: the main table may
        // already hold the whole run above the row it goes before.
        Element there = sibling_row(anchor, -1);
        for (int step = 0; there && step < new_rows_between; ++step) there = sibling_row(there, -1);
        if (there && inserted_row(there) && main_row_text(there) == main_row_text(row.element)) {
            result.status = Status::already;
            result.reason = ROW_THERE_REASON;
            result.anchor = there;
            placed_rows[row.element] = there;
            return;
        }
    }

    Cloned made = editor.clone_row(row.element, anchor, anchor);
    const Element copy =
        before ? anchor.insert_before(std::move(made.copy)) : anchor.insert_after(std::move(made.copy));
    placed_rows[row.element] = copy;
    _seen(copy);
    result.status = Status::applied;
    result.note = made.note;
    result.anchor = copy;
}

void Transfer::_delete_row(const RiderRow& row) {
    Change& result = _row_change(Kind::del_row, row.element, row.dele.value_or(unknown_author()));
    const std::optional<Element> main_row = match_row(row);
    if (!main_row) {
        to_review(result, NO_ROW_MATCH_REASON);
        result.anchor = last_main;
        return;
    }
    result.anchor = *main_row;
    _seen(*main_row);
    for (Element mark = main_row->child(w("trPr")).first_element(); mark; mark = mark.next_element())
        if (mark.is(w("del")) && author_date(mark).author == result.author) {
            result.status = Status::already;
            result.reason = MARK_ALREADY_REASON;
            return;
        }
    result.note = editor.delete_row(*main_row, result.author, result.date);
    result.status = Status::applied;
}

void Transfer::_insert_table(Element table) {
    auto fail = [&](const std::string& reason) {
        Change& result = _table_change(table);
        to_review(result, reason);
        result.anchor = last_main;
    };
    if (const std::optional<std::string> problem = editor.problems(std::span<const Element>(&table, 1), true))
        return fail(*problem);

    // The nearest block before the table that the main document has: new paragraphs and empty
    // lines the author added where they were placed (a line left out is passed over), and the
    // table goes after as many blank paragraphs there as the rider has before it. Anything else
    // without a counterpart leaves the table without a place.
    Element anchor;
    int blanks = 0;
    for (Element sibling = table.previous_element(); sibling && !anchor; sibling = sibling.previous_element()) {
        if (sibling.is(w("p"))) {
            const auto found = rider.index_of.find(sibling);
            if (found == rider.index_of.end()) continue;
            const RiderPara& before = rider.paras[static_cast<std::size_t>(found->second)];
            if (const auto matched = para_match.find(before.index); matched != para_match.end() && matched->second) {
                anchor = *matched->second;
            } else if (before.is_new() || added_lines_.contains(before.index)) {
                const auto placed = placed_new.find(before.index);
                if (placed != placed_new.end())
                    anchor = placed->second;
                else if (before.is_new())
                    break;
            } else if (!blank(before.orig)) {
                const std::optional<Element> match = match_para(before.index);
                if (!match) break;
                anchor = *match;
            } else {
                ++blanks;
            }
        } else if (sibling.is(w("tbl"))) {
            const std::vector<Element> rows = rows_of(sibling);
            const auto last = rows.empty() ? rider.row_of.end() : rider.row_of.find(rows.back());
            if (last == rider.row_of.end()) break;
            const std::optional<Element> match = match_row(*last->second);
            if (!match) break;
            anchor = match->ancestor(w("tbl"));
        }
    }
    if (!anchor) return fail(NO_TABLE_PLACE_REASON);
    Element point = transfer_internal::past_blanks(anchor, blanks);
    if (_table_there(table, point)) return;

    Cloned made = editor.clone_table(table, anchor.is(w("p")) ? anchor : Element(), anchor);
    _table_result(table, point.insert_after(std::move(made.copy)), made.note);
}

bool Transfer::_table_there(Element table, Element after) {
    const Element next = after.next_element();
    const std::vector<Element> rows = rows_of(table);
    const auto by = rider.new_tables.find(table);
    if (!next.is(w("tbl")) || rows.empty() || by == rider.new_tables.end() ||
        !starts_as(next, rows.front(), by->second.author))
        return false;
    Change& result = _table_result(table, next);
    result.status = Status::already;
    result.reason = MARK_ALREADY_REASON;
    return true;
}

Change& Transfer::_table_result(Element table, Element copy, const std::string& note) {
    placed_tables[table] = copy;
    // The copy's rows stand for the rider's, so whatever follows the table is placed after it.
    const std::vector<Element> rider_rows = rows_of(table);
    const std::vector<Element> copied_rows = rows_of(copy);
    for (std::size_t i = 0; i < std::min(rider_rows.size(), copied_rows.size()); ++i)
        placed_rows[rider_rows[i]] = copied_rows[i];
    Change& result = _table_change(table);
    result.status = Status::applied;
    result.note = note;
    result.anchor = copy;
    _seen(copy);
    return result;
}

}  // namespace engine
