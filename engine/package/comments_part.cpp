// The comments part's names, registration and story markers.
#include "engine/package/comments_part.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace engine {
namespace {

// Keeps the package's bookkeeping in step with its comments and builds the markup that ties a
// comment to the text. New ids come from a scan of the existing comments, registration edits the
// content types and the document relationships in place, and the marker functions return detached
// elements for the caller to insert. Registering is repeatable: a second call for the same part
// finds both entries and adds nothing.
constexpr QName CT_OVERRIDE = {CT_NS, "Override"};
constexpr QName RELATIONSHIP = {PKG_REL_NS, "Relationship"};

bool same_ascii_ignoring_case(std::string_view a, std::string_view b) {
    // The four-iterator form also compares lengths, so a name that is only a prefix of the other
    // does not match.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

IdSequence comment_ids(Element comments_root) {
    std::int64_t largest = -1;
    std::set<std::int64_t> taken;
    for (Element comment : comments_root.children(w("comment"))) {
        const std::string id = comment.attribute_or(w("id"), "");
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
        // Skips ids that are not wholly a non-negative number: "12a" stops before the end, "-3" is
        // negative, and one too big for 64 bits reports an error.
        if (id.empty() || error != std::errc() || end != id.data() + id.size() || value < 0) continue;
        largest = std::max(largest, value);
        // An id past the limit still raises the largest, but is not stored: the set is needed only
        // for ids that could be handed out again.
        if (value <= MAX_WORD_ID) taken.insert(value);
    }
    return IdSequence(largest, std::move(taken));
}

void register_part(Element content_types, Element document_rels, const PartRegistration& part) {
    bool listed = false;
    for (Element child = content_types.first_element(); child && !listed; child = child.next_element())
        listed = same_ascii_ignoring_case(child.attribute_or(plain("PartName"), ""), part.part_name);
    if (!listed) {
        Element entry = content_types.append(content_types.make(CT_OVERRIDE));
        entry.set_attribute(plain("PartName"), part.part_name);
        entry.set_attribute(plain("ContentType"), part.content_type);
    }

    std::set<std::string> ids;
    for (Element relationship : document_rels.children(RELATIONSHIP)) {
        // Returning here leaves a content type override added above in place; the two
        // registrations are decided independently.
        if (relationship.attribute_or(plain("Type"), "") == part.rel_type) return;
        ids.insert(relationship.attribute_or(plain("Id"), ""));
    }
    // With rId1 and rId3 present the new relationship becomes rId2.
    int n = 1;
    while (ids.contains("rId" + std::to_string(n))) ++n;
    Element relationship = document_rels.append(document_rels.make(RELATIONSHIP));
    relationship.set_attribute(plain("Id"), "rId" + std::to_string(n));
    relationship.set_attribute(plain("Type"), part.rel_type);
    relationship.set_attribute(plain("Target"), part.target);
}

Document current_or_new(const Package& main, const ExtraMap& extra, const std::string& name,
                        const std::string& empty_root) {
    if (std::optional<Document> part = current_part(main, extra, name)) return std::move(*part);
    return Document::parse(std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + "\n" +
                               empty_root,
                           name);
}

Detached comment_marker(Element place, const char* tag, std::int64_t id) {
    Detached marker = place.make(w(tag));
    marker.element().set_attribute(w("id"), std::to_string(id));
    return marker;
}

Detached comment_reference_run(Element place, std::int64_t id, const std::optional<std::string>& style) {
    Detached run = place.make(w("r"));
    if (style) {
        // The properties go in before the reference mark because WordprocessingML requires w:rPr
        // to be the first child of a run.
        Element properties = run.element().append(place.make(w("rPr")));
        properties.append(place.make(w("rStyle"))).set_attribute(w("val"), *style);
    }
    run.element().append(comment_marker(place, "commentReference", id));
    return run;
}

}  // namespace engine
