// What a formatting change changed, the words that describe it, and the emphasis that copied text keeps.
#pragma once

#include <iterator>
#include <string>

#include "engine/package/records.h"
#include "engine/package/xml.h"

namespace engine {

// Children of w:rPr and w:pPr that are not formatting of the text: revision marks, the paragraph
// mark's own run properties and the section properties.
inline constexpr QName NOT_A_PROPERTY[] = {
    w("rPrChange"), w("pPrChange"), w("rPr"), w("sectPr"), w("ins"), w("moveTo"), w("del"), w("moveFrom"),
};

// The word for a property, by local name. A null word means the property is never mentioned (the
// complex-script twins of bold, italic and size); a name missing here is described by itself.
struct FormatWord {
    const char* local;
    const char* word;
};
inline constexpr FormatWord FORMAT_WORDS[] = {
    {"b", "bold"},
    {"bCs", nullptr},
    {"i", "italic"},
    {"iCs", nullptr},
    {"u", "underlined"},
    {"strike", "struck through"},
    {"dstrike", "double struck through"},
    {"highlight", "highlighted"},
    {"color", "colour"},
    {"sz", "size"},
    {"szCs", nullptr},
    {"rFonts", "font"},
    {"caps", "capitals"},
    {"smallCaps", "small capitals"},
    {"rStyle", "character style"},
    {"shd", "shading"},
    {"jc", "alignment"},
    {"ind", "indent"},
    {"spacing", "spacing"},
    {"pStyle", "paragraph style"},
    {"numPr", "numbering"},
    {"keepNext", "keep with next"},
    {"keepLines", "keep lines together"},
    {"pageBreakBefore", "page break before"},
    {"tabs", "tabs"},
    {"pBdr", "borders"},
};

// The run properties that copied rider text keeps when it takes on the main document's formatting,
// in the order the editor considers them.
inline constexpr QName EMPHASIS[] = {
    w("b"), w("bCs"), w("i"), w("iCs"), w("caps"), w("smallCaps"), w("strike"), w("dstrike"), w("highlight"),
    w("u"), w("vertAlign"),
};

// The w:val that switches each emphasis property off explicitly, in the order of EMPHASIS.
struct EmphasisOff {
    QName name;
    const char* val;
};
inline constexpr EmphasisOff EMPHASIS_OFF[] = {
    {w("b"), "0"},         {w("bCs"), "0"},     {w("i"), "0"},      {w("iCs"), "0"},
    {w("caps"), "0"},      {w("smallCaps"), "0"}, {w("strike"), "0"}, {w("dstrike"), "0"},
    {w("highlight"), "none"}, {w("u"), "none"},  {w("vertAlign"), "baseline"},
};
static_assert(std::size(EMPHASIS_OFF) == std::size(EMPHASIS));

// True when two property elements say the same: the same attributes in any order, and the same element
// children in the same order, each compared as whole markup (name, attributes, text, descendants and
// the text that follows it). The two elements' own names and text are not compared.
bool _same(Element a, Element b);

// The properties that differ between two containers (w:rPr or w:pPr; an empty handle counts as an empty
// container), sorted by namespace URI and then local name, by code point. Each entry holds a deep copy
// of the property after the change, owned by the entry, or nothing when the change removed it.
FormatDelta property_delta(Element before, Element after);

// The phrase for a delta, e.g. "not bold, italic" or "centred"; "formatting" when nothing in it is
// worth naming. Never empty.
std::string describe_delta(const FormatDelta& delta);

}  // namespace engine
