// What the editor asks of the carriers of pictures and notes, so that it does not depend on them.
#pragma once

#include <optional>
#include <string>

#include "engine/package/xml.h"

namespace engine {

// The media bridge as the editor sees it: whether a rider graphic can travel, and a record of every
// copy of rider markup, so that its relationship references can be linked when the run finishes.
class MediaHooks {
public:
    virtual ~MediaHooks() = default;
    // Why the rider's w:drawing, w:object or w:pict cannot be carried, as a sentence for the user;
    // no value when everything it refers to can be.
    virtual std::optional<std::string> problem(Element object) = 0;
    // Remembers `copy`, a deep copy of the rider element `source` made before it is placed.
    virtual void track(Element copy, Element source) = 0;
};

// The notes bridge as the editor sees it: whether the rider note behind a reference can be copied,
// and the copying itself.
class NotesHooks {
public:
    virtual ~NotesHooks() = default;
    // True when the rider note behind this rider w:footnoteReference or w:endnoteReference can be
    // copied into the main document.
    virtual bool can_copy(Element reference) = 0;
    // Copies the note of a reference inside a copy of rider content and points the reference at it.
    virtual void copy(Element reference) = 0;
};

}  // namespace engine
