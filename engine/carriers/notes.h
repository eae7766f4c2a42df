// New footnotes and endnotes: copied with the reference that the rider inserted, then renumbered.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/editor/editor.h"
#include "engine/editor/hooks.h"
#include "engine/package/package.h"
#include "engine/package/xml.h"

namespace engine {

// Copies the rider's new notes into the main document when the editor copies their references, and
// puts the main document's notes back into reading order at the end of the run. One bridge serves a
// run; notes that the rider shares with the main document are the footnote and endnote pools' work.
//
// It borrows both story-part maps and the editor; the main document's notes parts and their
// references are changed in place.
class NotesBridge : public NotesHooks {
public:
    NotesBridge(const PartsMap& rider_parts, PartsMap& main_parts, Editor& editor);

    // True when the rider has an ordinary note behind the reference, the main document has a notes
    // part of its kind, and the media bridge can carry every graphic in the note. A note that itself
    // holds a note reference is never copied: Word writes none, and copying it could go round forever.
    bool can_copy(Element reference) override;
    // Copies the note behind a reference inside a copy of rider content, prepared like all copied
    // content and with its drafting notes cut out, under the next free id, which the reference takes.
    void copy(Element reference) override;

    // Renumbers the notes of every kind copied into, so that ids and stored order follow the order of
    // the references. Ordinary notes are numbered from one above the largest id of the separator and
    // continuation notes, which keep theirs, so no two notes share an id.
    void tidy();

    // The notes copied in, for the self-check to leave out.
    const std::vector<Element>& copied_elements() const { return copied_elements_; }

private:
    Element _rider_note(Element reference) const;
    void _tidy(const std::string& part);

    const PartsMap& rider_parts_;
    PartsMap& main_parts_;
    Editor& editor_;
    std::set<std::string> copied_;  // the notes parts copied into
    std::vector<Element> copied_elements_;
};

}  // namespace engine
