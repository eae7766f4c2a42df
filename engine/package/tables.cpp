// Table rows and cells.
#include "engine/package/tables.h"

#include "engine/package/text.h"

namespace engine {

// Walks the rows and cells of a table and builds a row's text. main_row_text takes its cells from
// the same direct-child lookup that callers use, so the cells of a nested table do not count as
// cells of the outer row.
std::vector<Element> cells(Element row) { return row.children(w("tc")); }

std::vector<Element> rows_of(Element table) { return table.children(w("tr")); }

Element sibling_row(Element row, int step) {
    for (Element sibling = step < 0 ? row.previous_element() : row.next_element(); sibling;
         sibling = step < 0 ? sibling.previous_element() : sibling.next_element())
        if (sibling.is(w("tr"))) return sibling;
    return {};
}

std::u32string main_row_text(Element row) {
    std::u32string out;
    bool first_cell = true;
    for (Element cell : cells(row)) {
        std::u32string joined;
        bool first_paragraph = true;
        // Descendants include the paragraphs of nested tables, so their text joins that of the
        // outer cell.
        for (Element paragraph : cell.descendants(w("p"))) {
            if (!first_paragraph) joined.push_back(U' ');
            joined += visible_text(paragraph);
            first_paragraph = false;
        }
        // A flag, not out.empty(), decides on the separator, so an empty first cell still counts:
        // "" and "x" give " | x".
        if (!first_cell) out += U" | ";
        out += normalise(joined);
        first_cell = false;
    }
    return out;
}

}  // namespace engine
