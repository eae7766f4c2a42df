// Readings of style definitions shared inside the styles subsystem.
#include "engine/styles/styles_internal.h"

#include <vector>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace engine::styles_internal {

// These helpers read single facts from style elements and lean on empty handles: a missing child
// answers with no value, so chained lookups need no checks between them. Lower-casing goes from
// UTF-8 through ICU's UTF-16 string and back, so the result can differ in byte length from the
// input.
std::string lower(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::optional<NumPr> own_list(Element style) {
    const NumPr numbering = numpr_values(style.child(w("pPr")).child(w("numPr")));
    if (!numbering.num_id || *numbering.num_id == "0") return std::nullopt;
    return numbering;
}

std::string display_name(Element style) {
    // A w:name without w:val also falls through to the id.
    if (std::optional<std::string> name = style.child(w("name")).attribute(w("val"))) return *name;
    return style.attribute_or(w("styleId"), "");
}

Element find_style(Element styles_root, std::string_view id) {
    for (Element style : styles_root.descendants(w("style")))
        if (style.attribute(w("styleId")) == id) return style;
    return Element();
}

Element first_of(Element parent, std::initializer_list<QName> names) {
    // The order of the children decides, not the order of the names.
    for (Element child = parent.first_element(); child; child = child.next_element())
        for (const QName& name : names)
            if (child.is(name)) return child;
    return Element();
}

void remove_rsids(Element element) {
    // Collected first: removing frees the subtree, and with it any match inside.
    for (Element rsid : element.descendants(w("rsid"))) rsid.remove();
}

}  // namespace engine::styles_internal
