// The XML layer: owning documents, borrowed element handles and detached nodes over libxml2.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// libxml2 stays behind this header: only xml.cpp includes it, so nothing else can call it.
struct _xmlDoc;
struct _xmlNode;
struct _xmlParserCtxt;

namespace engine {

// How deep a part may nest its elements, the root counting as the first level. Word writes a few
// dozen levels; every walk over a tree may recurse once per level, so a part nested deeper is refused
// while it is parsed, before any walk meets it.
inline constexpr int MAX_NESTING = 1000;

inline constexpr const char* W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* W14_NS = "http://schemas.microsoft.com/office/word/2010/wordml";
inline constexpr const char* W15_NS = "http://schemas.microsoft.com/office/word/2012/wordml";
inline constexpr const char* R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* CT_NS = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr const char* WP_NS = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr const char* MC_NS = "http://schemas.openxmlformats.org/markup-compatibility/2006";
inline constexpr const char* XML_NS = "http://www.w3.org/XML/1998/namespace";

// A name is a namespace URI and a local name; prefixes never take part in comparisons.
// An attribute without a namespace has the empty URI.
struct QName {
    const char* ns;
    const char* local;

    friend bool operator==(const QName& a, const QName& b) {
        return std::strcmp(a.local, b.local) == 0 && std::strcmp(a.ns, b.ns) == 0;
    }
};

constexpr QName w(const char* local) { return {W_NS, local}; }
constexpr QName w14(const char* local) { return {W14_NS, local}; }
constexpr QName r(const char* local) { return {R_NS, local}; }
constexpr QName mc(const char* local) { return {MC_NS, local}; }
constexpr QName plain(const char* local) { return {"", local}; }  // an attribute in no namespace
inline constexpr QName XML_SPACE = {XML_NS, "space"};

class Detached;
class Element;

// One attribute as read from the tree; the name points into the tree and lives as long as it does.
struct Attribute {
    QName name;
    std::string value;
};

// A borrowed, pointer-sized handle on any node of a tree (element, text, comment, ...). It is valid
// while its document lives and the node stays in it. An empty handle is false and answers every query
// emptily; mutating through an empty handle is a bug.
class Element {
public:
    Element() = default;
    explicit Element(_xmlNode* node) : node_(node) {}

    explicit operator bool() const { return node_ != nullptr; }
    friend bool operator==(Element a, Element b) { return a.node_ == b.node_; }
    _xmlNode* raw() const { return node_; }  // for the XML layer's own files only

    bool is_element() const;
    bool is_text() const;  // a text or CDATA node
    bool is(QName name) const;  // an element of exactly this name
    bool is_any(std::span<const QName> names) const;
    QName name() const;  // {"", ""} for a node that is not an element
    std::string_view local_name() const;
    std::string_view namespace_uri() const;
    std::string_view prefix() const;

    Element parent() const;  // empty for the root element
    // The root element of the document the node belongs to, whether or not it stands in its tree
    // (a copy not yet placed belongs to the document it was made in).
    Element document_root() const;
    Element first_child() const;
    Element last_child() const;
    Element next_sibling() const;
    Element previous_sibling() const;
    // Element children only, skipping text, comments and processing instructions.
    Element first_element() const;
    Element next_element() const;
    Element previous_element() const;

    std::vector<Element> children() const;          // every child node, in order
    std::vector<Element> child_elements() const;    // element children, in order
    std::vector<Element> children(QName name) const;
    Element child(QName name) const;  // the first child element of that name, or empty
    // Every descendant element of that name in document order, this element excluded.
    std::vector<Element> descendants(QName name) const;
    std::vector<Element> descendants_any(std::span<const QName> names) const;
    // The nearest proper ancestor of that name, or empty.
    Element ancestor(QName name) const;
    bool has_ancestor_in(std::span<const QName> names) const;

    std::optional<std::string> attribute(QName name) const;
    std::string attribute_or(QName name, std::string_view fallback) const;
    bool has_attribute(QName name) const;
    std::vector<Attribute> attributes() const;
    void set_attribute(QName name, std::string_view value);
    void remove_attribute(QName name);

    // The text of a text node, or the concatenated text of every descendant text node of an element.
    std::string content() const;
    // The node written on its own as the serialiser writes it inside its part, without a declaration.
    std::string serialise() const;
    // A text node gets exactly this text; an element has its children replaced by one text node.
    void set_content(std::string_view text);
    // Gives an element another name in place, keeping its attributes and children (w:t becoming
    // w:delText); the namespace is the one the document already uses for the URI, as for `make`.
    void rename(QName name);

    // These consume the detached node and return it as it now stands in the tree. libxml2 may merge a
    // text node into a text neighbour, so only the returned handle is used afterwards.
    Element append(Detached child);
    Element prepend(Detached child);
    Element insert_before(Detached sibling);  // as this node's previous sibling
    Element insert_after(Detached sibling);   // as this node's next sibling
    // Takes the node out of its tree; it stays in the same document and can be inserted again.
    Detached remove();
    // Frees every child of the node at once, far cheaper than taking them out one by one; handles on
    // any of them, or on anything below, are no longer valid.
    void remove_children();

    // New nodes in this node's document, named with the prefix the document already uses for the URI.
    Detached make(QName name) const;
    Detached make_text(std::string_view text) const;
    // A deep copy in this node's own document, carrying no stray namespace declarations.
    Detached clone() const;

private:
    _xmlNode* node_ = nullptr;
};

// An owning node in no tree: freed with its subtree unless it is inserted somewhere.
class Detached {
public:
    Detached() = default;
    explicit Detached(_xmlNode* node) : node_(node) {}
    Detached(Detached&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
    Detached& operator=(Detached&& other) noexcept;
    Detached(const Detached&) = delete;
    Detached& operator=(const Detached&) = delete;
    ~Detached();

    explicit operator bool() const { return node_ != nullptr; }
    Element element() const { return Element(node_); }
    _xmlNode* release() {
        _xmlNode* node = node_;
        node_ = nullptr;
        return node;
    }

private:
    _xmlNode* node_ = nullptr;
};

// Owns one parsed XML part. Its Elements are valid while it lives; it is move-only.
class Document {
public:
    // Parses one part. Whitespace-only text is kept, huge parts are allowed, comments and processing
    // instructions are kept; nothing is fetched, entities are never expanded, and a part that
    // declares a document type is refused. Malformed XML throws XmlError naming `label`.
    static Document parse(std::string_view bytes, const std::string& label);
    // The same, handing each element to `finished` as soon as its end tag has been read: it is then
    // complete and in its place, and `finished` may change what lies below it (never the element
    // itself or anything above). What `finished` throws is thrown on once the parser has stopped.
    static Document parse(std::string_view bytes, const std::string& label, const std::function<void(Element)>& finished);
    // The same for a part whose bytes come from `source` a piece at a time (it fills up to `size` bytes
    // of `buffer` and returns how many, 0 at the end), so that no copy of the whole part is ever held
    // beside its tree. What `source` throws is thrown on, before anything is said of the XML.
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;
    static Document parse_streamed(const Source& source, const std::string& label,
                                   const std::function<void(Element)>& finished);

    // Frees the tree at once, even after keep_documents_until_exit: for a tree a run is done with long
    // before its end, whose memory the rest of the run then takes up again.
    static void free_now(Document document);

    Document(Document&&) noexcept = default;
    Document& operator=(Document&&) noexcept = default;
    ~Document();

    Element root() const;
    Detached create(QName name) const;
    Detached create_text(std::string_view text) const;
    // UTF-8 with the declaration version 1.0, encoding UTF-8, standalone "yes"; never re-indented.
    std::string serialise() const;
    // The same bytes in pieces of at most a mebibyte, none of them empty, for a large part written out
    // whole: it never needs one block of its size, nor a copy of it.
    std::vector<std::string> serialise_pieces() const;
    // The string values of the nodes an XPath expression selects; the prefixes w, r, w14, mc, wp are
    // bound to their usual namespaces whatever the part itself uses.
    std::vector<std::string> xpath_strings(const char* expression) const;

private:
    struct Free {
        void operator()(_xmlDoc* doc) const noexcept;
    };
    explicit Document(_xmlDoc* doc) : doc_(doc) {}
    // The parse itself, with the guards every parse has; `run` reads the part with the context given.
    static Document _parse(const std::string& label, const std::function<void(Element)>& finished,
                           const std::function<_xmlDoc*(_xmlParserCtxt*)>& run);
    std::unique_ptr<_xmlDoc, Free> doc_;
};

// Prepares libxml2, once per process whoever calls first; every parse calls it, so calling it early
// (as the programs' mains do) only moves that moment.
void initialise_xml();

// From now on a document let go is kept whole, still reachable, until the process ends, instead of
// being freed node by node: a program that ends after its one run (the command line) saves that time,
// and the system takes the memory back at once. Whatever lives on (the tests, the desktop
// application) never calls it and frees everything.
void keep_documents_until_exit();

// A deep copy of `source` (from any document) rebuilt in the document of `target_context`: every
// element and attribute is created afresh there, so the copy speaks the target's own prefixes.
Detached import_copy(Element source, Element target_context);

// Removes and frees each element with everything inside it. The elements come in document order, as
// descendants() gives them, and may lie one inside another: the innermost go first, so that none is
// reached after the removal of an element holding it has freed it.
void remove_each(const std::vector<Element>& elements);

}  // namespace engine

// Elements hash by the node they name, so they can key unordered maps (paragraph to index and the like).
template <>
struct std::hash<engine::Element> {
    std::size_t operator()(engine::Element element) const noexcept { return std::hash<const void*>{}(element.raw()); }
};
