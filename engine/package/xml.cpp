// The XML layer over libxml2: the one file that includes it.
#include "engine/package/xml.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "engine/package/errors.h"
#include "engine/package/package_internal.h"

namespace engine {
namespace {

const xmlChar* as_xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
const char* as_char(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

struct ContextFree {
    void operator()(xmlParserCtxt* context) const noexcept { xmlFreeParserCtxt(context); }
};
struct XPathContextFree {
    void operator()(xmlXPathContext* context) const noexcept { xmlXPathFreeContext(context); }
};
struct XPathObjectFree {
    void operator()(xmlXPathObject* object) const noexcept { xmlXPathFreeObject(object); }
};
struct XmlFree {
    void operator()(xmlChar* text) const noexcept { xmlFree(text); }
};

// One parser setting for every part, read whole or element by element. Whitespace-only text is
// content (no NOBLANKS); huge parts are allowed; entities are never expanded (no NOENT), no DTD is
// loaded and nothing is fetched; libxml2 must not print. Text shorter than two pointers (most
// attribute values: "20", "Arial", "00B11D45") is kept inside its node instead of a block of its own
// (COMPACT), which libxml2's own functions for changing and freeing text all know of.
constexpr int PARSE_OPTIONS =
    XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

constexpr const char* DOCUMENT_TYPE_REFUSED = " declares a document type, which Word documents never do.";
constexpr const char* NESTED_TOO_DEEP = " nests its elements more than 1,000 levels deep, which Word documents never do.";

// True when the bytes, read as ASCII or UTF-8, open with nothing but an optional byte order mark, an
// XML declaration, comments, processing instructions and white space before an element: no document
// type. Any other opening (another encoding, markup the check does not know) gives false.
bool _plain_prolog(std::string_view bytes) {
    std::string_view rest = bytes;
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    for (;;) {
        const std::size_t start = rest.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos) return false;
        rest.remove_prefix(start);
        std::string_view close;
        if (rest.starts_with("<?")) {
            close = "?>";
        } else if (rest.starts_with("<!--")) {
            close = "-->";
        } else {
            return rest.size() >= 2 && rest[0] == '<' && rest[1] != '!' && rest[1] != '?';
        }
        const std::size_t end = rest.find(close, 2);
        if (end == std::string_view::npos) return false;
        rest.remove_prefix(end + close.size());
    }
}

bool is_element_node(const xmlNode* node) { return node != nullptr && node->type == XML_ELEMENT_NODE; }

// Asks for memory that is about to be read; a hint only.
void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// A walk reaches a node's next sibling only after the node's whole subtree, and the nodes of a large
// part lie far apart: asking for the sibling, and for the node's first attribute, on arrival hides
// most of the wait for memory.
void prefetch_sibling(const xmlNode* node) {
    if (node == nullptr) return;
    prefetch(node->next);
    prefetch(node->properties);
}

// Equal C strings; the first characters are compared before the call, as most names differ there.
bool same_text(const char* a, const char* b) {
    return a[0] == b[0] && (a[0] == '\0' || std::strcmp(a + 1, b + 1) == 0);
}

const char* namespace_of(const xmlNode* node) {
    return node->ns != nullptr && node->ns->href != nullptr ? as_char(node->ns->href) : "";
}

bool has_name(const xmlNode* node, QName name) {
    return is_element_node(node) && same_text(as_char(node->name), name.local) &&
           same_text(namespace_of(node), name.ns);
}

bool has_any_name(const xmlNode* node, std::span<const QName> names) {
    if (!is_element_node(node)) return false;
    const char* local = as_char(node->name);
    for (const QName& name : names)
        if (same_text(local, name.local) && same_text(namespace_of(node), name.ns)) return true;
    return false;
}

// The prefix a namespace usually has in Word's parts, used only when a part has never declared it.
const char* _usual_prefix(const char* uri) {
    static constexpr struct {
        const char* uri;
        const char* prefix;
    } KNOWN[] = {
        {W_NS, "w"},   {W14_NS, "w14"}, {W15_NS, "w15"},         {R_NS, "r"},
        {WP_NS, "wp"}, {MC_NS, "mc"},   {PKG_REL_NS, nullptr},   {CT_NS, nullptr},
        {"http://schemas.openxmlformats.org/drawingml/2006/main", "a"},
        {"http://schemas.openxmlformats.org/drawingml/2006/picture", "pic"},
        {"http://schemas.openxmlformats.org/officeDocument/2006/math", "m"},
        {"urn:schemas-microsoft-com:vml", "v"},
        {"urn:schemas-microsoft-com:office:office", "o"},
    };
    for (const auto& known : KNOWN)
        if (std::strcmp(known.uri, uri) == 0) return known.prefix;
    return "ns";
}

bool prefix_taken(const xmlNode* root, const char* prefix) {
    for (const xmlNs* ns = root->nsDef; ns != nullptr; ns = ns->next) {
        if (prefix == nullptr && ns->prefix == nullptr) return true;
        if (prefix != nullptr && ns->prefix != nullptr && std::strcmp(prefix, as_char(ns->prefix)) == 0)
            return true;
    }
    return false;
}

// The declaration in force for `uri` in `doc`, found from the root; declared once on the root with
// `preferred` (or the usual prefix) when the part has never used the namespace.
xmlNs* namespace_in(xmlDoc* doc, const char* uri, const char* preferred = nullptr) {
    if (uri == nullptr || *uri == '\0') return nullptr;
    xmlNode* root = xmlDocGetRootElement(doc);
    assert(root != nullptr && "new nodes are only made in documents that have a root");
    if (xmlNs* ns = xmlSearchNsByHref(doc, root, as_xml(uri))) return ns;
    const char* prefix = preferred != nullptr ? preferred : _usual_prefix(uri);
    std::string chosen = prefix != nullptr ? prefix : "";
    // A default namespace cannot be declared for a part whose root already has one; neither may a
    // prefix be bound twice: number the prefix until it is free.
    for (int n = 1; prefix_taken(root, chosen.empty() ? nullptr : chosen.c_str()); ++n)
        chosen = std::string(prefix != nullptr ? prefix : "ns") + std::to_string(n);
    return xmlNewNs(root, as_xml(uri), chosen.empty() ? nullptr : as_xml(chosen.c_str()));
}

// After unlinking, a subtree may still point at namespace declarations of its former ancestors below
// the root, which die with them. Re-point such references at the root's declarations, so a detached
// node stays valid however long it lives.
void _anchor_namespaces(xmlNode* top) {
    xmlDoc* doc = top->doc;
    xmlNode* root = xmlDocGetRootElement(doc);
    if (root == nullptr || root == top) return;
    std::unordered_set<const xmlNs*> safe;
    for (xmlNs* ns = root->nsDef; ns != nullptr; ns = ns->next) safe.insert(ns);
    auto fix = [&](xmlNs*& ns) {
        if (ns == nullptr || safe.count(ns) != 0 || xmlStrEqual(ns->href, XML_XML_NAMESPACE)) return;
        ns = namespace_in(doc, as_char(ns->href), ns->prefix != nullptr ? as_char(ns->prefix) : nullptr);
    };
    // Iterative walk: declarations made inside the subtree are safe for everything below them.
    xmlNode* node = top;
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) safe.insert(ns);
            fix(node->ns);
            for (xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next)
                fix(attribute->ns);
            if (node->children != nullptr) {
                node = node->children;
                continue;
            }
        }
        while (node != top && node->next == nullptr) node = node->parent;
        if (node == top) break;
        node = node->next;
    }
}

xmlAttr* find_attribute(const xmlNode* node, QName name) {
    if (!is_element_node(node)) return nullptr;
    for (xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        if (std::strcmp(as_char(attribute->name), name.local) != 0) continue;
        const char* ns = attribute->ns != nullptr ? as_char(attribute->ns->href) : "";
        if (std::strcmp(ns, name.ns) == 0) return attribute;
    }
    return nullptr;
}

std::string attribute_value(const xmlAttr* attribute) {
    std::string value;
    for (const xmlNode* child = attribute->children; child != nullptr; child = child->next)
        if (child->content != nullptr) value += as_char(child->content);
    return value;
}

std::string _last_error(xmlParserCtxt* context) {
    const xmlError* error = xmlCtxtGetLastError(context);
    if (error == nullptr || error->message == nullptr) return "the XML could not be read";
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (error->line > 0) message += " (line " + std::to_string(error->line) + ")";
    return message;
}

// Bytes that libxml2's serialiser writes unchanged in both attribute values and text: printable ASCII
// other than the markup characters.
bool _plain_bytes(const xmlChar* text) {
    for (; *text != 0; ++text)
        if (*text < 0x20 || *text > 0x7E || *text == '<' || *text == '>' || *text == '&' || *text == '"')
            return false;
    return true;
}

void _write_name(const xmlNode* node, std::string& out) {
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        out += as_char(node->ns->prefix);
        out += ':';
    }
    out += as_char(node->name);
}

// Writes an element exactly as xmlNodeDump writes it (no indenting) when the subtree holds only
// elements without namespace declarations of their own, attributes and text in plain bytes: the
// property elements that the self-check compares by the thousand. False for anything else, whose
// output is then left unfinished; the caller falls back on libxml2's own serialiser.
bool _write_plain(const xmlNode* node, std::string& out, int depth) {
    constexpr int MAX_DEPTH = 64;
    if (node->type != XML_ELEMENT_NODE || node->nsDef != nullptr || depth > MAX_DEPTH) return false;
    out += '<';
    _write_name(node, out);
    for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        if (attribute->type != XML_ATTRIBUTE_NODE) return false;
        prefetch(attribute->next);
        out += ' ';
        if (attribute->ns != nullptr && attribute->ns->prefix != nullptr) {
            out += as_char(attribute->ns->prefix);
            out += ':';
        }
        out += as_char(attribute->name);
        out += "=\"";
        for (const xmlNode* text = attribute->children; text != nullptr; text = text->next) {
            if (text->type != XML_TEXT_NODE) return false;
            if (text->content == nullptr) continue;
            if (!_plain_bytes(text->content)) return false;
            out += as_char(text->content);
        }
        out += '"';
    }
    if (node->children == nullptr) {
        out += "/>";
        return true;
    }
    out += '>';
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE) {
            if (child->name == xmlStringTextNoenc || (child->content != nullptr && !_plain_bytes(child->content)))
                return false;
            if (child->content != nullptr) out += as_char(child->content);
        } else if (child->parent != node || !_write_plain(child, out, depth + 1)) {
            return false;
        }
    }
    out += "</";
    _write_name(node, out);
    out += '>';
    return true;
}

// Appends the text of an element's subtree as xmlNodeGetContent gives it, every text and CDATA node
// in document order, without its intermediate buffers: the text views ask for the content of every
// w:t. False for a subtree holding anything else with content (an entity reference, say), which the
// caller then leaves to libxml2.
bool _append_plain_text(const xmlNode* element, std::string& out) {
    for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
        switch (child->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (child->content != nullptr) out += as_char(child->content);
                break;
            case XML_ELEMENT_NODE:
                if (!_append_plain_text(child, out)) return false;
                break;
            case XML_COMMENT_NODE:
            case XML_PI_NODE:
                if (child->children != nullptr) return false;
                break;
            default:
                return false;
        }
    }
    return true;
}

void collect_descendants(const xmlNode* node, std::span<const QName> names, std::vector<Element>& out) {
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        prefetch_sibling(child);
        if (child->type != XML_ELEMENT_NODE) continue;
        if (has_any_name(child, names)) out.emplace_back(child);
        collect_descendants(child, names, out);
    }
}

}  // namespace

// ---- Element ---------------------------------------------------------------------------------------

bool Element::is_element() const { return is_element_node(node_); }

bool Element::is_text() const {
    return node_ != nullptr && (node_->type == XML_TEXT_NODE || node_->type == XML_CDATA_SECTION_NODE);
}

bool Element::is(QName name) const { return has_name(node_, name); }

bool Element::is_any(std::span<const QName> names) const { return has_any_name(node_, names); }

QName Element::name() const {
    if (!is_element()) return {"", ""};
    return {node_->ns != nullptr ? as_char(node_->ns->href) : "", as_char(node_->name)};
}

std::string_view Element::local_name() const { return is_element() ? as_char(node_->name) : ""; }

std::string_view Element::namespace_uri() const {
    return is_element() && node_->ns != nullptr ? as_char(node_->ns->href) : "";
}

std::string_view Element::prefix() const {
    return is_element() && node_->ns != nullptr && node_->ns->prefix != nullptr ? as_char(node_->ns->prefix)
                                                                                : "";
}

Element Element::parent() const {
    if (node_ == nullptr || node_->parent == nullptr || node_->parent->type != XML_ELEMENT_NODE) return {};
    return Element(node_->parent);
}

Element Element::document_root() const {
    if (node_ == nullptr || node_->doc == nullptr) return {};
    return Element(xmlDocGetRootElement(node_->doc));
}

Element Element::first_child() const { return Element(node_ != nullptr ? node_->children : nullptr); }
Element Element::last_child() const { return Element(node_ != nullptr ? node_->last : nullptr); }
Element Element::next_sibling() const { return Element(node_ != nullptr ? node_->next : nullptr); }
Element Element::previous_sibling() const { return Element(node_ != nullptr ? node_->prev : nullptr); }

Element Element::first_element() const {
    if (node_ == nullptr) return {};
    xmlNode* child = node_->children;
    while (child != nullptr && child->type != XML_ELEMENT_NODE) child = child->next;
    prefetch_sibling(child);
    return Element(child);
}

Element Element::next_element() const {
    if (node_ == nullptr) return {};
    xmlNode* sibling = node_->next;
    while (sibling != nullptr && sibling->type != XML_ELEMENT_NODE) sibling = sibling->next;
    prefetch_sibling(sibling);
    return Element(sibling);
}

Element Element::previous_element() const {
    if (node_ == nullptr) return {};
    xmlNode* sibling = node_->prev;
    while (sibling != nullptr && sibling->type != XML_ELEMENT_NODE) sibling = sibling->prev;
    return Element(sibling);
}

std::vector<Element> Element::children() const {
    std::vector<Element> out;
    if (node_ != nullptr)
        for (xmlNode* child = node_->children; child != nullptr; child = child->next) out.emplace_back(child);
    return out;
}

std::vector<Element> Element::child_elements() const {
    std::vector<Element> out;
    for (Element child = first_element(); child; child = child.next_element()) out.push_back(child);
    return out;
}

std::vector<Element> Element::children(QName name) const {
    std::vector<Element> out;
    for (Element child = first_element(); child; child = child.next_element())
        if (child.is(name)) out.push_back(child);
    return out;
}

Element Element::child(QName name) const {
    for (Element child = first_element(); child; child = child.next_element())
        if (child.is(name)) return child;
    return {};
}

std::vector<Element> Element::descendants(QName name) const {
    std::vector<Element> out;
    if (node_ != nullptr) collect_descendants(node_, std::span<const QName>(&name, 1), out);
    return out;
}

std::vector<Element> Element::descendants_any(std::span<const QName> names) const {
    std::vector<Element> out;
    if (node_ != nullptr) collect_descendants(node_, names, out);
    return out;
}

Element Element::ancestor(QName name) const {
    for (Element up = parent(); up; up = up.parent())
        if (up.is(name)) return up;
    return {};
}

bool Element::has_ancestor_in(std::span<const QName> names) const {
    for (Element up = parent(); up; up = up.parent())
        if (up.is_any(names)) return true;
    return false;
}

std::optional<std::string> Element::attribute(QName name) const {
    const xmlAttr* attribute = find_attribute(node_, name);
    if (attribute == nullptr) return std::nullopt;
    return attribute_value(attribute);
}

std::string Element::attribute_or(QName name, std::string_view fallback) const {
    const xmlAttr* attribute = find_attribute(node_, name);
    return attribute != nullptr ? attribute_value(attribute) : std::string(fallback);
}

bool Element::has_attribute(QName name) const { return find_attribute(node_, name) != nullptr; }

std::vector<Attribute> Element::attributes() const {
    std::vector<Attribute> out;
    if (!is_element()) return out;
    for (const xmlAttr* attribute = node_->properties; attribute != nullptr; attribute = attribute->next)
        out.push_back({{attribute->ns != nullptr ? as_char(attribute->ns->href) : "", as_char(attribute->name)},
                       attribute_value(attribute)});
    return out;
}

void Element::set_attribute(QName name, std::string_view value) {
    assert(is_element() && "attributes are set on elements only");
    const std::string text(value);
    if (xmlAttr* existing = find_attribute(node_, name)) {
        // Found by URI; xmlSetNsProp then replaces the value of that very attribute.
        xmlSetNsProp(node_, existing->ns, as_xml(name.local), as_xml(text.c_str()));
        return;
    }
    if (*name.ns == '\0') {
        xmlNewNsProp(node_, nullptr, as_xml(name.local), as_xml(text.c_str()));
        return;
    }
    xmlNs* ns = std::strcmp(name.ns, XML_NS) == 0 ? xmlSearchNsByHref(node_->doc, node_, XML_XML_NAMESPACE)
                                                   : namespace_in(node_->doc, name.ns);
    xmlNewNsProp(node_, ns, as_xml(name.local), as_xml(text.c_str()));
}

void Element::remove_attribute(QName name) {
    if (xmlAttr* attribute = find_attribute(node_, name)) xmlRemoveProp(attribute);
}

std::string Element::content() const {
    if (node_ == nullptr) return {};
    if (is_text()) return node_->content != nullptr ? as_char(node_->content) : "";
    if (std::string text; is_element() && _append_plain_text(node_, text)) return text;
    std::unique_ptr<xmlChar, XmlFree> text(xmlNodeGetContent(node_));
    return text != nullptr ? as_char(text.get()) : "";
}

std::string Element::serialise() const {
    if (node_ == nullptr) return {};
    std::string plain;
    if (_write_plain(node_, plain, 0)) return plain;
    struct BufferFree {
        void operator()(xmlBuffer* buffer) const noexcept { xmlBufferFree(buffer); }
    };
    std::unique_ptr<xmlBuffer, BufferFree> buffer(xmlBufferCreate());
    if (xmlNodeDump(buffer.get(), node_->doc, node_, 0, 0) < 0) return {};
    return std::string(as_char(xmlBufferContent(buffer.get())), static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

void Element::set_content(std::string_view text) {
    assert(node_ != nullptr && "content is set on a real node");
    const std::string value(text);
    if (is_text()) {
        // On a text node libxml2 stores the value as it is, without reading entity references.
        xmlNodeSetContentLen(node_, as_xml(value.c_str()), static_cast<int>(value.size()));
        return;
    }
    while (node_->children != nullptr) {
        xmlNode* child = node_->children;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    xmlAddChild(node_, xmlNewDocTextLen(node_->doc, as_xml(value.c_str()), static_cast<int>(value.size())));
}

void Element::rename(QName name) {
    assert(is_element() && node_->doc != nullptr && "only elements of a document are renamed");
    xmlSetNs(node_, namespace_in(node_->doc, name.ns));
    xmlNodeSetName(node_, as_xml(name.local));
}

Element Element::append(Detached child) {
    assert(is_element() && child && "append a real node to an element");
    return Element(xmlAddChild(node_, child.release()));
}

Element Element::prepend(Detached child) {
    assert(is_element() && child && "prepend a real node to an element");
    if (node_->children == nullptr) return Element(xmlAddChild(node_, child.release()));
    return Element(xmlAddPrevSibling(node_->children, child.release()));
}

Element Element::insert_before(Detached sibling) {
    assert(node_ != nullptr && node_->parent != nullptr && sibling && "insert beside a node in a tree");
    return Element(xmlAddPrevSibling(node_, sibling.release()));
}

Element Element::insert_after(Detached sibling) {
    assert(node_ != nullptr && node_->parent != nullptr && sibling && "insert beside a node in a tree");
    return Element(xmlAddNextSibling(node_, sibling.release()));
}

Detached Element::remove() {
    assert(node_ != nullptr && "remove a real node");
    xmlUnlinkNode(node_);
    _anchor_namespaces(node_);
    return Detached(node_);
}

void Element::remove_children() {
    assert(node_ != nullptr && "remove the children of a real node");
    // A text node's content is no list of children.
    if (node_->type != XML_ELEMENT_NODE) return;
    xmlNode* children = node_->children;
    node_->children = nullptr;
    node_->last = nullptr;
    // Namespaces declared below are used only below, so nothing outside points into what goes.
    xmlFreeNodeList(children);
}

Detached Element::make(QName name) const {
    assert(node_ != nullptr && node_->doc != nullptr && "make nodes beside a node of a document");
    return Detached(xmlNewDocNode(node_->doc, namespace_in(node_->doc, name.ns), as_xml(name.local), nullptr));
}

Detached Element::make_text(std::string_view text) const {
    assert(node_ != nullptr && node_->doc != nullptr && "make nodes beside a node of a document");
    return Detached(xmlNewDocTextLen(node_->doc, as_xml(std::string(text).c_str()), static_cast<int>(text.size())));
}

Detached Element::clone() const { return import_copy(*this, *this); }

// ---- Detached --------------------------------------------------------------------------------------

Detached& Detached::operator=(Detached&& other) noexcept {
    if (this != &other) {
        if (node_ != nullptr) xmlFreeNode(node_);
        node_ = other.node_;
        other.node_ = nullptr;
    }
    return *this;
}

Detached::~Detached() {
    if (node_ != nullptr) xmlFreeNode(node_);
}

// ---- Document --------------------------------------------------------------------------------------

namespace {

std::atomic<bool> keeping_documents{false};

// The documents kept for the process's end, held from a pointer that outlives every static
// destructor so that a leak checker at exit still sees them as reachable.
struct KeptDocuments {
    std::mutex mutex;
    std::vector<xmlDoc*> docs;
};
KeptDocuments* const kept_documents = new KeptDocuments;

}  // namespace

void keep_documents_until_exit() { keeping_documents = true; }

void Document::Free::operator()(_xmlDoc* doc) const noexcept {
    if (keeping_documents && doc != nullptr) {
        try {
            const std::lock_guard lock(kept_documents->mutex);
            kept_documents->docs.push_back(doc);
            return;
        } catch (...) {
            // Without room to note it, the document is freed after all.
        }
    }
    xmlFreeDoc(doc);
}

Document::~Document() = default;

void Document::free_now(Document document) { xmlFreeDoc(document.doc_.release()); }

Document Document::parse(std::string_view bytes, const std::string& label) { return parse(bytes, label, {}); }

Document Document::parse(std::string_view bytes, const std::string& label, const std::function<void(Element)>& finished) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) throw XmlError(label + " is too large to read.");
    return _parse(label, finished, [&](xmlParserCtxt* context) {
        return xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), label.c_str(), nullptr, PARSE_OPTIONS);
    });
}

Document Document::parse_streamed(const Source& source, const std::string& label, const std::function<void(Element)>& finished) {
    struct Feed {
        const Source* source;
        std::exception_ptr failure = nullptr;
    } feed{&source};
    const xmlInputReadCallback read = [](void* context, char* buffer, int size) -> int {
        auto& state = *static_cast<Feed*>(context);
        try {
            // Filled as far as the source goes: libxml2 takes a short read in some places for the end.
            const std::size_t wanted = static_cast<std::size_t>(std::max(size, 0));
            std::size_t filled = 0;
            while (filled < wanted) {
                const std::size_t got = (*state.source)(buffer + filled, wanted - filled);
                if (got == 0) break;
                filled += got;
            }
            return static_cast<int>(filled);
        } catch (...) {
            // Nothing may unwind through the parser's own frames; it stops on the failed read.
            state.failure = std::current_exception();
            return -1;
        }
    };
    try {
        Document parsed = _parse(label, finished, [&](xmlParserCtxt* context) {
            return xmlCtxtReadIO(context, read, nullptr, &feed, label.c_str(), nullptr, PARSE_OPTIONS);
        });
        if (!feed.failure) return parsed;
    } catch (...) {
        if (!feed.failure) throw;
    }
    // A part that could not be read is not malformed: what stopped the reading is what is told.
    std::rethrow_exception(feed.failure);
}

Document Document::_parse(const std::string& label, const std::function<void(Element)>& finished,
                          const std::function<_xmlDoc*(_xmlParserCtxt*)>& run) {
    initialise_xml();
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    if (context == nullptr || context->sax == nullptr) throw XmlError("Not enough memory to read " + label + ".");
    // Office parts never carry a document type; one that does is damaged or hostile. Its entities,
    // nested and used in an attribute, would expand to gigabytes with the size limits lifted, so the
    // parser is stopped as soon as the declaration begins, before any entity is even declared.
    // Elements nested past MAX_NESTING stop it too, so that no walk over a tree ever goes deeper.
    struct Guard {
        bool declares_type = false;
        bool too_deep = false;
        startElementNsSAX2Func start = nullptr;
        endElementNsSAX2Func end = nullptr;
        const std::function<void(Element)>* finished = nullptr;
        std::exception_ptr failure = nullptr;
    } guard;
    guard.start = context->sax->startElementNs;
    guard.end = context->sax->endElementNs;
    guard.finished = &finished;
    if (guard.start == nullptr || guard.end == nullptr) throw XmlError("Not enough memory to read " + label + ".");
    context->_private = &guard;
    context->sax->internalSubset = [](void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
        auto* stopped = static_cast<xmlParserCtxt*>(user);
        static_cast<Guard*>(stopped->_private)->declares_type = true;
        xmlStopParser(stopped);
    };
    context->sax->startElementNs = [](void* user, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                                      int namespace_count, const xmlChar** namespaces, int attribute_count,
                                      int defaulted, const xmlChar** attributes) {
        auto* parser = static_cast<xmlParserCtxt*>(user);
        Guard& checks = *static_cast<Guard*>(parser->_private);
        if (parser->nodeNr >= MAX_NESTING) {
            checks.too_deep = true;
            xmlStopParser(parser);
            return;
        }
        checks.start(user, name, prefix, uri, namespace_count, namespaces, attribute_count, defaulted, attributes);
    };
    if (finished)
        context->sax->endElementNs = [](void* user, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri) {
            auto* parser = static_cast<xmlParserCtxt*>(user);
            Guard& checks = *static_cast<Guard*>(parser->_private);
            xmlNode* element = parser->node;  // the element this tag ends, until the builder steps up
            checks.end(user, name, prefix, uri);
            if (element == nullptr || element->type != XML_ELEMENT_NODE) return;
            try {
                (*checks.finished)(Element(element));
            } catch (...) {
                // Nothing may unwind through the parser's own frames.
                checks.failure = std::current_exception();
                xmlStopParser(parser);
            }
        };
    xmlDoc* raw = run(context.get());
    std::unique_ptr<xmlDoc, Free> owned(raw);
    if (guard.failure) std::rethrow_exception(guard.failure);
    if (guard.declares_type) throw XmlError(label + DOCUMENT_TYPE_REFUSED);
    if (guard.too_deep) throw XmlError(label + NESTED_TOO_DEEP);
    if (raw == nullptr) throw XmlError(label + " is not well-formed XML: " + _last_error(context.get()) + ".");
    Document document(owned.release());
    if (raw->intSubset != nullptr || raw->extSubset != nullptr) throw XmlError(label + DOCUMENT_TYPE_REFUSED);
    if (xmlDocGetRootElement(raw) == nullptr) throw XmlError(label + " has no root element.");
    return document;
}

Element Document::root() const { return Element(xmlDocGetRootElement(doc_.get())); }

Detached Document::create(QName name) const { return root().make(name); }

Detached Document::create_text(std::string_view text) const { return root().make_text(text); }

std::string Document::serialise() const {
    doc_->standalone = 1;
    xmlChar* out = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc_.get(), &out, &size, "UTF-8", 0);
    std::unique_ptr<xmlChar, XmlFree> owned(out);
    if (out == nullptr) throw XmlError("The document could not be written as XML.");
    return std::string(as_char(out), static_cast<std::size_t>(size));
}

std::vector<std::string> Document::serialise_pieces() const {
    constexpr std::size_t PIECE = std::size_t{1} << 20;
    doc_->standalone = 1;
    std::vector<std::string> pieces;
    const xmlOutputWriteCallback write = [](void* user, const char* bytes, int length) -> int {
        auto& out = *static_cast<std::vector<std::string>*>(user);
        try {
            for (int done = 0; done < length;) {
                if (out.empty() || out.back().size() == PIECE) out.emplace_back().reserve(PIECE);
                const int take = std::min(length - done, static_cast<int>(PIECE - out.back().size()));
                out.back().append(bytes + done, static_cast<std::size_t>(take));
                done += take;
            }
        } catch (...) {
            return -1;  // out of memory: the save fails below
        }
        return length;
    };
    // The settings of serialise(): UTF-8, no indenting, the declaration.
    xmlSaveCtxt* context = xmlSaveToIO(write, nullptr, &pieces, "UTF-8", 0);
    if (context == nullptr) throw XmlError("The document could not be written as XML.");
    const long written = xmlSaveDoc(context, doc_.get());
    if (xmlSaveClose(context) < 0 || written < 0) throw XmlError("The document could not be written as XML.");
    return pieces;
}

std::vector<std::string> Document::xpath_strings(const char* expression) const {
    std::unique_ptr<xmlXPathContext, XPathContextFree> context(xmlXPathNewContext(doc_.get()));
    static constexpr struct {
        const char* prefix;
        const char* uri;
    } BINDINGS[] = {{"w", W_NS}, {"r", R_NS}, {"w14", W14_NS}, {"mc", MC_NS}, {"wp", WP_NS}};
    for (const auto& binding : BINDINGS) xmlXPathRegisterNs(context.get(), as_xml(binding.prefix), as_xml(binding.uri));
    std::unique_ptr<xmlXPathObject, XPathObjectFree> result(xmlXPathEvalExpression(as_xml(expression), context.get()));
    std::vector<std::string> values;
    if (result == nullptr || result->nodesetval == nullptr) return values;
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
        std::unique_ptr<xmlChar, XmlFree> text(xmlNodeGetContent(result->nodesetval->nodeTab[i]));
        values.emplace_back(text != nullptr ? as_char(text.get()) : "");
    }
    return values;
}

void initialise_xml() {
    // libxml2 sets up its globals on first use without a lock; two threads parsing their first part at
    // once would both do it. Every entry that parses calls this, so no program has to remember it.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

bool ScannedElement::is(QName name) const {
    return same_text(as_char(local_), name.local) && same_text(uri_ != nullptr ? as_char(uri_) : "", name.ns);
}

bool ScannedElement::is_any(std::span<const QName> names) const {
    for (const QName& name : names)
        if (is(name)) return true;
    return false;
}

std::optional<std::string> ScannedElement::attribute(QName name) const {
    // libxml2 hands each attribute over as five pointers: local name, prefix, URI, value, value's end.
    for (int i = 0; i < attribute_count_; ++i) {
        const xmlChar* const* attribute = attributes_ + 5 * i;
        if (std::strcmp(as_char(attribute[0]), name.local) != 0) continue;
        if (std::strcmp(attribute[2] != nullptr ? as_char(attribute[2]) : "", name.ns) != 0) continue;
        return std::string(as_char(attribute[3]), static_cast<std::size_t>(attribute[4] - attribute[3]));
    }
    return std::nullopt;
}

bool scan_elements(std::string_view bytes, const std::function<void(const ScannedElement&)>& visit) {
    initialise_xml();
    // A part is scanned only when its prolog plainly declares no document type; any other is left to
    // the whole parse, which stops at the declaration with its own message.
    if (!_plain_prolog(bytes) || bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    if (context == nullptr || context->sax == nullptr) return false;
    // Only the start and end of elements are handled: no node is built, no text kept. Without a
    // document type the only entities are XML's own five, so they are replaced in attribute values
    // (NOENT), which gives each value as the tree would hold it.
    struct Scan {
        const std::function<void(const ScannedElement&)>* visit;
        int depth = 0;
        bool refused = false;  // a document type or nesting past the limit
        std::exception_ptr failure = nullptr;
    } scan{&visit, 0, false, nullptr};
    std::memset(context->sax, 0, sizeof *context->sax);
    context->sax->initialized = XML_SAX2_MAGIC;
    context->_private = &scan;
    context->sax->internalSubset = [](void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
        auto* parser = static_cast<xmlParserCtxt*>(user);
        static_cast<Scan*>(parser->_private)->refused = true;
        xmlStopParser(parser);
    };
    context->sax->startElementNs = [](void* user, const xmlChar* local, const xmlChar*, const xmlChar* uri, int,
                                      const xmlChar**, int attribute_count, int, const xmlChar** attributes) {
        auto* parser = static_cast<xmlParserCtxt*>(user);
        Scan& state = *static_cast<Scan*>(parser->_private);
        if (state.depth++ >= MAX_NESTING) {
            state.refused = true;
            xmlStopParser(parser);
            return;
        }
        try {
            (*state.visit)(ScannedElement(local, uri, attribute_count, attributes));
        } catch (...) {
            // Nothing may unwind through the parser's own frames.
            state.failure = std::current_exception();
            xmlStopParser(parser);
        }
    };
    context->sax->endElementNs = [](void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
        --static_cast<Scan*>(static_cast<xmlParserCtxt*>(user)->_private)->depth;
    };
    // Fed from the bytes a piece at a time, so the parser never holds a copy of the whole part.
    std::string_view rest = bytes;
    const auto feed = [](void* source, char* buffer, int size) {
        std::string_view& left = *static_cast<std::string_view*>(source);
        const std::size_t count = std::min(left.size(), static_cast<std::size_t>(size));
        std::memcpy(buffer, left.data(), count);
        left.remove_prefix(count);
        return static_cast<int>(count);
    };
    xmlDoc* built = xmlCtxtReadIO(context.get(), feed, nullptr, &rest, nullptr, nullptr, PARSE_OPTIONS | XML_PARSE_NOENT);
    xmlFreeDoc(built);  // none: nothing was asked to build one
    if (scan.failure) std::rethrow_exception(scan.failure);
    return !scan.refused && context->wellFormed != 0 && context->disableSAX == 0;
}

void remove_each(const std::vector<Element>& elements) {
    for (auto element = elements.rbegin(); element != elements.rend(); ++element) Element(*element).remove();
}

// ---- Copies ----------------------------------------------------------------------------------------

Detached import_copy(Element source, Element target_context) {
    xmlNode* node = source.raw();
    xmlDoc* doc = target_context.raw()->doc;
    assert(node != nullptr && doc != nullptr && "copy a real node into a document");
    switch (node->type) {
        case XML_ELEMENT_NODE: {
            const char* uri = node->ns != nullptr ? as_char(node->ns->href) : nullptr;
            const char* prefix = node->ns != nullptr && node->ns->prefix != nullptr ? as_char(node->ns->prefix) : nullptr;
            xmlNs* ns = uri != nullptr ? namespace_in(doc, uri, prefix) : nullptr;
            Detached copy(xmlNewDocNode(doc, ns, node->name, nullptr));
            for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
                xmlNs* attribute_ns = nullptr;
                if (attribute->ns != nullptr) {
                    attribute_ns = xmlStrEqual(attribute->ns->href, XML_XML_NAMESPACE)
                                       ? xmlSearchNsByHref(doc, xmlDocGetRootElement(doc), XML_XML_NAMESPACE)
                                       : namespace_in(doc, as_char(attribute->ns->href),
                                                      attribute->ns->prefix != nullptr ? as_char(attribute->ns->prefix) : nullptr);
                }
                xmlNewNsProp(copy.element().raw(), attribute_ns, attribute->name,
                             as_xml(attribute_value(attribute).c_str()));
            }
            for (xmlNode* child = node->children; child != nullptr; child = child->next)
                copy.element().append(import_copy(Element(child), target_context));
            return copy;
        }
        case XML_TEXT_NODE:
            return Detached(xmlNewDocText(doc, node->content));
        case XML_CDATA_SECTION_NODE:
            return Detached(xmlNewCDataBlock(doc, node->content, xmlStrlen(node->content)));
        case XML_COMMENT_NODE:
            return Detached(xmlNewDocComment(doc, node->content));
        case XML_PI_NODE:
            return Detached(xmlNewDocPI(doc, node->name, node->content));
        default:
            // Entity references and the like do not occur in the parts we accept; copy them as text.
            return Detached(xmlNewDocText(doc, as_xml(source.content().c_str())));
    }
}

}  // namespace engine
