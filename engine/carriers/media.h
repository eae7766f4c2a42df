// Pictures, charts and hyperlinks carried from the rider into the main document with their parts.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/editor/hooks.h"
#include "engine/package/package.h"
#include "engine/package/xml.h"

namespace engine {

// The relationships part of a part "{folder}/{file}": "{folder}/_rels/{file}.rels".
std::string rels_name(std::string_view part);

// The package entry a relationship of `owner` points at: a target relative to the owner's folder, or
// an absolute part name ("/word/media/a.png"), with "." and ".." folded and back-slashes read as
// forward slashes. No value for a target that climbs out of the package or names no file.
std::optional<std::string> resolve_target(std::string_view owner, std::string_view target);

// The reverse: the target by which `owner` reaches the entry `destination`, relative to the owner's
// folder with forward slashes ("media/zl_image1.png" from "word/document.xml").
std::string relative_target(std::string_view owner, std::string_view destination);

// The content type to register for a file extension (without its dot, any case) when the rider's own
// content types have none.
std::string fallback_content_type(std::string_view extension);

// One relationship of a rider part, as its relationships part states it.
struct Relationship {
    std::string type;
    std::string target;
    bool external = false;
};

// Carries what copied rider markup refers to through relationship ids: pictures, charts with the
// parts they link to, and hyperlinks. One bridge serves a run. Before anything is copied it says
// whether everything a rider graphic refers to can travel (`problem`); it remembers every copy the
// editor makes (`track`), and once the run's content stands it copies the files and parts into the
// output, adds relationships to the relationships part of the story part where each reference now
// sits, registers content types and points the copies at the new ids (`finish`).
//
// A copy's references are marked when it is tracked and looked for in the main story parts at the
// end, so a copy that was never placed, or was dropped again, is simply not found.
class MediaBridge : public MediaHooks {
public:
    // Reads the relationships of the rider's story parts, its content types and its entry names. Both
    // packages are borrowed for the run.
    // Throws XmlError when one of those parts does not parse.
    MediaBridge(const Package& rider, const Package& main, const PartsMap& rider_parts, const PartsMap& main_parts);
    MediaBridge(const MediaBridge&) = delete;
    MediaBridge& operator=(const MediaBridge&) = delete;

    std::optional<std::string> problem(Element object) override;
    void track(Element copy, Element source) override;

    // Makes a rider part that is not a story part (the comments part, say) known under its entry
    // name, so that its graphics can be judged and its copies carried; its relationships are read
    // when first needed.
    void add_rider_part(const std::string& name, Element root);

    // Carries the references of `copy`, a copy of the rider's `source`, into the output part named
    // `part` at once: the files and parts they need into `extra`, relationships into that part's own
    // relationships part (created when missing), content types registered, drawings numbered. For
    // content placed in a part that is written out before the run finishes, such as the comments part.
    void carry(Element copy, Element source, const std::string& part, ExtraMap& extra);

    // Links and copies everything tracked that stands in a main story part, building on what `extra`
    // already holds (relationships, content types). Called once, after every other change to the
    // story parts.
    void finish(ExtraMap& extra);

private:
    struct Pending {
        std::string attribute;   // local name in the relationships namespace
        std::string rider_part;  // empty when the copy's source was in no known rider part
        std::string rider_id;
    };
    class Session;

    std::string _rider_part_of(Element element) const;
    const std::map<std::string, Relationship>& _rider_rels(const std::string& part);
    std::optional<std::string> _problem_of(const std::string& part, const std::string& id);
    std::string _rider_bytes(const std::string& entry) const;
    // The largest drawing id in the main story parts and below `roots`, or of those already given.
    long long _largest_drawing_id(std::span<const Element> roots) const;

    const Package& rider_;
    const Package& main_;
    const PartsMap& main_parts_;
    std::unordered_map<Element, std::string> rider_roots_;
    std::map<std::string, std::map<std::string, Relationship>> rider_rels_;
    std::optional<Document> rider_types_;
    std::set<std::string> rider_entries_;
    std::vector<Pending> pending_;
    int drawings_ = 0;                           // copied drawings waiting for their ids
    long long next_drawing_ = 0;                 // 0 until the first drawing is numbered
    std::map<std::string, std::string> copied_;  // rider entry to output entry
};

}  // namespace engine
