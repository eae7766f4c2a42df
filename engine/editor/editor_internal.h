// Small markup helpers shared by the editor's own files.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/package/text.h"
#include "engine/package/xml.h"

namespace engine::editor_internal {

// Remarks collected in first-seen order, each once.
class Notes {
public:
    void add(const std::string& note) {
        if (!note.empty() && std::find(notes_.begin(), notes_.end(), note) == notes_.end()) notes_.push_back(note);
    }
    void add_all(const std::vector<std::string>& notes) {
        for (const std::string& note : notes) add(note);
    }
    bool empty() const { return notes_.empty(); }
    const std::vector<std::string>& list() const { return notes_; }
    std::string joined() const {
        std::string out;
        for (const std::string& note : notes_) out += (out.empty() ? "" : "; ") + note;
        return out;
    }

private:
    std::vector<std::string> notes_;
};

// Renames `from` to `to` in the element itself and everywhere below it.
inline void rename_all(Element element, QName from, QName to) {
    if (element.is(from)) element.rename(to);
    for (Element found : element.descendants(from)) found.rename(to);
}

// Removes every child element of that name.
inline void remove_children(Element parent, QName name) {
    for (Element child : parent.children(name)) child.remove();
}

// The w:fldCharType of every field character inside a run, in order.
inline std::vector<std::string> field_markers(Element run) {
    std::vector<std::string> markers;
    for (Element marker : run.descendants(w("fldChar"))) markers.push_back(marker.attribute_or(w("fldCharType"), ""));
    return markers;
}

// The field nesting depth after the markers of one run. An end marker whose field began in an
// earlier paragraph closes nothing here, so the depth never goes below 0.
inline int depth_after(int depth, const std::vector<std::string>& markers) {
    for (const std::string& marker : markers) {
        if (marker == "begin") ++depth;
        if (marker == "end") depth = std::max(0, depth - 1);
    }
    return depth;
}

// A run whose text has something other than whitespace.
inline bool has_text(Element run) { return !normalise(run_text(run)).empty(); }

// The child of that name, made as the first child when there is none.
inline Element child_or_first(Element parent, QName name) {
    if (Element found = parent.child(name)) return found;
    return parent.prepend(parent.make(name));
}

// The paragraph-mark properties (w:rPr) of paragraph properties, made when there are none: before
// the section properties, else before the formatting change, else at the end, as Word orders them.
inline Element mark_properties(Element ppr) {
    if (Element mark = ppr.child(w("rPr"))) return mark;
    if (Element before = ppr.child(w("sectPr")) ? ppr.child(w("sectPr")) : ppr.child(w("pPrChange")))
        return before.insert_before(ppr.make(w("rPr")));
    return ppr.append(ppr.make(w("rPr")));
}

}  // namespace engine::editor_internal
