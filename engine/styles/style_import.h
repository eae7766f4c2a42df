// The styles that inserted content cannot do without, brought from the rider into the main document's
// styles part before anything is transferred; and, when the user asks, styles redefined as the rider has them.
#pragma once

#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/package/package.h"
#include "engine/package/xml.h"
#include "engine/styles/list_import.h"

namespace engine {

// Word's own note and comment styles, by their names in lower case.
inline constexpr const char* NOTE_STYLE_NAMES[] = {"footnote text",  "footnote text char", "footnote reference",
                                                   "endnote text",   "endnote text char",  "endnote reference"};
inline constexpr const char* COMMENT_STYLE_NAMES[] = {"annotation text", "comment text char", "annotation reference",
                                                      "annotation subject", "comment subject char"};

// The names a step added, in lower case and in the order added, and its remarks for the report.
struct StylesAdded {
    std::vector<std::string> names;
    std::vector<std::string> notes;
};

// Every step below works on the main document's parsed styles part in place and gives nothing when
// either styles part is absent (an empty handle). A style's name is its w:name in lower case, or its
// id in lower case when it has none. A copy is the rider's w:style without its w:rsid elements,
// appended to the main w:styles; the references it makes (w:basedOn, w:link, w:next) are re-pointed at
// the main document's style of the same name, or at the id a style copied in the same step was given,
// or kept when the main document has a style of that id and type; what they find nowhere is dropped.

// Copies the named Word styles that the main document lacks by name and by id. A w:basedOn of a
// paragraph style that finds nothing is pointed at the main document's default paragraph style.
// Gives the names added.
std::vector<std::string> add_note_styles(Element main_styles, Element rider_styles,
                                         std::span<const char* const> names = NOTE_STYLE_NAMES);

// Copies the rider's table styles of these ids that the main document lacks by id and by name, with
// the missing table styles they are based on. Gives the names added, in the order copied.
std::vector<std::string> add_table_styles(Element main_styles, Element rider_styles,
                                          const std::vector<std::string>& style_ids);

// The rider style ids the selected authors chose, from every rider story part: the w:pStyle of each
// paragraph whose properties they changed or whose mark they inserted, and every w:rStyle and
// w:pStyle inside their insertions. A revision without w:author counts as by "Unknown".
std::set<std::string> styles_wanted(const PartsMap& rider_parts, const std::set<std::string>& selected);

// Copies the wanted paragraph and character styles whose names the main document lacks, with the styles
// they are based on or linked to that it lacks too. A copy whose id the main document uses for another
// style takes the first free id with a number after it ("Quote" becomes "Quote2"). A numbered copy
// brings its rider list as a new list of its own (a copying of its own, not shared with other steps);
// when that cannot be copied the style comes without numbering and a note says so.
StylesAdded add_missing_styles(Element main_styles, Element rider_styles, const std::vector<std::string>& style_ids,
                               Element main_numbering, Element rider_numbering, NsidSource& nsids);

// Redefines the main document's counterparts of the wanted paragraph and character styles, in sorted
// order, where the rider defines them differently: their paragraph and run properties become the
// rider's, and their base the rider's base as mapped. A numbered style whose numbering is in use in
// the main document keeps counting in the main list, whose level takes the rider level's look; other
// numbered styles get a copy of the rider's list through `num_map`. Gives the display names updated,
// and a note for each style whose numbering could not be brought across.
StylesAdded use_rider_styles(Element main_styles, Element rider_styles, const std::set<std::string>& style_ids,
                             Element main_numbering, Element rider_numbering, ListMap& num_map, NsidSource& nsids,
                             Element main_doc);

// A style's definition in comparable form: the markup of its w:basedOn, w:pPr and w:rPr children in the
// order they stand, with w:rsid elements left out and every w:numId value read as "#".
std::vector<std::string> _canon_style(Element style);

}  // namespace engine
