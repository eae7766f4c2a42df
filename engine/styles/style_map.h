// Which main-document style a rider style id stands for, which styles are numbered, and the defaults.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "engine/package/xml.h"

namespace engine {

// Answers questions about the styles of the two documents of a run. Word derives a style's id from its
// name in the language of the installation, so the same style can have different ids in the rider and
// the main document: styles are matched by display name first and by id second.
//
// Built from the two w:styles roots (an empty handle for a package without a styles part), it reads
// every w:style at any depth once, keeps what it needs as strings and borrows nothing afterwards; it
// never changes either part, and never changes itself after construction. A style without a
// w:styleId cannot be referred to and is left out.
class StyleMap {
public:
    StyleMap(Element main_styles, Element rider_styles);
    StyleMap(StyleMap&&) = default;
    StyleMap& operator=(StyleMap&&) = default;
    StyleMap(const StyleMap&) = delete;
    StyleMap& operator=(const StyleMap&) = delete;

    // Every style id of the main document.
    const std::set<std::string>& ids() const { return ids_; }
    // The rider's display name for a style id, for messages; the id itself when the rider names no
    // such style.
    std::string name(std::string_view rider_id) const;
    // The main document's style for a rider style id: the style of the same type and display name
    // (compared in full Unicode lower case), else the style with the same id and type; no value when
    // there is neither, or the id is empty. `kind` ("paragraph", "character", "table") stands in for
    // the type when the rider does not give one.
    std::optional<std::string> map(std::string_view rider_id, std::string_view kind) const;
    // Whether a style carries list numbering itself or through its w:basedOn chain; the walk looks at
    // 12 styles at most, which also ends a loop of w:basedOn.
    bool numbered(std::string_view sid) const;
    bool rider_numbered(std::string_view sid) const;
    // The paragraph style marked as default (the last so marked); no value when none is.
    const std::optional<std::string>& default_para() const { return main_.default_para; }
    const std::optional<std::string>& rider_default_para() const { return rider_.default_para; }

private:
    struct Style {
        std::optional<std::string> type;  // w:type; no value when absent
        std::optional<std::string> name;  // the display name; no value when the style gives none
    };
    // What one styles part says, read the same way for both documents.
    struct Styles {
        std::map<std::string, Style> styles;
        std::map<std::string, std::string> based_on;
        std::set<std::string> numbered_direct;
        std::optional<std::string> default_para;
    };
    static Styles _read(Element styles_root, bool id_as_name);
    static bool _numbered(const Styles& styles, std::string_view sid);

    Styles main_;
    Styles rider_;
    std::set<std::string> ids_;
    // (type, lower-cased display name) to the first main style filed so; a style without a name is
    // filed under the empty name.
    std::map<std::pair<std::optional<std::string>, std::string>, std::string> by_name_;
};

}  // namespace engine
