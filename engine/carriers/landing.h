// Where the rider's content landed in the main document, as the finished transfers know it: what the
// rider's comments and cross-references need to find their place.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>

#include "engine/package/xml.h"
#include "engine/rider/pool.h"

namespace engine {

// What one pool's finished transfer tells of its rider paragraphs. Everything is borrowed from the
// transfer, which outlives every reader.
struct Landing {
    const RiderPool* rider = nullptr;
    const std::map<int, std::optional<Element>>* matched = nullptr;  // paragraph matches, failures too
    const std::map<int, Element>* placed_new = nullptr;             // new paragraphs placed
    const std::unordered_map<Element, Element>* placed_rows = nullptr;    // rider w:tr to its main copy
    const std::unordered_map<Element, Element>* placed_tables = nullptr;  // rider w:tbl to its main copy
    std::function<std::optional<Element>(int)> match_now;            // matches a rider paragraph on demand
};

// A main paragraph found for a rider paragraph: `exact` when it is the paragraph's own counterpart,
// not the counterpart of a paragraph near it.
struct MainPlace {
    Element paragraph;
    bool exact = false;
};

// How far back a rider paragraph without a counterpart looks for one that has: the nearest of these
// many paragraphs before it stands in for it.
inline constexpr int NEAREST_BEFORE = 29;

// The main paragraph of a rider paragraph, through the transfer of the pool that read it: its place
// in a row or table copied whole, else its match, its placed new paragraph or a match made now (all
// exact), else the counterpart of one of the paragraphs just before it (not exact). No value when no
// pool read it or nothing was found.
std::optional<MainPlace> main_paragraph_of(Element rider_paragraph, std::span<const Landing> landings);

// The paragraph a marker stands for: the paragraph around it, or for a marker between paragraphs the
// first paragraph after it (`forward`) or the last one before it. Empty when there is none.
Element paragraph_at(Element marker, bool forward);

}  // namespace engine
