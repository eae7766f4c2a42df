// The style map over the main document's and the rider's styles parts.
#include "engine/styles/style_map.h"

#include "engine/package/properties.h"
#include "engine/styles/styles_internal.h"

namespace engine {
namespace {

using styles_internal::lower;

// Both styles parts are turned into tables of strings when the map is built, and each later
// question is answered from those tables without going back to the XML. The two parts go through
// _read; the main part is then walked again to fill by_name_, which map() tries before it settles
// for an equal id. The numbering questions share _numbered, each over its own document's tables.
bool is_true(const std::optional<std::string>& flag) {
    return flag && (*flag == "1" || *flag == "true" || *flag == "on");
}

// At most the style and 11 of its ancestors are looked at.
constexpr int NUMBERING_WALK = 12;

}  // namespace

// With id_as_name a style without w:name takes its id as its name. The rider is read without it,
// so such a rider style keeps no name and map() goes straight to the id.
StyleMap::Styles StyleMap::_read(Element styles_root, bool id_as_name) {
    Styles read;
    for (Element style : styles_root.descendants(w("style"))) {
        const std::optional<std::string> id = style.attribute(w("styleId"));
        if (!id) continue;
        Style entry{style.attribute(w("type")), std::nullopt};
        if (const Element name = style.child(w("name")))
            entry.name = name.attribute(w("val"));
        else if (id_as_name)
            entry.name = *id;
        // When an id occurs twice, the type and name of the later style replace those of the
        // earlier one.
        read.styles[*id] = entry;
        if (const std::optional<std::string> base = style.child(w("basedOn")).attribute(w("val")))
            read.based_on[*id] = *base;
        const NumPr numbering = numpr_values(style.child(w("pPr")).child(w("numPr")));
        if (numbering.num_id && *numbering.num_id != "0") read.numbered_direct.insert(*id);
        if (entry.type == "paragraph" && is_true(style.attribute(w("default")))) read.default_para = *id;
    }
    return read;
}

StyleMap::StyleMap(Element main_styles, Element rider_styles)
    : main_(_read(main_styles, true)), rider_(_read(rider_styles, false)) {
    for (const auto& [id, style] : main_.styles) ids_.insert(id);
    // Filed in document order, so the first of two styles sharing type and name keeps the place.
    for (Element style : main_styles.descendants(w("style"))) {
        const std::optional<std::string> id = style.attribute(w("styleId"));
        if (!id) continue;
        std::string name = *id;
        // A w:name without w:val files the style under the empty name, which map() does not look
        // up.
        if (const Element name_element = style.child(w("name"))) name = name_element.attribute_or(w("val"), "");
        by_name_.try_emplace({style.attribute(w("type")), lower(name)}, *id);
    }
}

std::string StyleMap::name(std::string_view rider_id) const {
    const auto found = rider_.styles.find(std::string(rider_id));
    // An empty w:val is still a name and comes back as the empty string.
    if (found != rider_.styles.end() && found->second.name) return *found->second.name;
    return std::string(rider_id);
}

std::optional<std::string> StyleMap::map(std::string_view rider_id, std::string_view kind) const {
    if (rider_id.empty()) return std::nullopt;
    const std::string id(rider_id);
    Style rider{std::string(kind), std::nullopt};
    // An id the rider does not define keeps the caller's kind and no name, so just the id rule
    // below can match it.
    if (const auto found = rider_.styles.find(id); found != rider_.styles.end()) rider = found->second;
    const std::string type = rider.type.value_or(std::string(kind));
    // An empty name says nothing about the style; looking it up would pair it with any nameless style.
    if (rider.name && !rider.name->empty()) {
        const auto hit = by_name_.find({type, lower(*rider.name)});
        if (hit != by_name_.end()) return hit->second;
    }
    // A main style without w:type fails this comparison, because the type sought always has a
    // value.
    if (const auto same = main_.styles.find(id); same != main_.styles.end() && same->second.type == type) return id;
    return std::nullopt;
}

bool StyleMap::_numbered(const Styles& styles, std::string_view sid) {
    std::optional<std::string> current(sid);
    // The starting style takes the first of the 12 steps. From C0 in a chain where each Cn is
    // based on Cn+1, the steps look at C0 to C11, so numbering on C12 is found from C1 but not
    // from C0.
    for (int step = 0; step < NUMBERING_WALK && current; ++step) {
        if (styles.numbered_direct.count(*current) != 0) return true;
        const auto base = styles.based_on.find(*current);
        current = base != styles.based_on.end() ? std::optional<std::string>(base->second) : std::nullopt;
    }
    return false;
}

bool StyleMap::numbered(std::string_view sid) const { return _numbered(main_, sid); }

bool StyleMap::rider_numbered(std::string_view sid) const { return _numbered(rider_, sid); }

}  // namespace engine
