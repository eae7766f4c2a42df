// Differences between the rider and the main document that are not tracked changes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/package/package.h"

namespace engine {

struct RepeatedReplacement {
    std::string old_words;
    std::string new_words;
    int count = 0;
    friend bool operator==(const RepeatedReplacement&, const RepeatedReplacement&) = default;
};

struct UntrackedExample {
    std::string main_text;   // at most 90 characters, "(nothing)" when empty
    std::string rider_text;
    friend bool operator==(const UntrackedExample&, const UntrackedExample&) = default;
};

// What still differs between the two main texts once every tracked change is rejected.
struct UntrackedSummary {
    int places = 0;       // differing stretches
    int paragraphs = 0;   // the larger side of each stretch, added up
    int total = 0;        // the larger of the two paragraph counts
    bool different = false;  // fewer than half the words shared: another document altogether
    std::vector<RepeatedReplacement> repeated;  // up to three small replacements seen at least 3 times
    std::vector<UntrackedExample> examples;     // for the first stretches, around the first difference
    friend bool operator==(const UntrackedSummary&, const UntrackedSummary&) = default;
};

// No value when the two read the same, or when either has no main text.
std::optional<UntrackedSummary> untracked_differences(const PartsMap& rider_parts, const PartsMap& main_parts,
                                                      int examples = 3);
// The same, with the main document's text given as reject_view reads its word/document.xml (empty when
// it has none), so that a caller holding that view already does not have it read again.
std::optional<UntrackedSummary> untracked_differences(const PartsMap& rider_parts,
                                                      std::span<const std::u32string> main_view, int examples = 3);

// One side of the comparison: the non-empty paragraphs of a main text with every tracked change
// rejected, normalised. Each side is read from its own document alone, so the two can be read on two
// threads while the documents are parsed.
struct UntrackedSide {
    std::vector<std::u32string> paragraphs;
};
// The side of a document's word/document.xml; no paragraphs when it has none.
UntrackedSide untracked_side(const PartsMap& parts);
// The side of a main text as reject_view reads it.
UntrackedSide untracked_side(std::span<const std::u32string> view);
std::optional<UntrackedSummary> untracked_differences(const UntrackedSide& main, const UntrackedSide& rider,
                                                      int examples = 3);

// The summary in one paragraph of plain English; empty for no summary.
std::string describe_untracked(const std::optional<UntrackedSummary>& summary);

}  // namespace engine
