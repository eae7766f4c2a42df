// Property children in Word's order, and the numbering properties of paragraphs.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "engine/package/xml.h"

namespace engine {

// Re-appends the children in a stable order by rank: a listed w: name at its position, an unlisted
// w:rPrChange or w:pPrChange at 1000, anything else (comments included) at 900.
void sort_children(Element element, std::span<const char* const> order);

// The w:rPr of the first run in document order with non-whitespace text and no deleted ancestor:
// an empty handle when that run has no properties, no value when no run qualifies.
std::optional<Element> first_text_rpr(Element element);

// The w:numPr inside the paragraph's w:pPr; empty when there is none.
Element paragraph_numpr(Element paragraph);

struct NumPr {
    std::optional<std::string> num_id;  // "0" switches numbering off
    int level = 0;
    friend bool operator==(const NumPr&, const NumPr&) = default;
};
// The list id as text and the level as a whole number (0 when absent or not a number).
NumPr numpr_values(Element numpr);

}  // namespace engine
