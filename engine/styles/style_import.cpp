// Copying the styles that inserted content needs from the rider, and redefining styles from the rider.
#include "engine/styles/style_import.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_set>
#include <utility>

#include "engine/package/properties.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"
#include "engine/styles/style_map.h"
#include "engine/styles/styles_internal.h"

namespace engine {
namespace {

using styles_internal::display_name;
using styles_internal::find_style;
using styles_internal::first_of;
using styles_internal::lower;
using styles_internal::own_list;
using styles_internal::remove_rsids;

constexpr QName REFERENCES[] = {w("basedOn"), w("link"), w("next")};

bool is_true(const std::optional<std::string>& flag) {
    return flag && (*flag == "1" || *flag == "true" || *flag == "on");
}

// A style's name as the imports compare names: its w:name in lower case, or its id in lower case.
std::string style_name(Element style) { return lower(display_name(style)); }

// The rider's styles by id (the first of an id counts), kept in document order.
class RiderStyles {
public:
    explicit RiderStyles(Element root) {
        for (Element style : root.descendants(w("style"))) {
            const std::optional<std::string> id = style.attribute(w("styleId"));
            if (!id || by_id_.count(*id) != 0) continue;
            by_id_.emplace(*id, style);
            order_.push_back(style);
        }
    }
    Element find(const std::string& id) const {
        const auto found = by_id_.find(id);
        return found != by_id_.end() ? found->second : Element();
    }
    const std::vector<Element>& in_order() const { return order_; }

private:
    std::map<std::string, Element> by_id_;
    std::vector<Element> order_;
};

// The main document's styles as a step grows them: ids, names, and the style each (type, display
// name) is filed under, first come first served as in the style map; plus the ids this step gave the
// rider styles it copied, so that references between copies follow them.
class MainStyles {
public:
    MainStyles(Element root, const RiderStyles& rider) : rider_(rider) {
        for (Element style : root.descendants(w("style"))) {
            const std::optional<std::string> id = style.attribute(w("styleId"));
            if (!id) continue;
            _file(*id, style.attribute(w("type")), display_name(style));
        }
    }

    bool has_id(const std::string& id) const { return types_.count(id) != 0; }
    bool has_name(const std::string& lowered) const { return names_.count(lowered) != 0; }

    // Files a copy of the rider style `rider_id` under the id it was given.
    void add_copy(const std::string& rider_id, const std::string& new_id, Element rider_style) {
        _file(new_id, rider_style.attribute(w("type")), display_name(rider_style));
        copies_[rider_id] = new_id;
    }

    // The first id from "{id}2" up that no style has.
    std::string free_id(const std::string& id) const {
        for (int n = 2;; ++n)
            if (std::string candidate = id + std::to_string(n); !has_id(candidate)) return candidate;
    }

    // The main style that a reference in rider markup to `rider_id` means: the copy this step made of
    // it, else the main style of the rider style's type and name, else a main style of that id and type.
    // `kind` stands in for the type where the rider does not define the style.
    std::optional<std::string> resolve(const std::string& rider_id, const std::string& kind) const {
        if (const auto copied = copies_.find(rider_id); copied != copies_.end()) return copied->second;
        Element rider_style = rider_.find(rider_id);
        const std::string type = rider_style ? rider_style.attribute_or(w("type"), kind) : kind;
        if (const std::optional<std::string> name = rider_style.child(w("name")).attribute(w("val")); name && !name->empty())
            if (const auto hit = by_name_.find({type, lower(*name)}); hit != by_name_.end()) return hit->second;
        if (const auto same = types_.find(rider_id); same != types_.end() && same->second == type)
            return rider_id;
        return std::nullopt;
    }

private:
    void _file(const std::string& id, const std::optional<std::string>& type, const std::string& name) {
        types_.emplace(id, type);
        names_.insert(lower(name));
        by_name_.try_emplace({type.value_or(""), lower(name)}, id);
    }

    const RiderStyles& rider_;
    std::map<std::string, std::optional<std::string>> types_;
    std::set<std::string> names_;
    std::map<std::pair<std::string, std::string>, std::string> by_name_;
    std::map<std::string, std::string> copies_;
};

// The type a reference from a style of type `type` expects: a link joins a paragraph style and a
// character style, the other references stay within the type.
std::string referenced_kind(Element reference, const std::string& type) {
    if (!reference.is(w("link"))) return type;
    return type == "character" ? "paragraph" : "character";
}

// Re-points a copy's references at the main document's styles. What finds nothing goes to
// `unresolved`, which gives the replacement id or no value to drop the reference.
template <typename Fallback>
void point_references(Element copy, const MainStyles& main, Fallback unresolved) {
    const std::string type = copy.attribute_or(w("type"), "paragraph");
    for (const QName& name : REFERENCES)
        for (Element reference : copy.children(name)) {
            std::optional<std::string> target = main.resolve(reference.attribute_or(w("val"), ""), referenced_kind(reference, type));
            if (!target) target = unresolved(reference);
            if (target)
                reference.set_attribute(w("val"), *target);
            else
                reference.remove();
        }
}

Detached copy_properties(Element rider_properties, Element main_styles) {
    Detached copy = import_copy(rider_properties, main_styles);
    remove_rsids(copy.element());
    return copy;
}

// A copy never becomes the main document's default style: that would restyle every paragraph, run or
// table of the main document that names no style of its own.
Detached copy_style(Element rider_style, Element main_styles) {
    Detached copy = copy_properties(rider_style, main_styles);
    copy.element().remove_attribute(w("default"));
    return copy;
}

// The first (up to) two entries of a comparable form: what decides whether two definitions differ.
std::vector<std::string> deciding(std::vector<std::string> form) {
    if (form.size() > 2) form.resize(2);
    return form;
}

// Word's order of a list level's children; others follow, keeping their order.
constexpr const char* LEVEL_ORDER[] = {"start",  "numFmt",         "lvlRestart", "pStyle", "isLgl", "suff",
                                       "lvlText", "lvlPicBulletId", "legacy",     "lvlJc",  "pPr",   "rPr"};

// The main list level takes the rider level's look: each look child is replaced by the rider's, if any.
void take_look(Element main_level, Element rider_level) {
    for (const char* name : LEVEL_LOOK) {
        for (Element old : main_level.children(w(name))) old.remove();
        if (Element theirs = rider_level.child(w(name))) main_level.append(import_copy(theirs, main_level));
    }
    sort_children(main_level, LEVEL_ORDER);
}

}  // namespace

std::vector<std::string> add_note_styles(Element main_styles, Element rider_styles, std::span<const char* const> names) {
    std::vector<std::string> added;
    if (!main_styles || !rider_styles) return added;
    const RiderStyles rider(rider_styles);
    MainStyles main(main_styles, rider);
    const std::set<std::string> wanted(names.begin(), names.end());
    std::optional<std::string> default_para;
    for (Element style : main_styles.descendants(w("style")))
        if (style.attribute(w("type")) == "paragraph" && is_true(style.attribute(w("default")))) {
            default_para = style.attribute(w("styleId"));
            if (default_para) break;
        }

    // All are filed before any reference is looked at, so references between them stay.
    std::vector<Element> taken;
    for (Element style : rider.in_order()) {
        const std::string id = style.attribute_or(w("styleId"), "");
        const std::string name = style_name(style);
        if (wanted.count(name) == 0 || main.has_name(name) || main.has_id(id)) continue;
        main.add_copy(id, id, style);
        taken.push_back(style);
    }
    for (Element style : taken) {
        Element copy = main_styles.append(copy_style(style, main_styles));
        const bool paragraph = copy.attribute(w("type")) == "paragraph";
        point_references(copy, main, [&](Element reference) {
            return paragraph && reference.is(w("basedOn")) ? default_para : std::nullopt;
        });
        added.push_back(style_name(style));
    }
    return added;
}

std::vector<std::string> add_table_styles(Element main_styles, Element rider_styles,
                                          const std::vector<std::string>& style_ids) {
    std::vector<std::string> added;
    if (!main_styles || !rider_styles) return added;
    const RiderStyles rider(rider_styles);
    MainStyles main(main_styles, rider);
    std::deque<std::string> queue(style_ids.begin(), style_ids.end());
    std::vector<Element> copies;
    while (!queue.empty()) {
        const std::string id = queue.front();
        queue.pop_front();
        Element style = rider.find(id);
        if (!style || style.attribute(w("type")) != "table" || main.has_id(id) || main.has_name(style_name(style)))
            continue;
        copies.push_back(main_styles.append(copy_style(style, main_styles)));
        main.add_copy(id, id, style);
        added.push_back(style_name(style));
        if (const std::optional<std::string> base = style.child(w("basedOn")).attribute(w("val")); base && !main.has_id(*base))
            queue.push_back(*base);
    }
    for (Element copy : copies) point_references(copy, main, [](Element) { return std::optional<std::string>(); });
    return added;
}

std::set<std::string> styles_wanted(const PartsMap& rider_parts, const std::set<std::string>& selected) {
    std::set<std::string> wanted;
    auto by_selected = [&](Element revision) { return selected.count(author_date(revision).author) != 0; };
    for (const auto& [name, part] : rider_parts) {
        for (Element paragraph : part.root().descendants(w("p"))) {
            Element ppr = paragraph.child(w("pPr"));
            if (!ppr) continue;
            bool chosen = false;
            for (Element change : ppr.children(w("pPrChange"))) chosen = chosen || by_selected(change);
            for (Element mark = ppr.child(w("rPr")).first_element(); mark; mark = mark.next_element())
                if (mark.is_any(INS_TAGS)) chosen = chosen || by_selected(mark);
            if (!chosen) continue;
            if (std::optional<std::string> style = ppr.child(w("pStyle")).attribute(w("val"))) wanted.insert(*style);
        }
        for (Element insertion : part.root().descendants_any(INS_TAGS)) {
            if (!by_selected(insertion)) continue;
            constexpr QName STYLE_REFERENCES[] = {w("rStyle"), w("pStyle")};
            for (Element reference : insertion.descendants_any(STYLE_REFERENCES))
                if (std::optional<std::string> style = reference.attribute(w("val"))) wanted.insert(*style);
        }
    }
    return wanted;
}

StylesAdded add_missing_styles(Element main_styles, Element rider_styles, const std::vector<std::string>& style_ids,
                               Element main_numbering, Element rider_numbering, NsidSource& nsids) {
    StylesAdded result;
    if (!main_styles || !rider_styles) return result;
    const RiderStyles rider(rider_styles);
    MainStyles main(main_styles, rider);

    // First what is copied and under which id, following references to styles the main document lacks
    // by name; then the copies, whose references, and whose list levels' styles, can now find every
    // style of the step whatever id it was given.
    struct Copy {
        Element rider_style;
        std::string id;
    };
    std::vector<Copy> copies;
    std::deque<std::string> queue(style_ids.begin(), style_ids.end());
    std::set<std::string> done;
    while (!queue.empty()) {
        const std::string id = queue.front();
        queue.pop_front();
        Element style = rider.find(id);
        if (!style || done.count(id) != 0) continue;
        const std::string type = style.attribute_or(w("type"), "");
        if (type != "paragraph" && type != "character") continue;
        done.insert(id);
        if (main.has_name(style_name(style))) continue;  // the style map finds it by name
        const std::string new_id = main.has_id(id) ? main.free_id(id) : id;
        main.add_copy(id, new_id, style);
        copies.push_back({style, new_id});
        for (const QName& name : REFERENCES) {
            const std::optional<std::string> target = style.child(name).attribute(w("val"));
            if (!target || name == w("next")) continue;
            // A style the rider defines under a name the main document lacks is copied too, even where
            // the main document uses its id for another style.
            Element referenced = rider.find(*target);
            if (referenced && !main.has_name(style_name(referenced))) queue.push_back(*target);
        }
    }

    const StyleResolver resolve = [&main](const std::string& id) { return main.resolve(id, "paragraph"); };
    ListMap num_map;
    for (const Copy& entry : copies) {
        Element copy = main_styles.append(copy_style(entry.rider_style, main_styles));
        copy.set_attribute(w("styleId"), entry.id);
        point_references(copy, main, [](Element) { return std::optional<std::string>(); });
        if (const std::optional<NumPr> list = own_list(copy)) {
            Element numpr = copy.child(w("pPr")).child(w("numPr"));
            if (const std::optional<std::string> copied =
                    copy_list(*list->num_id, main_numbering, rider_numbering, num_map, nsids, resolve)) {
                for (Element num_id : numpr.children(w("numId"))) num_id.set_attribute(w("val"), *copied);
            } else {
                numpr.remove();
                result.notes.push_back("the numbering of style \"" + style_name(entry.rider_style) +
                                       "\" couldn't be copied, so it was added without it");
            }
        }
        result.names.push_back(style_name(entry.rider_style));
    }
    return result;
}

std::vector<std::string> _canon_style(Element style) {
    std::vector<std::string> form;
    const Detached copy = style.clone();
    remove_rsids(copy.element());
    for (Element num_id : copy.element().descendants(w("numId"))) num_id.set_attribute(w("val"), "#");
    for (Element child = copy.element().first_element(); child; child = child.next_element())
        if (child.is(w("basedOn")) || child.is(w("pPr")) || child.is(w("rPr"))) form.push_back(child.serialise());
    return form;
}

StylesAdded use_rider_styles(Element main_styles, Element rider_styles, const std::set<std::string>& style_ids,
                             Element main_numbering, Element rider_numbering, ListMap& num_map, NsidSource& nsids,
                             Element main_doc) {
    StylesAdded result;
    if (!main_styles || !rider_styles) return result;
    // Names and ids stay as they are below, so one map serves every style.
    const StyleMap styles(main_styles, rider_styles);
    const StyleResolver resolve = [&styles](const std::string& id) { return styles.map(id, "paragraph"); };
    std::unordered_set<Element> levels_changed;
    StyleNumberingUse numbering_use(main_doc);
    for (const std::string& id : style_ids) {
        Element rider_style = find_style(rider_styles, id);
        if (!rider_style) continue;
        const std::string type = rider_style.attribute_or(w("type"), "");
        if (type != "paragraph" && type != "character") continue;
        const std::optional<std::string> main_id = styles.map(id, type);
        if (!main_id) continue;
        Element main_style = find_style(main_styles, *main_id);
        if (!main_style) continue;

        const std::optional<NumPr> rider_list = own_list(rider_style);
        const std::optional<NumPr> main_list = own_list(main_style);
        Element rider_level;
        Element main_level;
        if (rider_list) {
            rider_level = _level(rider_numbering, rider_list->num_id, rider_list->level);
            main_level = _level(main_numbering, main_list ? main_list->num_id : std::nullopt, rider_list->level);
        }
        if (deciding(_canon_style(rider_style)) == deciding(_canon_style(main_style)) &&
            rider_list.has_value() == main_list.has_value() &&
            (!rider_level || _level_look(rider_level) == _level_look(main_level)))
            continue;

        for (Element old : main_style.children(w("pPr"))) old.remove();
        for (Element old : main_style.children(w("rPr"))) old.remove();
        Detached ppr;
        Detached rpr;
        if (Element theirs = rider_style.child(w("pPr"))) ppr = copy_properties(theirs, main_styles);
        if (Element theirs = rider_style.child(w("rPr"))) rpr = copy_properties(theirs, main_styles);

        if (Element numpr = ppr.element().child(w("numPr")); numpr && rider_list) {
            const std::string name = display_name(main_style);
            if (main_list && !numbering_use.unused(*main_id)) {
                // The numbers go on counting in the list the main document uses; its level looks as the rider's.
                for (Element num_id : numpr.children(w("numId"))) num_id.set_attribute(w("val"), *main_list->num_id);
                if (main_level && rider_level && levels_changed.insert(main_level).second) take_look(main_level, rider_level);
            } else if (const std::optional<std::string> copied =
                           copy_list(*rider_list->num_id, main_numbering, rider_numbering, num_map, nsids, resolve)) {
                for (Element num_id : numpr.children(w("numId"))) num_id.set_attribute(w("val"), *copied);
            } else {
                numpr.remove();
                result.notes.push_back("the numbering of style \"" + name + "\" couldn't be brought across");
            }
        }

        Element before = first_of(main_style, {w("tblPr"), w("trPr"), w("tcPr"), w("tblStylePr")});
        for (Detached* part : {&ppr, &rpr}) {
            if (!*part) continue;
            if (before)
                before.insert_before(std::move(*part));
            else
                main_style.append(std::move(*part));
        }

        if (const std::optional<std::string> base = rider_style.child(w("basedOn")).attribute(w("val")))
            if (const std::optional<std::string> mapped = styles.map(*base, type); mapped && *mapped != *main_id) {
                Element based_on = main_style.child(w("basedOn"));
                if (!based_on) {
                    // w:aliases, when there is one, stands between the name and the base.
                    Element after = main_style.child(w("aliases"));
                    if (!after) after = main_style.child(w("name"));
                    based_on = after ? after.insert_after(main_style.make(w("basedOn")))
                                     : main_style.prepend(main_style.make(w("basedOn")));
                }
                based_on.set_attribute(w("val"), *mapped);
            }
        result.names.push_back(display_name(main_style));
    }
    return result;
}

}  // namespace engine
