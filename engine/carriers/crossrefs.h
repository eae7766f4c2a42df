// Cross-references in inserted text linked to the corresponding clauses of the main document.
#pragma once

#include <span>

#include "engine/carriers/landing.h"
#include "engine/editor/editor.h"
#include "engine/package/package.h"

namespace engine {

inline constexpr const char* CROSSREF_NOT_LINKED_REASON =
    "Inserted, but its cross-reference couldn't be linked to the right clause in the main document. Please redo the "
    "cross-reference in Word (References > Cross-reference).";

// Points every REF and PAGEREF field the editor copied at the main document's counterpart of the rider
// clause it names: a "_Ref" bookmark already on that paragraph, or a bookmark added around the whole
// paragraph (the rider's name, or "_RefZL{k}_{name}" when the main document uses that name). A field
// that cannot be linked keeps the rider's name and its applied insertion turns to review, flagged for
// checking. Changes only the main document's story parts and those records.
void link_crossrefs(Editor& editor, std::span<const Landing> landings, const PartsMap& rider_parts,
                    PartsMap& main_parts);

}  // namespace engine
