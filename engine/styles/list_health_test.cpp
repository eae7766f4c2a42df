// List statistics and the clean-up, on small numbering parts.
#include "engine/styles/list_health.h"

#include <gtest/gtest.h>

#include "engine/package/package.h"
#include "engine/package/test_docx.h"

namespace engine {
namespace {

using testing::TempDir;
using testing::TestPackage;

std::string part(const std::string& root, const std::string& content) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + "\n<w:" + root + " " +
           testing::WORD_NAMESPACES + ">" + content + "</w:" + root + ">";
}

std::string uses(const std::string& num_id) {
    return R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val=")" + num_id +
           R"("/></w:numPr></w:pPr><w:r><w:t>Clause</w:t></w:r></w:p>)";
}

// Template 0 serves lists 1, 2 and 4; template 1 serves list 3 only; template 2 belongs to a numbering
// style and serves no list.
const std::string NUMBERING =
    part("numbering", R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"/></w:abstractNum>)"
                      R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"/></w:abstractNum>)"
                      R"(<w:abstractNum w:abstractNumId="2"><w:numStyleLink w:val="Headings"/></w:abstractNum>)"
                      R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)"
                      R"(<w:num w:numId="2"><w:abstractNumId w:val="0"/></w:num>)"
                      R"(<w:num w:numId="3"><w:abstractNumId w:val="1"/></w:num>)"
                      R"(<w:num w:numId="4"><w:abstractNumId w:val="0"/></w:num>)");

// List 4 is named only from a style.
const std::string STYLES = part("styles", R"(<w:style w:type="paragraph" w:styleId="Clause"><w:name w:val="Clause"/>)"
                                          R"(<w:pPr><w:numPr><w:numId w:val="4"/></w:numPr></w:pPr></w:style>)");

std::string ids_left(Element numbering) {
    std::string ids;
    for (Element child = numbering.first_element(); child; child = child.next_element())
        ids += (ids.empty() ? "" : " ") + std::string(child.local_name()) + ":" +
               child.attribute_or(child.is(w("num")) ? w("numId") : w("abstractNumId"), "?");
    return ids;
}

TEST(ListCleanUp, RemovesTheListsAndTemplatesNothingUses) {
    const Document body = testing::body_part(uses("1"));
    const Document styles = Document::parse(STYLES, "styles");
    const Element roots[] = {body.root(), styles.root()};
    const std::set<std::string> used = used_num_ids(roots);
    EXPECT_EQ(used, (std::set<std::string>{"1", "4"}));

    const Document numbering = Document::parse(NUMBERING, "numbering");
    EXPECT_EQ(list_stats(numbering.root(), used), (ListStats{3, 1, 4, 2}));
    // List 2 goes although its template stays; template 1 goes with list 3, its only user; the
    // template of the numbering style stays unused.
    EXPECT_EQ(remove_unused_lists(numbering.root(), used), (RemovalCounts{1, 2}));
    EXPECT_EQ(ids_left(numbering.root()), "abstractNum:0 abstractNum:2 num:1 num:4");

    // A second clean-up finds nothing left to do.
    EXPECT_EQ(remove_unused_lists(numbering.root(), used), (RemovalCounts{0, 0}));
    EXPECT_EQ(list_stats(numbering.root(), used), (ListStats{2, 0, 2, 0}));
}

TEST(ListHealth, CountsListsUsedFromEveryWordPart) {
    TempDir folder;
    TestPackage package = TestPackage::word(uses("1"));
    package.add("word/numbering.xml", NUMBERING)
        .add("word/styles.xml", STYLES)
        .add("word/glossary/document.xml", part("glossaryDocument", uses("3")))
        // Outside word/: not part of the document's text, so it uses nothing.
        .add("customXml/item1.xml", part("document", uses("2")))
        .write(folder / "main.docx");
    EXPECT_EQ(list_health(Package::open(folder / "main.docx")), (ListStats{3, 0, 4, 1}));
}

TEST(ListHealth, TakesTheStoryPartsListsFromTheCaller) {
    TempDir folder;
    TestPackage package = TestPackage::word(uses("1"));
    package.add("word/numbering.xml", NUMBERING)
        .add("word/styles.xml", STYLES)
        .add("word/glossary/document.xml", part("glossaryDocument", uses("3")))
        .write(folder / "main.docx");
    const PartsMap parts = load_parts(folder / "main.docx");
    const Element body = parts.find("word/document.xml")->root();
    EXPECT_EQ(list_health(Package::open(folder / "main.docx"), used_num_ids(std::span<const Element>(&body, 1))),
              list_health(Package::open(folder / "main.docx")));
    // The document part is not read again: the lists its trees no longer name count as unused.
    EXPECT_EQ(list_health(Package::open(folder / "main.docx"), {}), (ListStats{3, 0, 4, 2}));
}

TEST(ListHealth, IsAbsentWithoutANumberingPart) {
    TempDir folder;
    TestPackage::word(uses("1")).write(folder / "main.docx");
    EXPECT_EQ(list_health(Package::open(folder / "main.docx")), std::nullopt);
}

}  // namespace
}  // namespace engine
