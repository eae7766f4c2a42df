// New footnotes and endnotes: copied with the reference that the rider inserted, then renumbered.
#include "engine/carriers/notes.h"

#include <algorithm>
#include <map>
#include <optional>

#include "engine/package/text.h"
#include "engine/package/vocabulary.h"
#include "engine/rider/notes.h"

namespace engine {
namespace {

// Carries a footnote or endnote from the rider into the main document's notes part and then puts
// the notes there in order. For each inserted reference can_copy is asked first; copy then clones
// the note, gives it and its reference a provisional id and remembers the part. Once the copies
// are done, tidy renumbers each remembered part in the reading order of its references. Footnotes
// and endnotes take the same path and differ in the names kept here.
struct NoteKind {
    const char* part;
    QName note;
    QName reference;
    const char* label;  // where a drafting note cut out of such a note is reported
};
constexpr NoteKind FOOTNOTE = {"word/footnotes.xml", w("footnote"), w("footnoteReference"), "Footnote"};
constexpr NoteKind ENDNOTE = {"word/endnotes.xml", w("endnote"), w("endnoteReference"), "Endnote"};

// Whatever isn't an endnote reference counts as a footnote reference, so callers pass nothing but
// these two.
const NoteKind& kind_of(Element reference) { return reference.is(w("endnoteReference")) ? ENDNOTE : FOOTNOTE; }
const NoteKind& kind_of_part(std::string_view part) { return part == ENDNOTE.part ? ENDNOTE : FOOTNOTE; }

// Reads an optional minus and up to 12 digits, which std::stoll can hold. "-1" gives -1; an empty
// value, a lone "-", "1a" or a longer number gives nothing, and callers skip such ids.
std::optional<long long> note_id(Element note) {
    const std::string value = note.attribute_or(w("id"), "");
    const std::size_t digits = value.starts_with('-') ? 1 : 0;
    if (value.size() == digits || value.size() - digits > 12) return std::nullopt;
    if (!std::all_of(value.begin() + static_cast<long>(digits), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(value);
}

// Separators and continuation notices: a note type other than an ordinary note's.
bool special(Element note) {
    const std::optional<std::string> type = note.attribute(w("type"));
    return type && *type != "normal";
}

}  // namespace

NotesBridge::NotesBridge(const PartsMap& rider_parts, PartsMap& main_parts, Editor& editor)
    : rider_parts_(rider_parts), main_parts_(main_parts), editor_(editor) {}

// Ids are compared as text and the first match wins. An empty element means that the part or the
// note isn't there.
Element NotesBridge::_rider_note(Element reference) const {
    const NoteKind& kind = kind_of(reference);
    const std::string id = reference.attribute_or(w("id"), "");
    const Document* part = rider_parts_.find(kind.part);
    if (part == nullptr) return {};
    for (Element note : part->root().children(kind.note))
        if (note.attribute_or(w("id"), "") == id) return note;
    return {};
}

// Must be asked before `copy`, which returns without a word when it can't work. A notes part is
// not created, so the main document needs one already; a note that holds note references itself is
// refused, and so is one with a graphic the media bridge can't carry.
bool NotesBridge::can_copy(Element reference) {
    const NoteKind& kind = kind_of(reference);
    const Element note = _rider_note(reference);
    if (!note || special(note) || !main_parts_.contains(kind.part)) return false;
    if (!note.descendants_any(NOTE_REFS).empty()) return false;
    for (Element graphic : note.descendants_any(NEVER_COPY))
        if (editor_.media() == nullptr || editor_.media()->problem(graphic)) return false;
    return true;
}

void NotesBridge::copy(Element reference) {
    const NoteKind& kind = kind_of(reference);
    const Element rider = _rider_note(reference);
    Document* main = main_parts_.find(kind.part);
    if (!rider || main == nullptr) return;  // refused by can_copy beforehand
    Element root = main->root();

    Detached made = import_copy(rider, root);
    Element note = made.element();
    // The copy is paired with its rider note before the steps below, which can change its content.
    if (editor_.media() != nullptr) editor_.media()->track(note, rider);
    editor_.track_crossrefs(note, nullptr);
    editor_.prepare_clone(note);

    const std::vector<Element> insertions = note.descendants_any(INS_TAGS);
    // Read before the drafting notes are cut out, since that can take the insertion naming the
    // author with it.
    const std::string author = insertions.empty() ? "Unknown" : author_date(insertions.front()).author;
    strip_notes_in(note, editor_.finder(), [&](std::u32string_view text) {
        editor_.skipped().push_back({author, kind.label, std::u32string(text)});
    });

    // Starting from 0 keeps negative ids out of the count: with -1, 0, 1 and 4 in the part the new
    // note gets 5.
    long long largest = 0;
    for (Element existing : root.children(kind.note))
        if (const std::optional<long long> id = note_id(existing)) largest = std::max(largest, *id);
    const std::string id = std::to_string(largest + 1);
    note.set_attribute(w("id"), id);
    // The reference now holds the main document's id and no longer the rider's, so `copy` must not
    // be called on it again.
    reference.set_attribute(w("id"), id);
    copied_elements_.push_back(root.append(std::move(made)));
    copied_.insert(kind.part);
}

void NotesBridge::tidy() {
    for (const std::string& part : copied_) _tidy(part);
}

void NotesBridge::_tidy(const std::string& name) {
    const NoteKind& kind = kind_of_part(name);
    Document* part = main_parts_.find(kind.part);
    if (part == nullptr) return;
    Element root = part->root();

    // Filed by id, the later of two notes with one id winning; the special notes in their order.
    std::map<std::string, Element> filed;
    std::vector<Element> specials;
    // Ordinary notes are numbered on from the highest special id. Separators -1 and 0 leave it at
    // 0, so the first note becomes 1; with 0 and 1 the first becomes 2.
    long long base = 0;
    for (Element note : root.children(kind.note)) {
        filed[note.attribute_or(w("id"), "")] = note;
        if (!special(note)) continue;
        specials.push_back(note);
        if (const std::optional<long long> id = note_id(note)) base = std::max(base, *id);
    }

    // Numbers in reading order of the references, then for the notes no reference reaches.
    std::map<std::string, std::string> renumbered;  // old id to new id
    std::vector<Element> ordered;
    long long next = base + 1;
    const auto number = [&](const std::string& old_id, Element note) {
        renumbered[old_id] = std::to_string(next++);
        ordered.push_back(note);
    };
    // Gathered once, before any id changes, and used again at the end to rewrite the same
    // references.
    std::vector<Element> references;
    for (const auto& [name, story] : main_parts_)
        for (Element reference : story.root().descendants(kind.reference)) references.push_back(reference);
    for (Element reference : references) {
        const std::string id = reference.attribute_or(w("id"), "");
        const auto note = filed.find(id);
        // Passes over references to no note or to a special one. A second reference to the same
        // note finds it already numbered, so both share one number.
        if (note != filed.end() && !special(note->second) && !renumbered.contains(id)) number(id, note->second);
    }
    for (Element note : root.children(kind.note)) {
        const std::string id = note.attribute_or(w("id"), "");
        if (filed[id] == note && !special(note) && !renumbered.contains(id)) number(id, note);
    }

    // Everything is detached first and appended afterwards, special notes leading, so the part's
    // order follows the numbers.
    std::vector<Detached> moved;
    for (Element note : specials) moved.push_back(note.remove());
    for (Element note : ordered) {
        // The new id is looked up by the old one, which this call overwrites.
        note.set_attribute(w("id"), renumbered[note.attribute_or(w("id"), "")]);
        moved.push_back(note.remove());
    }
    for (Detached& note : moved) root.append(std::move(note));
    // References still hold old ids here, and each is looked up once. With 2 becoming 1 and 1
    // becoming 2, a reference to 2 ends at 1 and isn't sent on to 2. An id without an entry stays
    // as it is.
    for (Element reference : references)
        if (const auto found = renumbered.find(reference.attribute_or(w("id"), "")); found != renumbered.end())
            reference.set_attribute(w("id"), found->second);
}

}  // namespace engine
