// Property order and numbering properties.
#include "engine/package/properties.h"

#include <gtest/gtest.h>

#include "engine/package/test_docx.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

// Checks the sorting of property children, the choice of the first run with text and the reading
// of numbering values, on snippets parsed by the test fixtures. child_names flattens an element's
// children into one string, with # for a node that is not an element, so one comparison covers the
// whole order.
std::string child_names(Element element) {
    std::string names;
    for (Element child : element.children())
        names += (names.empty() ? "" : " ") + (child.is_element() ? std::string(child.local_name()) : "#");
    return names;
}

// The two halves differ in where the change record lands. w14:glow and w14:x are outside the w:
// namespace and rank 900. rPrChange comes after glow because it ranks 1000, while pPrChange comes
// before x, which holds only if PPR_ORDER lists it.
TEST(SortChildren, PutsListedNamesFirstAndTheChangeRecordLast) {
    Document part = testing::body_part(
        R"(<w:p><w:r><w:rPr><w:u w:val="single"/><w14:glow/><w:rPrChange w:id="1"/><w:b/></w:rPr></w:r></w:p>)"
        R"(<w:p><w:pPr><w:pPrChange w:id="2"/><w14:x/><w:jc w:val="left"/><w:pStyle w:val="A"/></w:pPr></w:p>)");
    const std::vector<Element> paragraphs = part.root().descendants(w("p"));
    const Element rpr = paragraphs[0].child(w("r")).child(w("rPr"));
    sort_children(rpr, RPR_ORDER);
    EXPECT_EQ(child_names(rpr), "b u glow rPrChange");
    const Element ppr = paragraphs[1].child(w("pPr"));
    sort_children(ppr, PPR_ORDER);
    EXPECT_EQ(child_names(ppr), "pStyle jc pPrChange x");
}

// The first paragraph offers a blank run with w:i, a deleted one with w:strike and a kept one with
// w:b, so finding w:b shows that both earlier runs were passed over.
TEST(FirstTextRpr, SkipsBlankAndDeletedRuns) {
    const Document part = testing::body_part(
        R"(<w:p><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">  </w:t></w:r>)"
        R"(<w:del><w:r><w:rPr><w:strike/></w:rPr><w:delText>gone</w:delText></w:r></w:del>)"
        R"(<w:r><w:rPr><w:b/></w:rPr><w:t>kept</w:t></w:r></w:p><w:p><w:r><w:t>plain</w:t></w:r></w:p><w:p/>)");
    const std::vector<Element> paragraphs = part.root().descendants(w("p"));
    const std::optional<Element> first = first_text_rpr(paragraphs[0]);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->child(w("b")));
    ASSERT_TRUE(first_text_rpr(paragraphs[1]).has_value());
    EXPECT_FALSE(*first_text_rpr(paragraphs[1]));  // a run that qualifies but has no properties
    EXPECT_FALSE(first_text_rpr(paragraphs[2]).has_value());
    EXPECT_FALSE(first_text_rpr(Element()).has_value());
}

// The cases cover a plain pair, a level with spaces and a sign (" +3 " gives 3), a level that is
// no number (gives 0) and elements without w:val.
TEST(NumprValues, ReadsListAndLevel) {
    const struct {
        const char* numpr;
        NumPr expected;
    } cases[] = {
        {R"(<w:numPr><w:ilvl w:val="2"/><w:numId w:val="7"/></w:numPr>)", {"7", 2}},
        {R"(<w:numPr><w:ilvl w:val=" +3 "/></w:numPr>)", {std::nullopt, 3}},
        {R"(<w:numPr><w:ilvl w:val="two"/><w:numId w:val="0"/></w:numPr>)", {"0", 0}},
        {R"(<w:numPr><w:ilvl/><w:numId/></w:numPr>)", {std::nullopt, 0}},
    };
    for (const auto& [numpr, expected] : cases) {
        // Names the failing snippet in the report, since the cases share the same assertion.
        SCOPED_TRACE(numpr);
        const Document part = testing::body_part(std::string("<w:p><w:pPr>") + numpr + "</w:pPr></w:p>");
        EXPECT_EQ(numpr_values(paragraph_numpr(testing::first_paragraph(part))), expected);
    }
    EXPECT_EQ(numpr_values(Element()), (NumPr{std::nullopt, 0}));
}

}  // namespace
}  // namespace engine
