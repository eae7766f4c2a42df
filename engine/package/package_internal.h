// Reading a package's story parts without building their trees, for the author census.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/package/xml.h"
#include "engine/package/zip.h"

namespace engine {

// The entries of the story parts, in the order load_parts reads them: pool order, then number, then
// archive order.
std::vector<std::size_t> story_entries(const ZipReader& archive);

// One element as a scan meets it: its name and attributes, none of its content. It points into the
// parser's buffers and is valid only during the call that hands it over.
class ScannedElement {
public:
    ScannedElement(const unsigned char* local, const unsigned char* uri, int attribute_count,
                   const unsigned char* const* attributes)
        : local_(local), uri_(uri), attribute_count_(attribute_count), attributes_(attributes) {}
    bool is(QName name) const;
    bool is_any(std::span<const QName> names) const;
    // The value of the first attribute of this name, as the parsed tree holds it; no value when absent.
    std::optional<std::string> attribute(QName name) const;

private:
    const unsigned char* local_;
    const unsigned char* uri_;  // null for no namespace
    int attribute_count_;
    const unsigned char* const* attributes_;
};

// Reads a part element by element without building anything: `visit` gets each element in document
// order. False when the part cannot be read so (it is malformed, declares a document type, nests
// past MAX_NESTING or has no root element); `visit` may have seen some elements by then, and the
// caller reads the part with Document::parse, which refuses it with the usual message. What `visit`
// throws is thrown on once the parser has stopped.
bool scan_elements(std::string_view bytes, const std::function<void(const ScannedElement&)>& visit);

}  // namespace engine
