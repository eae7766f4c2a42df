// Finding the main paragraph of a rider paragraph after the transfer.
#include "engine/carriers/landing.h"

#include <algorithm>

#include "engine/package/text.h"

namespace engine {
namespace {

// The paragraph at the same place in a copy: the copy holds the rider content's paragraphs in the
// same order, so the k-th paragraph of the original is the k-th of the copy.
std::optional<Element> same_place(Element original, Element copy, Element paragraph) {
    const std::vector<Element> ours = original.descendants(w("p"));
    const auto found = std::find(ours.begin(), ours.end(), paragraph);
    if (found == ours.end()) return std::nullopt;
    const std::vector<Element> theirs = copy.descendants(w("p"));
    const auto position = static_cast<std::size_t>(found - ours.begin());
    // A copy that lost paragraphs on the way (another author's insertion undone) no longer lines up.
    if (theirs.size() != ours.size()) return std::nullopt;
    return theirs[position];
}

std::optional<Element> in_copied_content(Element paragraph, const Landing& landing) {
    for (Element up = paragraph.parent(); up; up = up.parent()) {
        if (up.is(w("tr")) && landing.placed_rows != nullptr)
            if (const auto copy = landing.placed_rows->find(up); copy != landing.placed_rows->end())
                return same_place(up, copy->second, paragraph);
        if (up.is(w("tbl")) && landing.placed_tables != nullptr)
            if (const auto copy = landing.placed_tables->find(up); copy != landing.placed_tables->end())
                return same_place(up, copy->second, paragraph);
    }
    return std::nullopt;
}

// The counterpart the transfer already knows: a match or a placed new paragraph.
std::optional<Element> known(const Landing& landing, int index) {
    if (landing.matched != nullptr)
        if (const auto match = landing.matched->find(index); match != landing.matched->end() && match->second)
            return *match->second;
    if (landing.placed_new != nullptr)
        if (const auto placed = landing.placed_new->find(index); placed != landing.placed_new->end() && placed->second)
            return placed->second;
    return std::nullopt;
}

Element first_paragraph_in(Element element, bool forward) {
    if (element.is(w("p"))) return element;
    const std::vector<Element> inside = element.descendants(w("p"));
    if (inside.empty()) return {};
    return forward ? inside.front() : inside.back();
}

}  // namespace

std::optional<MainPlace> main_paragraph_of(Element rider_paragraph, std::span<const Landing> landings) {
    for (const Landing& landing : landings) {
        if (landing.rider == nullptr) continue;
        const auto read = landing.rider->index_of.find(rider_paragraph);
        if (read == landing.rider->index_of.end()) continue;
        const int index = read->second;

        if (const std::optional<Element> copied = in_copied_content(rider_paragraph, landing))
            return MainPlace{*copied, true};
        if (const std::optional<Element> found = known(landing, index)) return MainPlace{*found, true};
        const RiderPara& paragraph = landing.rider->paras[static_cast<std::size_t>(index)];
        if (!normalise(paragraph.orig).empty() && landing.match_now)
            if (const std::optional<Element> found = landing.match_now(index)) return MainPlace{*found, true};
        for (int before = index - 1; before >= 0 && before >= index - NEAREST_BEFORE; --before)
            if (const std::optional<Element> found = known(landing, before)) return MainPlace{*found, false};
        return std::nullopt;
    }
    return std::nullopt;
}

Element paragraph_at(Element marker, bool forward) {
    if (Element around = marker.ancestor(w("p"))) return around;
    for (Element sibling = forward ? marker.next_element() : marker.previous_element(); sibling;
         sibling = forward ? sibling.next_element() : sibling.previous_element())
        if (Element paragraph = first_paragraph_in(sibling, forward)) return paragraph;
    return {};
}

}  // namespace engine
