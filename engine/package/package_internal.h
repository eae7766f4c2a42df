// Reading a package's story parts without building their trees, for the author census.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/package/xml.h"
#include "engine/package/zip.h"

namespace engine {

// The entries of the story parts, in the order load_parts reads them: pool order, then number, then
// archive order.
std::vector<std::size_t> story_entries(const ZipReader& archive);

// Reads a part element by element without building its tree: `visit` gets each element in document
// order, with its name and attributes but none of its content, and the handle is valid only during
// the call. False when the part cannot be read so (it is malformed, declares a document type or has
// no root element); `visit` may have seen some elements by then, and the caller reads the part with
// Document::parse, which refuses it with the usual message.
bool scan_elements(std::string_view bytes, const std::function<void(Element)>& visit);

}  // namespace engine
