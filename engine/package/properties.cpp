// Property order and numbering properties.
#include "engine/package/properties.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/package/text.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

// Sorts the children of a property element into a given order, and reads run and numbering
// properties out of paragraphs. sort_children takes its sort key from rank_of, and numpr_values
// takes a w:numPr such as paragraph_numpr returns and reads the level through whole_number. A
// lookup that finds nothing ends in an empty handle or a missing value, not in an error.
int rank_of(Element child, std::span<const char* const> order) {
    if (child.is_element() && child.namespace_uri() == W_NS) {
        const std::string_view local = child.local_name();
        for (std::size_t i = 0; i < order.size(); ++i)
            if (local == order[i]) return static_cast<int>(i);
        // Tested after the list, so an order that names the change record itself decides its
        // place.
        if (local == "rPrChange" || local == "pPrChange") return 1000;
    }
    return 900;
}

// A whole number as Word's own readers take one: surrounding whitespace and a sign allowed.
std::optional<int> whole_number(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Blank text and a lone sign both end here without a value.
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Capping at INT_MAX + 1 after each digit keeps the product within long long however many
        // digits follow, and still lets -2147483648 through, whose magnitude is one above INT_MAX.
        value = std::min<long long>(value * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace

void sort_children(Element element, std::span<const char* const> order) {
    struct Ranked {
        int rank;
        Detached node;
    };
    std::vector<Ranked> children;
    // Removing the first child makes the next one first, so the loop ends once the element is
    // empty.
    while (Element child = element.first_child()) {
        const int rank = rank_of(child, order);
        children.push_back({rank, child.remove()});
    }
    // Children of equal rank, such as two unlisted ones at 900, must keep their document order,
    // which std::sort would not promise.
    std::stable_sort(children.begin(), children.end(),
                     [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
    for (Ranked& child : children) element.append(std::move(child.node));
}

std::optional<Element> first_text_rpr(Element element) {
    if (!element) return std::nullopt;
    for (Element run : element.descendants(w("r"))) {
        // run_text reads w:delText too, so a deleted run can have text and needs the ancestor
        // test.
        if (normalise(run_text(run)).empty() || run.has_ancestor_in(DEL_TAGS)) continue;
        return run.child(w("rPr"));
    }
    return std::nullopt;
}

Element paragraph_numpr(Element paragraph) { return paragraph.child(w("pPr")).child(w("numPr")); }

NumPr numpr_values(Element numpr) {
    NumPr values;
    if (!numpr) return values;
    values.num_id = numpr.child(w("numId")).attribute(w("val"));
    if (const std::optional<std::string> level = numpr.child(w("ilvl")).attribute(w("val")))
        values.level = whole_number(*level).value_or(0);
    return values;
}

}  // namespace engine
