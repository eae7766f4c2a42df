// The XML layer: parsing settings, prefixes of new and copied nodes, serialisation.
#include "engine/package/xml.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/errors.h"
#include "engine/package/package_internal.h"
#include "engine/package/test_docx.h"

namespace engine {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr QName REVISION_NAMES[] = {w("ins"), w("del")};

constexpr const char* X_BOUND =
    R"(<x:document xmlns:x="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<x:body><x:p><x:r><x:t>one</x:t></x:r></x:p></x:body></x:document>)";

TEST(XmlParse, KeepsWhitespaceCommentsAndInstructions) {
    const Document part = Document::parse(
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
        R"(<w:body><!-- note --><?pi data?><w:p><w:r><w:t xml:space="preserve"> </w:t></w:r></w:p></w:body></w:document>)",
        "part");
    EXPECT_EQ(part.root().child(w("body")).children().size(), 3u);
    EXPECT_EQ(part.root().descendants(w("t")).front().content(), " ");
    EXPECT_THAT(part.serialise(), HasSubstr("<!-- note --><?pi data?>"));
}

// A hook on the parse gets each element once its end tag is read, complete and in place, and may
// change what lies below it; what it throws comes out of the parse.
TEST(XmlParse, HandsEachElementOverAsItsEndIsRead) {
    std::vector<std::string> ends;
    const Document part = Document::parse("<a><b><c/>one</b><d>two</d></a>", "part", [&ends](Element finished) {
        ends.emplace_back(finished.local_name());
        if (finished.is(plain("b"))) finished.child(plain("c")).remove();
        if (finished.is(plain("a"))) {
            EXPECT_EQ(finished.serialise(), "<a><b>one</b><d>two</d></a>");
        }
    });
    EXPECT_THAT(ends, ::testing::ElementsAre("c", "b", "d", "a"));
    EXPECT_EQ(part.root().serialise(), "<a><b>one</b><d>two</d></a>");
    EXPECT_THROW(Document::parse("<a><b/></a>", "part", [](Element) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
}

// A part read a piece at a time gives the tree the whole bytes give, pieces split anywhere (inside a
// name, a character, a start tag); the same refusals hold; what the source throws comes out, not a
// complaint about the XML it cut short.
TEST(XmlParse, ReadsAPartGivenAPieceAtATime) {
    const std::string bytes = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:document ") +
                              testing::WORD_NAMESPACES + R"(><w:body><w:p w:rsidR="00A1"><w:r><w:t xml:space="preserve">)" +
                              "Caf\xC3\xA9 \xE2\x80\x94 " + std::string(9000, 'x') + "</w:t></w:r></w:p></w:body></w:document>";
    const auto source = [](const std::string& text, std::size_t piece) {
        return [&text, piece, at = std::size_t{0}](char* buffer, std::size_t size) mutable {
            const std::size_t count = std::min({piece, size, text.size() - at});
            std::copy_n(text.data() + at, count, buffer);
            at += count;
            return count;
        };
    };
    const std::string whole = Document::parse(bytes, "part").serialise();
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, bytes.size()}) {
        SCOPED_TRACE(piece);
        int ends = 0;
        const Document part = Document::parse_streamed(source(bytes, piece), "part", [&ends](Element) { ++ends; });
        EXPECT_EQ(part.serialise(), whole);
        EXPECT_EQ(ends, 5);
    }
    const std::string typed = "<!DOCTYPE d [<!ENTITY a 'aaaa'>]><d>&a;</d>";
    EXPECT_THAT([&] { Document::parse_streamed(source(typed, 3), "word/document.xml", {}); },
                ::testing::ThrowsMessage<XmlError>(StartsWith("word/document.xml declares a document type")));
    const std::string cut = "<a><b>one</b>";
    EXPECT_THAT([&] { Document::parse_streamed(source(cut, 4), "part", {}); },
                ::testing::ThrowsMessage<XmlError>(StartsWith("part is not well-formed XML: ")));
    std::size_t given = 0;
    const auto failing = [&](char* buffer, std::size_t size) -> std::size_t {
        if (given > 0) throw PackageError(PackageError::Kind::damaged, "damaged entry");
        given = std::min(size, bytes.size() / 2);
        std::copy_n(bytes.data(), given, buffer);
        return given;
    };
    EXPECT_THAT([&] { Document::parse_streamed(failing, "part", {}); },
                ::testing::ThrowsMessage<PackageError>("damaged entry"));
}

TEST(XmlTree, RemovesEveryChildAtOnce) {
    const Document part = Document::parse("<a><b xmlns:x=\"u\"><x:c/>text<d/></b><e/></a>", "part");
    part.root().child(plain("b")).remove_children();
    EXPECT_EQ(part.root().serialise(), "<a><b xmlns:x=\"u\"/><e/></a>");
}

TEST(XmlParse, RefusesMalformedXmlAndDocumentTypes) {
    const struct {
        const char* bytes;
        const char* message;
    } cases[] = {
        {"<w:document xmlns:w='u'><w:body></w:document>", "word/document.xml is not well-formed XML: "},
        {"", "word/document.xml is not well-formed XML: "},
        {"<!DOCTYPE d [<!ENTITY a 'aaaa'>]><d>&a;</d>", "word/document.xml declares a document type"},
        {"<!DOCTYPE d SYSTEM 'http://example.invalid/d.dtd'><d/>", "word/document.xml declares a document type"},
    };
    for (const auto& [bytes, message] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_THAT([&] { Document::parse(bytes, "word/document.xml"); },
                    ::testing::ThrowsMessage<XmlError>(StartsWith(message)));
    }
}

// Nine levels of ten entities each, used in an attribute: about 10 KB that would expand to 10^9
// copies of its text. Both readers must stop at the declaration, before anything is expanded.
TEST(XmlParse, RefusesAnEntityBombBeforeItExpands) {
    std::string bomb = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE w:document [<!ENTITY e0 \"" +
                       std::string(100, 'x') + "\">";
    for (int level = 1; level <= 9; ++level) {
        bomb += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) bomb += "&e" + std::to_string(level - 1) + ";";
        bomb += "\">";
    }
    bomb += std::string("]><w:document ") + testing::WORD_NAMESPACES + R"(><w:body><w:p w:rsidR="&e9;"/></w:body></w:document>)";
    EXPECT_THAT([&] { Document::parse(bomb, "word/document.xml"); },
                ::testing::ThrowsMessage<XmlError>(
                    "word/document.xml declares a document type, which Word documents never do."));
    int visited = 0;
    EXPECT_FALSE(scan_elements(bomb, [&](const ScannedElement&) { ++visited; }));
    EXPECT_EQ(visited, 0);
}

// A scan names each element and gives its attributes with the values the parsed tree holds:
// references replaced, white space in values as the parser normalises it, names by namespace
// whatever the prefix, the first of two spellings of one name.
TEST(XmlScan, GivesEachElementWithTheAttributesOfTheTree) {
    const std::string part =
        R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
        R"(xmlns:v="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
        R"(<w:ins w:id="1" w:author="Ann &amp; Bob &lt;AB&gt; &#x41;&#66;" w:date="2024-01-01T00:00:00Z"/>)"
        R"(<v:del v:author="line&#10;feed	tab
break" author="plain"/><w:p/><w:ins/><x:ins xmlns:x="other" x:author="X"/>)"
        R"(<w:ins w:author="first" v:author="second"/></w:body></w:document>)";
    const Document tree = Document::parse(part, "word/document.xml");
    std::vector<Element> elements = {tree.root()};
    for (Element element : tree.root().descendants_any(std::vector<QName>{w("body"), w("ins"), w("del"), w("p"), {"other", "ins"}}))
        elements.push_back(element);
    std::size_t seen = 0;
    EXPECT_TRUE(scan_elements(part, [&](const ScannedElement& scanned) {
        ASSERT_LT(seen, elements.size());
        const Element element = elements[seen++];
        for (const QName name : {w("document"), w("body"), w("ins"), w("del"), w("p"), QName{"other", "ins"}})
            EXPECT_EQ(scanned.is(name), element.is(name));
        EXPECT_EQ(scanned.is_any(REVISION_NAMES), element.is_any(REVISION_NAMES));
        for (const QName name : {w("author"), w("date"), w("id"), plain("author"), QName{"other", "author"}})
            EXPECT_EQ(scanned.attribute(name), element.attribute(name)) << name.local;
    }));
    EXPECT_EQ(seen, elements.size());
    EXPECT_EQ(elements[2].attribute(w("author")), "Ann & Bob <AB> AB");
    // What the visitor throws comes out of the scan, never through the parser.
    EXPECT_THROW(scan_elements(part, [](const ScannedElement&) { throw std::runtime_error("stop"); }), std::runtime_error);
}

// Every walk over a tree may recurse once per level: a part nested past the limit is refused while it
// is parsed, by both readers, and one at the limit is read.
TEST(XmlParse, RefusesElementsNestedPastTheLimit) {
    auto nested = [](int levels) {
        std::string open, close;
        if (levels % 2 == 0) close = "</w:ins>";
        for (int level = 2; level < levels; level += 2) {
            open += "<w:sdt><w:sdtContent>";
            close += "</w:sdtContent></w:sdt>";
        }
        if (levels % 2 == 0) open += "<w:ins>";
        return std::string("<w:document ") + testing::WORD_NAMESPACES + ">" + open + close + "</w:document>";
    };
    for (const int levels : {1001, 100000}) {
        SCOPED_TRACE(levels);
        const std::string part = nested(levels);
        EXPECT_THAT([&] { Document::parse(part, "word/document.xml"); },
                    ::testing::ThrowsMessage<XmlError>("word/document.xml nests its elements more than 1,000 levels "
                                                       "deep, which Word documents never do."));
        EXPECT_FALSE(scan_elements(part, [](const ScannedElement&) {}));
    }
    const std::string deepest = nested(1000);
    EXPECT_EQ(Document::parse(deepest, "word/document.xml").root().descendants(w("sdtContent")).size(), 499u);
    int elements = 0;
    EXPECT_TRUE(scan_elements(deepest, [&](const ScannedElement&) { ++elements; }));
    EXPECT_EQ(elements, 1000);
}

TEST(XmlSerialise, WritesStandaloneDeclarationWithoutReindenting) {
    const Document part = Document::parse("<a>\n  <b>é</b><c/></a>", "part");
    EXPECT_EQ(part.serialise(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<a>\n  <b>\xC3\xA9</b><c/></a>\n");
}

// A large part is written in pieces that join up to exactly what serialise() writes, escapes,
// characters outside ASCII and a piece boundary inside a character included.
TEST(XmlSerialise, WritesALargePartInPiecesOfTheSameBytes) {
    std::string body;
    for (int i = 0; i < 40000; ++i)
        body += "<w:p><w:r><w:t xml:space=\"preserve\">" + std::to_string(i) + " \xC3\xA9 &amp; &#13; \xE5\xAE\x8B</w:t></w:r></w:p>";
    for (const std::string& snippet : {std::string("<w:p/>"), body}) {
        const Document part = testing::body_part(snippet);
        const std::vector<std::string> pieces = part.serialise_pieces();
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_FALSE(pieces[i].empty());
            // Every piece but the last is full.
            EXPECT_EQ(pieces[i].size() == std::size_t{1} << 20, i + 1 < pieces.size()) << i;
            joined += pieces[i];
        }
        EXPECT_EQ(joined, part.serialise());
        EXPECT_EQ(pieces.size() > 1, snippet.size() > std::size_t{1} << 20);
    }
}

TEST(XmlSerialise, WritesAnElementAsItsPartWritesIt) {
    const struct {
        const char* element;   // the first child of the body
        const char* expected;  // serialised on its own
    } cases[] = {
        {R"(<w:b/>)", R"(<w:b/>)"},
        {R"(<w:sz w:val="24"></w:sz>)", R"(<w:sz w:val="24"/>)"},
        {R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="3"/></w:numPr>)",
         R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="3"/></w:numPr>)"},
        {R"(<w:t xml:space="preserve">a &lt; b &amp; "c" &gt;</w:t>)",
         R"(<w:t xml:space="preserve">a &lt; b &amp; "c" &gt;</w:t>)"},
        {R"(<w:rFonts w:ascii="A &amp; B" w:hAnsi='"Q"' w:cs="x&#10;y&#9;z"/>)",
         R"(<w:rFonts w:ascii="A &amp; B" w:hAnsi="&quot;Q&quot;" w:cs="x&#10;y&#9;z"/>)"},
        {"<w:rFonts w:eastAsia=\"\xE5\xAE\x8B\xE4\xBD\x93\"/>", "<w:rFonts w:eastAsia=\"\xE5\xAE\x8B\xE4\xBD\x93\"/>"},
        {R"(<w:t>x&#13;y</w:t>)", R"(<w:t>x&#13;y</w:t>)"},
        {R"(<w:x xmlns:v="urn:v" v:a="1"><!-- c --><v:y/></w:x>)",
         R"(<w:x xmlns:v="urn:v" v:a="1"><!-- c --><v:y/></w:x>)"},
    };
    for (const auto& [element, expected] : cases) {
        SCOPED_TRACE(element);
        const Document part = testing::body_part(element);
        const Element written = part.root().child(w("body")).first_element();
        EXPECT_EQ(written.serialise(), expected);
        EXPECT_THAT(part.serialise(), HasSubstr(expected));
    }
}

// The quick way of writing an element copies plain text as it is; each character that libxml2
// escapes must send it the careful way, alone, in an attribute and in text.
TEST(XmlSerialise, EscapesEachCharacterAsLibxml2Does) {
    const struct {
        const char* written;      // as the part spells it
        const char* attribute;    // as an attribute value is written
        const char* text;         // as text is written
    } cases[] = {
        {"&lt;", "&lt;", "&lt;"},   {"&gt;", "&gt;", "&gt;"},    {"&amp;", "&amp;", "&amp;"},
        {"&quot;", "&quot;", "\""}, {"&#9;", "&#9;", "\t"},     {"&#10;", "&#10;", "\n"},
        {"&#13;", "&#13;", "&#13;"},
    };
    for (const auto& [written, attribute, text] : cases) {
        SCOPED_TRACE(written);
        const Document part = testing::body_part(std::string(R"(<w:t w:val="x)") + written + "y\">x" + written + "y</w:t>");
        const Element element = part.root().child(w("body")).first_element();
        const std::string expected = std::string(R"(<w:t w:val="x)") + attribute + "y\">x" + text + "y</w:t>";
        EXPECT_EQ(element.serialise(), expected);
        EXPECT_THAT(part.serialise(), HasSubstr(expected));
    }
}

TEST(XmlContent, JoinsEveryTextBelowAnElement) {
    const Document part = testing::body_part(
        R"(<w:p><w:r><w:t>a</w:t><!-- not text --><w:t><![CDATA[b<]]></w:t><w:x><w:t>c</w:t></w:x></w:r></w:p>)");
    EXPECT_EQ(part.root().descendants(w("r")).front().content(), "ab<c");
}

TEST(XmlCreate, UsesThePartsOwnPrefix) {
    Document part = Document::parse(X_BOUND, "part");
    Element paragraph = part.root().descendants(w("p")).front();
    Element ins = paragraph.append(part.create(w("ins")));
    ins.set_attribute(w("author"), "Ann & <Co>");
    ins.set_attribute(w("author"), "Ann \"A\" & Co");  // replaces, never adds a second attribute
    EXPECT_THAT(part.serialise(), HasSubstr(R"(<x:ins x:author="Ann &quot;A&quot; &amp; Co"/>)"));
    EXPECT_EQ(ins.attribute(w("author")), "Ann \"A\" & Co");
}

TEST(XmlCreate, DeclaresAnUnknownNamespaceOnceOnTheRoot) {
    Document part = Document::parse(X_BOUND, "part");
    Element paragraph = part.root().descendants(w("p")).front();
    paragraph.set_attribute(w14("paraId"), "1A2B3C4D");
    paragraph.append(part.create(w14("checkbox")));
    const std::string xml = part.serialise();
    EXPECT_THAT(xml, HasSubstr(R"(<x:document xmlns:x="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                               R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml">)"));
    EXPECT_THAT(xml, HasSubstr(R"(<x:p w14:paraId="1A2B3C4D">)"));
    EXPECT_THAT(xml, HasSubstr("<w14:checkbox/>"));
}

TEST(XmlImportCopy, SpeaksTheTargetsPrefixesAndCarriesNoDeclarations) {
    const Document source = testing::body_part(
        R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">two </w:t></w:r></w:p>)");
    Document target = Document::parse(X_BOUND, "target");
    Element body = target.root().child(w("body"));
    body.append(import_copy(testing::first_paragraph(source), target.root()));
    const std::string xml = target.serialise();
    EXPECT_THAT(xml, HasSubstr(R"(<x:p><x:r><x:rPr><x:b/></x:rPr><x:t xml:space="preserve">two </x:t></x:r></x:p>)"));
    EXPECT_THAT(xml.substr(xml.find("<x:body>")), Not(HasSubstr("xmlns")));
}

TEST(XmlRemove, KeepsNamespacesOfInnerDeclarationsValid) {
    // The run's namespace is declared on its paragraph, which is freed before the run is used again.
    Document part = Document::parse(
        R"(<root><p xmlns:v="urn:v"><v:r v:a="1"><v:t>x</v:t></v:r></p><q/></root>)", "part");
    Element paragraph = part.root().first_element();
    Detached run = paragraph.first_element().remove();
    paragraph.remove();  // dropped at once: its declaration of v dies with it
    part.root().child({"", "q"}).append(std::move(run));
    const std::string xml = part.serialise();
    EXPECT_THAT(xml, HasSubstr(R"(<root xmlns:v="urn:v"><q><v:r v:a="1"><v:t>x</v:t></v:r></q></root>)"));
}

TEST(XmlRename, KeepsAttributesAndChildrenAndThePartsPrefix) {
    Document part = Document::parse(X_BOUND, "part");
    Element text = part.root().descendants(w("t")).front();
    text.set_attribute(XML_SPACE, "preserve");
    text.rename(w("delText"));
    EXPECT_TRUE(text.is(w("delText")));
    EXPECT_THAT(part.serialise(), HasSubstr(R"(<x:r><x:delText xml:space="preserve">one</x:delText></x:r>)"));
}

TEST(XmlElement, EmptyHandlesAnswerEmptily) {
    const Element nothing;
    EXPECT_FALSE(nothing);
    EXPECT_FALSE(nothing.child(w("p")));
    EXPECT_EQ(nothing.attribute(w("val")), std::nullopt);
    EXPECT_TRUE(nothing.descendants(w("p")).empty());
    EXPECT_EQ(nothing.content(), "");
    EXPECT_FALSE(nothing.document_root());
}

TEST(XmlElement, KnowsItsDocumentInATreeOrNot) {
    const Document part = Document::parse(X_BOUND, "part");
    const Element text = part.root().descendants(w("t")).front();
    EXPECT_EQ(text.document_root(), part.root());
    const Detached copy = text.clone();
    EXPECT_FALSE(copy.element().parent());
    EXPECT_EQ(copy.element().document_root(), part.root());
}

TEST(XmlXPath, BindsTheUsualPrefixesWhateverThePartUses) {
    const Document part = Document::parse(
        R"(<x:document xmlns:x="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
        R"(<x:ins x:id="4"/><x:del x:id="17"/></x:document>)",
        "part");
    EXPECT_EQ(part.xpath_strings("//w:*/@w:id"), (std::vector<std::string>{"4", "17"}));
}

}  // namespace
}  // namespace engine
