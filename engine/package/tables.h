// Table rows and cells, and the text of a row.
#pragma once

#include <string>
#include <vector>

#include "engine/package/xml.h"

namespace engine {

std::vector<Element> cells(Element row);     // the w:tc children, in order
std::vector<Element> rows_of(Element table);  // the w:tr children, in order
// The nearest w:tr before (step < 0) or after the row, other siblings passed over; empty when none.
Element sibling_row(Element row, int step);
// Each cell's paragraphs (at any depth) read as visible text, joined with spaces and normalised;
// the cells joined with " | ".
std::u32string main_row_text(Element row);

}  // namespace engine
