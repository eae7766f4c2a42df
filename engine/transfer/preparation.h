// The driver's stages that prepare the main document's styles and lists before anything is
// transferred, and that put the changed styles and numbering parts into the output.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "engine/package/package.h"
#include "engine/results/health.h"
#include "engine/styles/list_import.h"

namespace engine {

// Each stage works on the main document's parsed parts in place (an empty handle for an absent part)
// and adds what it did to `health`.

// Word's note styles the main document lacks, when some note reference lies inside an insertion.
void prepare_note_styles(const PartsMap& rider_parts, Element main_styles, Element rider_styles, Health& health);

// The table styles of the rider tables that the selected authors inserted whole (every row inserted).
void prepare_table_styles(const PartsMap& rider_parts, const std::set<std::string>& selected, Element main_styles,
                          Element rider_styles, Health& health);

// Word's comment styles the main document lacks, for comments about to be copied.
void prepare_comment_styles(Element main_styles, Element rider_styles, Health& health);

// The styles the selected authors used that the main document lacks, rider numbering for styles whose
// own numbering the main document never shows, and, when asked, styles redefined from the rider; then
// whether the numbering part changed (`lists_copied`).
void prepare_styles_and_lists(const PartsMap& rider_parts, const std::set<std::string>& selected, Element main_doc,
                              Element main_styles, Element rider_styles, Element main_numbering,
                              Element rider_numbering, bool use_rider_style_definitions, NsidSource& nsids,
                              Health& health);

// The styles part when a style was added, updated or renumbered, and the numbering part when it
// changed, serialised into `extra`; a run that changed neither writes neither.
void put_styles_and_numbering(const Health& health, const std::optional<Document>& main_styles,
                              const std::optional<Document>& main_numbering, ExtraMap& extra);

}  // namespace engine
