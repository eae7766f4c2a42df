// Small readings of style definitions that the style map and the style and list imports share.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "engine/package/properties.h"
#include "engine/package/xml.h"

namespace engine::styles_internal {

// Full Unicode lower-casing, not tied to any language, so "İ" and "ẞ" fold the same everywhere.
std::string lower(std::string_view text);

// The style's own list numbering (its w:pPr/w:numPr), when that names a list: a w:numId present and
// not "0". No value otherwise.
std::optional<NumPr> own_list(Element style);

// The w:val of the style's w:name, or its w:styleId when it has no w:name.
std::string display_name(Element style);

// The first w:style at any depth under the styles root with that w:styleId; empty when there is none.
Element find_style(Element styles_root, std::string_view id);

// The first child element that has one of the names; empty when there is none.
Element first_of(Element parent, std::initializer_list<QName> names);

// Removes every w:rsid element inside the element.
void remove_rsids(Element element);

}  // namespace engine::styles_internal
