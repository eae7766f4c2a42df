// Formatting deltas and their descriptions.
#include "engine/styles/formatting.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
namespace {

using PropertyKey = std::pair<std::string, std::string>;  // namespace URI, local name

// The properties of a container by name; of two children with one name the later one counts.
std::map<PropertyKey, Element> properties_of(Element container) {
    std::map<PropertyKey, Element> properties;
    for (Element child = container.first_element(); child; child = child.next_element()) {
        if (child.is_any(NOT_A_PROPERTY)) continue;
        properties[{std::string(child.namespace_uri()), std::string(child.local_name())}] = child;
    }
    return properties;
}

// The text nodes right after a node, up to the next node of another kind.
std::string tail_of(Element node) {
    std::string tail;
    for (Element next = node.next_sibling(); next && next.is_text(); next = next.next_sibling())
        tail += next.content();
    return tail;
}

// Two nodes with the same markup, prefixes aside: for elements the same name, the same attributes in
// the same order and the same child nodes; for anything else the same content.
bool same_markup(Element a, Element b) {
    if (a.is_element() != b.is_element() || a.is_text() != b.is_text()) return false;
    if (!a.is_element()) return a.content() == b.content();
    if (!(a.name() == b.name())) return false;
    const std::vector<Attribute> a_attributes = a.attributes();
    const std::vector<Attribute> b_attributes = b.attributes();
    if (a_attributes.size() != b_attributes.size()) return false;
    for (std::size_t i = 0; i < a_attributes.size(); ++i)
        if (!(a_attributes[i].name == b_attributes[i].name) || a_attributes[i].value != b_attributes[i].value)
            return false;
    Element x = a.first_child();
    Element y = b.first_child();
    for (; x && y; x = x.next_sibling(), y = y.next_sibling())
        if (!same_markup(x, y)) return false;
    return !x && !y;
}

// The word for a local name: no value when the name is never mentioned.
std::optional<std::string_view> word_for(std::string_view local) {
    for (const FormatWord& entry : FORMAT_WORDS)
        if (local == entry.local) {
            if (entry.word == nullptr) return std::nullopt;
            return entry.word;
        }
    return local;
}

bool is_off_value(const std::optional<std::string>& val) {
    return val && (*val == "0" || *val == "false" || *val == "off" || *val == "none");
}

std::string alignment_phrase(std::string_view val) {
    if (val == "center") return "centred";
    if (val == "both") return "justified";
    if (val == "left" || val == "start") return "left-aligned";
    if (val == "right" || val == "end") return "right-aligned";
    return "alignment";
}

// Properties whose switching off is worded "not ..." rather than "... removed".
constexpr std::string_view NEGATABLE[] = {"b", "i", "u", "strike", "dstrike", "caps", "smallCaps", "highlight"};

std::string phrase_for(const PropertyChange& entry, std::string_view word) {
    const Element element = entry.value.element();
    const std::optional<std::string> val = element ? element.attribute(w("val")) : std::nullopt;
    const bool off = !element || is_off_value(val);
    if (element && entry.local == "vertAlign") {
        if (val == "superscript") return "superscript";
        if (val == "subscript") return "subscript";
        return "normal position";
    }
    if (element && entry.local == "jc") return alignment_phrase(val.value_or(""));
    if (off && std::find(std::begin(NEGATABLE), std::end(NEGATABLE), entry.local) != std::end(NEGATABLE)) {
        if (entry.local == "highlight") return "highlight removed";
        return "not " + std::string(word);
    }
    if (!element) return std::string(word) + " removed";
    return std::string(word);
}

}  // namespace

bool _same(Element a, Element b) {
    const std::vector<Attribute> a_attributes = a.attributes();
    const std::vector<Attribute> b_attributes = b.attributes();
    if (a_attributes.size() != b_attributes.size()) return false;
    // An element never holds one attribute name twice, so a match for each of a's suffices.
    for (const Attribute& attribute : a_attributes) {
        const std::optional<std::string> other = b.attribute(attribute.name);
        if (!other || *other != attribute.value) return false;
    }
    const std::vector<Element> a_children = a.child_elements();
    const std::vector<Element> b_children = b.child_elements();
    if (a_children.size() != b_children.size()) return false;
    for (std::size_t i = 0; i < a_children.size(); ++i)
        if (!same_markup(a_children[i], b_children[i]) || tail_of(a_children[i]) != tail_of(b_children[i]))
            return false;
    return true;
}

FormatDelta property_delta(Element before, Element after) {
    const std::map<PropertyKey, Element> old_properties = properties_of(before);
    const std::map<PropertyKey, Element> new_properties = properties_of(after);
    std::vector<PropertyKey> names;
    for (const auto& [name, element] : old_properties) names.push_back(name);
    for (const auto& [name, element] : new_properties) names.push_back(name);
    // std::string compares as unsigned bytes, and UTF-8 byte order is code point order.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    FormatDelta delta;
    for (const PropertyKey& name : names) {
        const auto old_entry = old_properties.find(name);
        const auto new_entry = new_properties.find(name);
        const bool in_both = old_entry != old_properties.end() && new_entry != new_properties.end();
        if (in_both && _same(old_entry->second, new_entry->second)) continue;
        PropertyChange entry{name.first, name.second, {}};
        if (new_entry != new_properties.end()) entry.value = new_entry->second.clone();
        delta.push_back(std::move(entry));
    }
    return delta;
}

std::string describe_delta(const FormatDelta& delta) {
    std::vector<std::string> phrases;
    for (const PropertyChange& entry : delta) {
        const std::optional<std::string_view> word = word_for(entry.local);
        if (!word) continue;
        std::string phrase = phrase_for(entry, *word);
        if (std::find(phrases.begin(), phrases.end(), phrase) == phrases.end()) phrases.push_back(std::move(phrase));
    }
    if (phrases.empty()) return "formatting";
    std::string description;
    for (const std::string& phrase : phrases) description += (description.empty() ? "" : ", ") + phrase;
    return description;
}

}  // namespace engine
