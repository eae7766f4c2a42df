// Linking copied cross-references to bookmarks of the main document.
#include "engine/carriers/crossrefs.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <unordered_set>

#include "engine/package/text.h"

namespace engine {
namespace {

// Repoints the REF and PAGEREF fields copied from the rider at bookmarks in the main document. It
// first indexes the rider's bookmarks by name, then gathers the main document's bookmark names,
// ids and field nodes in one pass, and only then edits. Each rider name is resolved once and
// remembered, so fields that share it share one target. An id counts only as an optional minus and
// 1 to 12 digits, which std::stoll can read without throwing.
bool whole_number(const std::string& text) {
    const std::size_t digits = text.starts_with('-') ? 1 : 0;
    return text.size() > digits && text.size() - digits <= 12 &&
           std::all_of(text.begin() + static_cast<long>(digits), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name after "REF" or "PAGEREF" at the start of the field code replaced, everything else kept.
std::string relinked(const std::string& code, const std::string& name) {
    // Decoded to code points so that is_space and the offsets work on whole characters. In "
    // PAGEREF  _Ref100 \p \h " the name runs from 10 to 17, and the double space and the switches
    // survive.
    const std::u32string text = to_utf32(code);
    std::size_t at = 0;
    while (at < text.size() && is_space(text[at])) ++at;
    while (at < text.size() && !is_space(text[at])) ++at;  // the field's kind
    while (at < text.size() && is_space(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !is_space(text[end])) ++end;
    return to_utf8(text.substr(0, at)) + name + to_utf8(text.substr(end));
}

// Only an applied record is downgraded, so one that already has another status keeps its own
// reason. The record may be null.
void flag(Change* record) {
    if (record == nullptr || record->status != Status::applied) return;
    record->status = Status::review;
    record->check = true;
    record->reason = CROSSREF_NOT_LINKED_REASON;
}

// Drops leading underscores so that the name can follow a prefix ending in one: "_Ref100" gives
// "Ref100", then "_RefZL2_Ref100".
std::string stripped(const std::string& name) {
    const std::size_t first = name.find_first_not_of('_');
    return first == std::string::npos ? std::string() : name.substr(first);
}

}  // namespace

// The copies must already be in main_parts, because a field not found there is skipped without a
// flag.
void link_crossrefs(Editor& editor, std::span<const Landing> landings, const PartsMap& rider_parts,
                    PartsMap& main_parts) {
    if (editor.crossrefs().empty()) return;

    // emplace keeps the first bookmark when a name occurs twice.
    std::map<std::string, Element> rider_bookmarks;
    for (const auto& [name, part] : rider_parts)
        for (Element bookmark : part.root().descendants(w("bookmarkStart")))
            rider_bookmarks.emplace(bookmark.attribute_or(w("name"), ""), bookmark);
    std::set<std::string> names;
    long long next_id = 1;
    bool any_id = false;
    // A copy that was never placed is not in any part; its field is only known by the node it was,
    // so placement is decided by looking the node up, never by reading it.
    std::unordered_set<Element> placed_fields;
    for (const auto& [name, part] : main_parts) {
        for (Element bookmark : part.root().descendants(w("bookmarkStart"))) {
            names.insert(bookmark.attribute_or(w("name"), ""));
            const std::string id = bookmark.attribute_or(w("id"), "");
            if (!whole_number(id)) continue;
            // The first id read replaces the default 1, and later ones can only raise it: 4, 8, 9
            // give 10.
            next_id = any_id ? std::max(next_id, std::stoll(id) + 1) : std::stoll(id) + 1;
            any_id = true;
        }
        for (Element field : part.root().descendants(w("instrText"))) placed_fields.insert(field);
    }

    std::map<std::string, std::string> linked;  // the rider's bookmark name to the main document's
    for (const CrossRef& reference : editor.crossrefs()) {
        if (!placed_fields.contains(reference.instr)) continue;
        std::string target;
        if (const auto earlier = linked.find(reference.bookmark); earlier != linked.end()) {
            target = earlier->second;
        } else {
            const auto bookmark = rider_bookmarks.find(reference.bookmark);
            if (bookmark == rider_bookmarks.end()) {
                // Failures aren't remembered in linked, so every field naming this bookmark flags
                // its own record.
                flag(reference.change);
                continue;
            }
            const Element rider_paragraph = paragraph_at(bookmark->second, true);
            const std::optional<MainPlace> place =
                rider_paragraph ? main_paragraph_of(rider_paragraph, landings) : std::nullopt;
            if (!place || !place->exact) {
                flag(reference.change);
                continue;
            }
            Element paragraph = place->paragraph;
            // This also finds a "_Ref" bookmark added earlier in this loop, so two rider names for
            // one paragraph share it.
            for (Element there : paragraph.descendants(w("bookmarkStart")))
                if (const std::string name = there.attribute_or(w("name"), ""); name.starts_with("_Ref")) {
                    target = name;
                    break;
                }
            if (target.empty()) {
                target = reference.bookmark;
                // The rider's own name is tried first, then k = 2, 3 and so on until one is free
                // in all main parts.
                for (int k = 2; names.contains(target); ++k)
                    target = "_RefZL" + std::to_string(k) + "_" + stripped(reference.bookmark);
                names.insert(target);
                const std::string id = std::to_string(std::min<long long>(next_id++, INT_MAX));
                Detached start = paragraph.make(w("bookmarkStart"));
                start.element().set_attribute(w("id"), id);
                start.element().set_attribute(w("name"), target);
                // Paragraph properties must stay the first child of w:p, so the start marker goes
                // after them.
                if (Element properties = paragraph.child(w("pPr")))
                    properties.insert_after(std::move(start));
                else
                    paragraph.prepend(std::move(start));
                Element end = paragraph.append(paragraph.make(w("bookmarkEnd")));
                end.set_attribute(w("id"), id);
            }
            linked.emplace(reference.bookmark, target);
        }
        // The reference is const, so the handle is copied; the edit still reaches the node in the
        // main document.
        Element code = reference.instr;
        code.set_content(relinked(code.content(), target));
    }
}

}  // namespace engine
