// The health record of a run: list statistics, what happened to styles, and the untracked differences.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/results/untracked.h"
#include "engine/styles/list_health.h"

namespace engine {

// Built by the driver once the output's parts are settled; read by the report and the front ends.
struct Health {
    std::optional<ListStats> before;          // the main document's lists as they were; none without a numbering part
    std::optional<RemovalCounts> removed;     // none unless the clean-up ran
    std::vector<std::string> styles_added;    // in the order added: note, table, comment, then other styles
    std::vector<std::string> style_notes;     // remarks from importing or updating styles
    bool lists_copied = false;                // the numbering part changed while styles were prepared
    std::vector<std::string> styles_updated;  // redefined from the rider, when the user asked for it
    std::vector<std::string> styles_renumbered;  // numbering taken from the rider
    std::optional<UntrackedSummary> untracked;   // none when the two documents read the same
};

}  // namespace engine
