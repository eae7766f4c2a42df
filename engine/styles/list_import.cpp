// Copying rider lists into the main numbering, and rider numbering for styles the main document numbers by hand.
#include "engine/styles/list_import.h"

#include <algorithm>
#include <climits>

#include "engine/package/properties.h"
#include "engine/package/vocabulary.h"
#include "engine/styles/style_map.h"
#include "engine/styles/styles_internal.h"

namespace engine {
namespace {

using styles_internal::own_list;

// A list or template id as a whole number, when it is decimal digits only and fits in an int.
std::optional<long long> digits_value(const std::optional<std::string>& text) {
    if (!text || text->empty() || text->size() > 10) return std::nullopt;
    if (!std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return std::stoll(*text);
}

// The next id after the largest digits-only value of the attribute on the root's children of that name;
// `first` when there is none, and no value when the next one would not fit in an int.
std::optional<std::string> next_id(Element numbering, QName child, QName attribute, long long first) {
    long long largest = first - 1;
    for (Element entry : numbering.children(child))
        if (const std::optional<long long> value = digits_value(entry.attribute(attribute)))
            largest = std::max(largest, *value);
    if (largest >= INT_MAX) return std::nullopt;
    return std::to_string(largest + 1);
}

Element child_with(Element parent, QName name, QName attribute, std::string_view value) {
    for (Element entry : parent.children(name))
        if (entry.attribute(attribute) == value) return entry;
    return Element();
}

// What a copied level refers to in the rider: its paragraph style, re-pointed at the main document's
// (or dropped when it has none), and its picture bullet, which needs a picture the numbering part does
// not carry; without the reference Word falls back to the level's own text.
void translate_levels(Element holder, const StyleResolver& resolve) {
    for (Element level : holder.descendants(w("lvl"))) {
        for (Element bullet : level.children(w("lvlPicBulletId"))) bullet.remove();
        for (Element style : level.children(w("pStyle"))) {
            const std::optional<std::string> mapped = resolve(style.attribute_or(w("val"), ""));
            if (mapped)
                style.set_attribute(w("val"), *mapped);
            else
                style.remove();
        }
    }
}

std::string hex8(std::uint32_t value) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = DIGITS[value & 0xF];
    return text;
}

}  // namespace

NsidSource::NsidSource() : engine_(std::random_device{}()) {}

NsidSource::NsidSource(std::uint32_t seed) : engine_(seed) {}

std::string NsidSource::next() {
    // mt19937's output is fixed by the standard, the distributions are not: the range is cut by
    // rejection here so every platform draws the same values from the same seed.
    constexpr std::uint32_t LOW = 0x10000000;
    constexpr std::uint32_t SPAN = 0x7FFFFFFF - LOW + 1;
    constexpr std::uint32_t LIMIT = SPAN * 2;  // the largest multiple of SPAN within 32 bits
    std::uint32_t drawn = 0;
    do drawn = static_cast<std::uint32_t>(engine_());
    while (drawn >= LIMIT);
    return hex8(LOW + drawn % SPAN);
}

std::optional<std::string> copy_list(const std::string& num_id, Element main_numbering, Element rider_numbering,
                                     ListMap& num_map, NsidSource& nsids, const StyleResolver& resolve) {
    if (const auto known = num_map.find(num_id); known != num_map.end()) return known->second;
    if (!main_numbering || !rider_numbering) return std::nullopt;
    Element rider_list = child_with(rider_numbering, w("num"), w("numId"), num_id);
    const std::optional<std::string> template_id = rider_list.child(w("abstractNumId")).attribute(w("val"));
    if (!template_id) return std::nullopt;
    Element rider_template = child_with(rider_numbering, w("abstractNum"), w("abstractNumId"), *template_id);
    if (!rider_template || rider_template.child(w("numStyleLink"))) return std::nullopt;
    const std::optional<std::string> new_template_id = next_id(main_numbering, w("abstractNum"), w("abstractNumId"), 0);
    const std::optional<std::string> new_list_id = next_id(main_numbering, w("num"), w("numId"), 1);
    if (!new_template_id || !new_list_id) return std::nullopt;

    Detached template_copy = import_copy(rider_template, main_numbering);
    template_copy.element().set_attribute(w("abstractNumId"), *new_template_id);
    if (Element nsid = template_copy.element().child(w("nsid"))) nsid.set_attribute(w("val"), nsids.next());
    translate_levels(template_copy.element(), resolve);
    Detached list_copy = import_copy(rider_list, main_numbering);
    list_copy.element().set_attribute(w("numId"), *new_list_id);
    for (Element link : list_copy.element().children(w("abstractNumId"))) link.set_attribute(w("val"), *new_template_id);
    translate_levels(list_copy.element(), resolve);

    // Word reads templates before lists: each copy goes after the last of its kind.
    std::vector<Element> templates = main_numbering.children(w("abstractNum"));
    std::vector<Element> lists = main_numbering.children(w("num"));
    Element placed_template;
    if (!templates.empty())
        placed_template = templates.back().insert_after(std::move(template_copy));
    else if (!lists.empty())
        placed_template = lists.front().insert_before(std::move(template_copy));
    else
        placed_template = main_numbering.append(std::move(template_copy));
    if (!lists.empty())
        lists.back().insert_after(std::move(list_copy));
    else
        placed_template.insert_after(std::move(list_copy));

    num_map[num_id] = *new_list_id;
    return new_list_id;
}

Element _level(Element numbering, const std::optional<std::string>& num_id, int ilvl) {
    if (!numbering || !num_id || *num_id == "0") return Element();
    const std::optional<std::string> template_id =
        child_with(numbering, w("num"), w("numId"), *num_id).child(w("abstractNumId")).attribute(w("val"));
    if (!template_id) return Element();
    Element list_template = child_with(numbering, w("abstractNum"), w("abstractNumId"), *template_id);
    return child_with(list_template, w("lvl"), w("ilvl"), std::to_string(ilvl));
}

std::vector<std::string> _level_look(Element level, std::span<const char* const> names) {
    std::vector<std::string> look;
    for (const char* name : names)
        if (Element child = level.child(w(name))) look.push_back(std::string(name) + '\0' + child.serialise());
    return look;
}

bool style_numbering_unused(std::string_view style_id, Element main_doc) { return StyleNumberingUse(main_doc).unused(style_id); }

bool StyleNumberingUse::unused(std::string_view style_id) {
    if (!main_doc_) return false;
    if (!walked_) {
        for (Element paragraph : main_doc_.descendants(w("p"))) {
            Element ppr = paragraph.child(w("pPr"));
            if (ppr.child(w("numPr"))) continue;
            if (std::optional<std::string> style = ppr.child(w("pStyle")).attribute(w("val"))) shown_.insert(std::move(*style));
        }
        walked_ = true;
    }
    return !shown_.contains(style_id);
}

std::vector<std::string> numbering_from_rider(Element main_styles, Element rider_styles,
                                              const std::set<std::string>& style_ids, Element main_doc,
                                              Element main_numbering, Element rider_numbering, ListMap& num_map,
                                              NsidSource& nsids) {
    std::vector<std::string> renumbered;
    if (!main_styles || !rider_styles || !main_numbering || !rider_numbering) return renumbered;
    const StyleMap styles(main_styles, rider_styles);
    const StyleResolver resolve = [&styles](const std::string& id) { return styles.map(id, "paragraph"); };
    StyleNumberingUse numbering_use(main_doc);
    for (const std::string& id : style_ids) {
        Element rider_style = styles_internal::find_style(rider_styles, id);
        if (!rider_style || rider_style.attribute(w("type")) != "paragraph") continue;
        const std::optional<NumPr> rider_list = own_list(rider_style);
        if (!rider_list) continue;
        const std::optional<std::string> main_id = styles.map(id, "paragraph");
        if (!main_id || !numbering_use.unused(*main_id)) continue;
        Element main_style = styles_internal::find_style(main_styles, *main_id);
        if (!main_style) continue;
        if (const std::optional<NumPr> main_list = own_list(main_style)) {
            const std::span<const char* const> compared(LEVEL_LOOK, 2);  // numFmt and lvlText
            if (_level_look(_level(main_numbering, main_list->num_id, rider_list->level), compared) ==
                _level_look(_level(rider_numbering, rider_list->num_id, rider_list->level), compared))
                continue;
        }
        const std::optional<std::string> copied =
            copy_list(*rider_list->num_id, main_numbering, rider_numbering, num_map, nsids, resolve);
        if (!copied) continue;

        Element ppr = main_style.child(w("pPr"));
        if (!ppr) {
            Element before = styles_internal::first_of(main_style, {w("rPr"), w("tblPr")});
            ppr = before ? before.insert_before(main_style.make(w("pPr"))) : main_style.append(main_style.make(w("pPr")));
        }
        for (Element old : ppr.children(w("numPr"))) old.remove();
        Element numpr = ppr.append(ppr.make(w("numPr")));
        numpr.append(numpr.make(w("ilvl"))).set_attribute(w("val"), std::to_string(rider_list->level));
        numpr.append(numpr.make(w("numId"))).set_attribute(w("val"), *copied);
        sort_children(ppr, PPR_ORDER);
        renumbered.push_back(styles_internal::display_name(main_style));
    }
    return renumbered;
}

}  // namespace engine
