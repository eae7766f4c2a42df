// The author census.
#include "engine/package/census.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/errors.h"
#include "engine/package/package.h"
#include "engine/package/test_docx.h"

namespace engine {
namespace {

using testing::TestPackage;

// Checks the author census at two levels: on a parsed tree through count_authors, and on whole
// packages that are written to a temporary folder and opened again for author_activity. The
// package tests build small documents in memory, so each expected count can be read off the markup
// beside it. The last test takes its expected error text from load_parts instead of spelling it
// out, which ties the two ways of reading a package together.
TEST(CountAuthors, CountsEveryRevisionRecordOnce) {
    const Document part = testing::body_part(
        R"(<w:p><w:pPr><w:rPr><w:ins w:id="1" w:author="Ann"/></w:rPr></w:pPr>)"
        R"(<w:ins w:id="2" w:author="Ann"><w:r><w:t>long inserted text</w:t></w:r><w:r><w:t>more</w:t></w:r></w:ins>)"
        R"(<w:r><w:rPr><w:rPrChange w:id="3" w:author="Ben"><w:rPr/></w:rPrChange></w:rPr></w:r>)"
        R"(<w:del w:id="4"><w:r><w:delText>x</w:delText></w:r></w:del></w:p>)"
        R"(<w:tbl><w:tr><w:trPr><w:del w:id="5" w:author="Ben"/></w:trPr><w:tc><w:tcPr><w:cellMerge w:id="6" w:author="Ben"/>)"
        R"(</w:tcPr><w:p/></w:tc></w:tr></w:tbl>)");
    // Ann has the paragraph mark's w:ins and the run-level one, which counts once although it
    // holds two runs. Ben has rPrChange, the row's w:del and cellMerge. The w:del without an
    // author goes to "Unknown".
    EXPECT_EQ(count_authors(part.root()), (std::map<std::string, int>{{"Ann", 2}, {"Ben", 3}, {"Unknown", 1}}));
}

TEST(AuthorActivity, AddsStoryPartsAndCountsComments) {
    testing::TempDir folder;
    TestPackage::word(R"(<w:p><w:ins w:id="1" w:author="Ann"><w:r><w:t>x</w:t></w:r></w:ins></w:p>)")
        .add("word/footnotes.xml", std::string("<w:footnotes ") + testing::WORD_NAMESPACES +
                                       R"(><w:footnote w:id="1"><w:p><w:del w:id="2" w:author="Ann"/></w:p></w:footnote></w:footnotes>)")
        .add("word/comments.xml", std::string("<w:comments ") + testing::WORD_NAMESPACES +
                                      R"(><w:comment w:id="0" w:author="Cleo"/><w:comment w:id="1"/></w:comments>)")
        .add("word/glossary/document.xml", testing::document_xml(R"(<w:p><w:ins w:author="Nobody"/></w:p>)"))
        .write(folder / "a.docx");
    // Ann's 2 adds the body's insertion to the footnote's deletion. "Nobody" must be absent, since
    // the glossary document is not among the story parts counted.
    const std::map<std::string, Activity> expected = {
        {"Ann", {2, 0}}, {"Cleo", {0, 1}}, {"Unknown", {0, 1}}};
    EXPECT_EQ(author_activity(Package::open(folder / "a.docx")), expected);
}

TEST(AuthorActivity, RefusesAPartWithTheMessageLoadingGives) {
    testing::TempDir folder;
    TestPackage::word("<w:p>").write(folder / "malformed.docx");
    TestPackage().add("word/document.xml", "<!DOCTYPE w [<!ENTITY e 'x'>]><w>&e;</w>").write(folder / "doctype.docx");
    // Two bad parts: the one that loading reads first is named.
    TestPackage::word("<w:p>")
        .add("word/footnotes.xml", "<w:footnotes")
        .write(folder / "both.docx");
    for (const char* file : {"malformed.docx", "doctype.docx", "both.docx"}) {
        SCOPED_TRACE(file);
        std::string expected;
        try {
            load_parts(folder / file);
        } catch (const XmlError& error) {
            expected = error.what();
        }
        // If loading accepted the file, the text would still be empty, and the comparison below
        // would have no message to hold the census to.
        ASSERT_FALSE(expected.empty());
        EXPECT_THAT([&] { author_activity(Package::open(folder / file)); }, ::testing::ThrowsMessage<XmlError>(expected));
    }
}

}  // namespace
}  // namespace engine
