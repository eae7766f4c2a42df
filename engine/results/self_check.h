// The self-check: existing tracked changes survive, and rejecting every change restores the original.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/package/package.h"

namespace engine {

// One revision element as the check recognises it: ids left out, so renumbering does not matter.
struct Fingerprint {
    std::string part;
    std::string element;  // "{namespace}local"
    std::string author;
    std::optional<std::string> date;
    std::u32string text;  // every text node inside, field instructions included, normalised
    std::string parent;   // "{namespace}local" of the parent, empty for none
    friend auto operator<=>(const Fingerprint&, const Fingerprint&) = default;
};

// A multiset of fingerprints that remembers the order in which each was first met.
class FingerprintCounts {
public:
    void add(Fingerprint fingerprint, int count = 1);
    int count(const Fingerprint& fingerprint) const;
    int total() const;
    // Fingerprints in first-met order with their counts.
    const std::vector<std::pair<Fingerprint, int>>& entries() const { return entries_; }
    friend bool operator==(const FingerprintCounts& a, const FingerprintCounts& b);

private:
    std::vector<std::pair<Fingerprint, int>> entries_;
    std::map<Fingerprint, std::size_t> index_;
};

FingerprintCounts revision_fingerprints(const PartsMap& parts);

// No value when every fingerprint of `reference` occurs in `main_parts` at least as often; otherwise
// the message that names the first missing one.
std::optional<std::string> preservation_check(const PartsMap& reference, const PartsMap& main_parts);

// The rejected text of each unit of a story part (each note, or the body, or the root): sorted when
// the units are notes. Notes in `skip` are left out.
std::vector<std::u32string> reject_view(Element root, std::span<const Element> skip = {});

// Canonical character and paragraph formatting after rejection, run-length encoded: each entry is the
// canonical properties and how many consecutive characters (or paragraphs) carry them.
struct FormattingView {
    std::vector<std::pair<std::string, int>> characters;
    std::vector<std::pair<std::string, int>> paragraphs;
    friend bool operator==(const FormattingView&, const FormattingView&) = default;
};
FormattingView formatting_view(Element root, std::span<const Element> skip = {});

// The sorted serialised property children (each with the text that follows it), joined into one key.
std::string _canon(Element props);
// The properties as they were before a tracked formatting change, or the element itself.
Element _rejected_props(Element holder, QName change_tag);

// How one surviving paragraph of a part reads: its own characters in the formatting view, and whether
// a line feed follows it in the rejected text (its mark is not inserted).
struct ParagraphLength {
    int characters = 0;
    bool line_feed = false;
};

// The original's side of the check, taken from the main document's story parts as read, before any
// edit: the same as a fresh load of the package would give, without a second load. Holds copies only,
// so the trees may be edited afterwards.
struct SelfCheckReference {
    struct Part {
        std::string name;
        // reject_view of the part, each line in UTF-8, which holds a document's text in a quarter of
        // the room while the run edits; lines() gives it back as reject_view read it.
        std::vector<std::string> text;
        FormattingView formats;            // formatting_view of the part
        // Each surviving paragraph in order, for a part of exactly one unit; no value otherwise.
        std::optional<std::vector<ParagraphLength>> lengths;

        std::vector<std::u32string> lines() const;
    };
    FingerprintCounts fingerprints;  // revision_fingerprints of the parts
    std::vector<Part> parts;         // in the order of the parts map
};
SelfCheckReference self_check_reference(const PartsMap& main_parts);

// Runs the check over the edited story parts against the original and returns its one message,
// "PASSED (...)" or "FAILED...". Parts that the original lacks are not checked.
std::string self_check(const SelfCheckReference& original, const PartsMap& main_parts,
                       std::span<const Element> copied_notes = {});
// The same, against a fresh load of the main package.
std::string self_check(const std::filesystem::path& main_path, const PartsMap& main_parts,
                       std::span<const Element> copied_notes = {});

}  // namespace engine
