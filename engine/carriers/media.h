// Pictures, charts and hyperlinks carried from the rider into the main document with their parts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace engine
