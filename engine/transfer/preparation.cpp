// The preparation of styles and lists, and the writing of the parts it changed.
#include "engine/transfer/preparation.h"

#include <algorithm>

#include "engine/package/tables.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"
#include "engine/styles/style_import.h"

namespace engine {
namespace {

// Brings the rider's styles and lists that inserted content needs into the main document's parsed
// parts, then writes the parts that changed. The stages edit the main elements in place and share
// their results through `health`. `put_styles_and_numbering` decides from those records alone what
// to serialise, so it has to run after the stages; a change left unrecorded would never reach the
// output.
void append(std::vector<std::string>& to, const std::vector<std::string>& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace

void prepare_note_styles(const PartsMap& rider_parts, Element main_styles, Element rider_styles, Health& health) {
    bool inserted_note = false;
    // One note reference inside an insertion, in any part, settles the matter. The author isn't
    // looked at here, unlike in the table stage.
    for (const auto& [name, part] : rider_parts)
        for (Element reference : part.root().descendants_any(NOTE_REFS))
            inserted_note = inserted_note || reference.has_ancestor_in(INS_TAGS);
    if (inserted_note) append(health.styles_added, add_note_styles(main_styles, rider_styles));
}

void prepare_table_styles(const PartsMap& rider_parts, const std::set<std::string>& selected, Element main_styles,
                          Element rider_styles, Health& health) {
    std::set<std::string> ids;
    for (const auto& [name, part] : rider_parts)
        for (Element table : part.root().descendants(w("tbl"))) {
            const std::vector<Element> rows = rows_of(table);
            // `all_of` is true for an empty range, so without the `empty` test a table with no
            // rows would count as inserted. The marks may come from different selected authors,
            // but one unmarked row rules the table out.
            const bool inserted_whole = !rows.empty() && std::all_of(rows.begin(), rows.end(), [&](Element row) {
                for (Element mark : row.child(w("trPr")).children(w("ins")))
                    if (selected.count(author_date(mark).author) != 0) return true;
                return false;
            });
            if (!inserted_whole) continue;
            // Descendants take in nested tables too, and the set keeps a style used by several
            // tables from being asked for twice.
            for (Element style : table.descendants(w("tblStyle")))
                if (std::optional<std::string> id = style.attribute(w("val"))) ids.insert(*id);
        }
    if (!ids.empty())
        append(health.styles_added, add_table_styles(main_styles, rider_styles, {ids.begin(), ids.end()}));
}

void prepare_comment_styles(Element main_styles, Element rider_styles, Health& health) {
    append(health.styles_added, add_note_styles(main_styles, rider_styles, COMMENT_STYLE_NAMES));
}

void prepare_styles_and_lists(const PartsMap& rider_parts, const std::set<std::string>& selected, Element main_doc,
                              Element main_styles, Element rider_styles, Element main_numbering,
                              Element rider_numbering, bool use_rider_style_definitions, NsidSource& nsids,
                              Health& health) {
    // Counted before the missing styles are added, because that step may already add lists to the
    // main numbering.
    const std::size_t lists_before = main_numbering.children(w("num")).size();
    const std::set<std::string> wanted = styles_wanted(rider_parts, selected);
    const StylesAdded missing = add_missing_styles(main_styles, rider_styles, {wanted.begin(), wanted.end()},
                                                   main_numbering, rider_numbering, nsids);
    append(health.styles_added, missing.names);
    // Put in front of the notes already there, while the notes on redefined styles go to the end.
    health.style_notes.insert(health.style_notes.begin(), missing.notes.begin(), missing.notes.end());
    // Changes from here on are measured against the numbering as the missing styles left it.
    const std::string numbering_after_missing = main_numbering ? main_numbering.serialise() : "";

    // Both later steps get this same map, numbering first and redefinition second.
    ListMap lists;
    health.styles_renumbered = numbering_from_rider(main_styles, rider_styles, wanted, main_doc, main_numbering,
                                                    rider_numbering, lists, nsids);
    if (use_rider_style_definitions) {
        const StylesAdded updated = use_rider_styles(main_styles, rider_styles, wanted, main_numbering, rider_numbering,
                                                     lists, nsids, main_doc);
        health.styles_updated = updated.names;
        append(health.style_notes, updated.notes);
    }
    // The count shows lists that came with missing styles, which the text snapshot already
    // contains. The text shows later edits that leave the count alone: one list whose level goes
    // from "%1." to "Article %1" is still one list, yet the part must be written.
    health.lists_copied = main_numbering && (main_numbering.children(w("num")).size() != lists_before ||
                                             main_numbering.serialise() != numbering_after_missing);
}

void put_styles_and_numbering(const Health& health, const std::optional<Document>& main_styles,
                              const std::optional<Document>& main_numbering, ExtraMap& extra) {
    const bool styles_changed =
        !health.styles_added.empty() || !health.styles_updated.empty() || !health.styles_renumbered.empty();
    // Renumbering counts as a style change because the style's own list reference lives in the
    // styles part.
    if (styles_changed && main_styles) extra.set("word/styles.xml", main_styles->serialise());
    if (health.lists_copied && main_numbering) extra.set("word/numbering.xml", main_numbering->serialise());
}

}  // namespace engine
