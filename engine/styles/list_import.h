// Rider lists brought into the main document's numbering: copying a list with its template, the level
// a list draws its numbers from, and giving a style the rider's numbering where the main document never
// shows the style's own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/package/xml.h"

namespace engine {

// The children of a w:lvl that make up how its numbers look.
inline constexpr const char* LEVEL_LOOK[] = {"numFmt", "lvlText", "lvlJc", "suff", "pPr", "rPr"};

// Rider w:numId to the w:numId of its copy in the main numbering. A rider list is copied at most once
// per map: asking again gives the same copy.
using ListMap = std::map<std::string, std::string>;

// New w:nsid values for copied list templates: eight upper-case hexadecimal digits drawn uniformly from
// 10000000 to 7FFFFFFF. Seeded from the system unless a seed is given; the same seed gives the same
// values on every platform, so a test's output is the same from run to run.
class NsidSource {
public:
    NsidSource();
    explicit NsidSource(std::uint32_t seed);
    std::string next();

private:
    std::mt19937 engine_;
};

// The main document's style id for a style id named in rider markup, or no value when it has none.
using StyleResolver = std::function<std::optional<std::string>(const std::string& rider_id)>;

// Copies rider list `num_id` and its template into the main numbering, after the last template and the
// last list there, under the next free ids; gives the new list id. A level's w:pStyle is re-pointed
// through `resolve` (removed when it gives none); a level's picture bullet is not carried, so the level
// shows its own text. No value, and nothing changed, when either numbering part is absent, the rider has
// no such list or template, or the template defers to a numbering style (w:numStyleLink).
std::optional<std::string> copy_list(const std::string& num_id, Element main_numbering, Element rider_numbering,
                                     ListMap& num_map, NsidSource& nsids, const StyleResolver& resolve);

// The w:lvl that list `num_id` draws its numbers from at level `ilvl`, level overrides in the w:num not
// consulted; empty when the numbering part is absent, `num_id` is absent or "0", or a link is missing.
Element _level(Element numbering, const std::optional<std::string>& num_id, int ilvl);

// True when no paragraph of the main document part shows style `style_id`'s own numbering: each
// paragraph whose w:pStyle is exactly that id has a w:numPr of its own (or none uses the style). False
// when `main_doc` is empty. Paragraphs in styles based on the style are not looked at.
bool style_numbering_unused(std::string_view style_id, Element main_doc);

// The same answer for many styles from one walk of the main document part, taken at the first
// question; asked while only styles and numbering change, never its paragraphs.
class StyleNumberingUse {
public:
    explicit StyleNumberingUse(Element main_doc) : main_doc_(main_doc) {}
    bool unused(std::string_view style_id);

private:
    Element main_doc_;
    bool walked_ = false;
    std::set<std::string, std::less<>> shown_;  // styles of paragraphs without a w:numPr of their own
};

// For each wanted rider paragraph style, in the set's order, that is numbered in the rider while its
// main-document counterpart's own numbering is nowhere in use and does not already look the same at
// that level: gives the main style a copy of the rider's list. Gives the display names of the main
// styles so renumbered; nothing when any of the four parts is absent.
std::vector<std::string> numbering_from_rider(Element main_styles, Element rider_styles,
                                              const std::set<std::string>& style_ids, Element main_doc,
                                              Element main_numbering, Element rider_numbering, ListMap& num_map,
                                              NsidSource& nsids);

// The markup of a level's look: its LEVEL_LOOK children of the given names that are present, in order.
std::vector<std::string> _level_look(Element level, std::span<const char* const> names = LEVEL_LOOK);

}  // namespace engine
