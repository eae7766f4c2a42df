// Formatting deltas and their descriptions.
#include "engine/styles/formatting.h"

#include <gtest/gtest.h>

#include "engine/package/test_docx.h"

namespace engine {
namespace {

// A paragraph holding two property containers, the second being the state after the change.
struct Containers {
    // The two handles below point into this document's tree, so the struct keeps them together
    // with it; a handle taken out must not outlive the struct.
    Document part;
    Element before;
    Element after;
};

// Each argument is the markup of one container. It gets a paragraph of its own, and the first
// element in that paragraph becomes the handle, so a second container in the same string would be
// ignored.
Containers containers(const std::string& before, const std::string& after) {
    Containers made{testing::body_part("<w:p>" + before + "</w:p><w:p>" + after + "</w:p>"), {}, {}};
    // Indexes 0 and 1 rely on document order and on neither argument holding a w:p itself, which
    // would shift the second paragraph.
    const std::vector<Element> paragraphs = made.part.root().descendants(w("p"));
    made.before = paragraphs[0].first_element();
    made.after = paragraphs[1].first_element();
    return made;
}

// Flattens a delta to one string so that a test checks names, order and removals together. Only
// the w14 namespace gets a prefix; a property from any other namespace prints as its bare local
// name.
std::string names_of(const FormatDelta& delta) {
    std::string names;
    for (const PropertyChange& entry : delta) {
        names += names.empty() ? "" : " ";
        names += (entry.ns == W14_NS ? "w14:" : "") + entry.local + (entry.value ? "" : "(removed)");
    }
    return names;
}

// Child order drops out because properties_of keys a map by name, and attribute order because
// _same looks attributes up by name.
TEST(PropertyDelta, IgnoresTheOrderOfChildrenAndOfAttributes) {
    const Containers rpr =
        containers(R"(<w:rPr><w:b/><w:rFonts w:ascii="Arial" w:hAnsi="Arial Narrow"/></w:rPr>)",
                   R"(<w:rPr><w:rFonts w:hAnsi="Arial Narrow" w:ascii="Arial"/><w:b/></w:rPr>)");
    EXPECT_TRUE(property_delta(rpr.before, rpr.after).empty());
}

TEST(PropertyDelta, ListsAddedChangedAndRemovedPropertiesByNamespaceThenName) {
    const Containers rpr = containers(
        R"(<w:rPr><w:sz w:val="20"/><w:i/><w:color w:val="FF0000"/></w:rPr>)",
        R"(<w:rPr><w:sz w:val="24"/><w:b/><w14:glow w14:rad="1"/><w:caps/><w:color w:val="FF0000"/></w:rPr>)");
    const FormatDelta delta = property_delta(rpr.before, rpr.after);
    // The w14 namespace URI sorts ahead of the main one, so glow leads although it stands third in
    // the markup. The colour is equal on both sides and yields no entry.
    EXPECT_EQ(names_of(delta), "w14:glow b caps i(removed) sz");
    // Stops the test here on a wrong size, since the next line indexes the fifth entry.
    ASSERT_EQ(delta.size(), 5u);
    EXPECT_EQ(delta[4].value.element().attribute(w("val")), "24");
}

TEST(PropertyDelta, CopiesTheNewPropertySoTheSourceStaysAlone) {
    const Containers rpr = containers(R"(<w:rPr/>)", R"(<w:rPr><w:u w:val="single"/></w:rPr>)");
    const FormatDelta delta = property_delta(rpr.before, rpr.after);
    ASSERT_EQ(delta.size(), 1u);
    // The delta is const, yet the handle from element() still writes to the entry's own tree. Had
    // the entry shared the source's node, the check below would read "double".
    delta[0].value.element().set_attribute(w("val"), "double");
    EXPECT_EQ(rpr.after.child(w("u")).attribute(w("val")), "single");
}

TEST(PropertyDelta, TreatsAnAbsentContainerAsEmpty) {
    const Containers rpr = containers(R"(<w:rPr><w:b/></w:rPr>)", R"(<w:rPr><w:i/></w:rPr>)");
    // An empty handle yields no children to loop over, so the other side's properties come out as
    // purely added here and purely removed in the next check.
    EXPECT_EQ(names_of(property_delta(Element(), rpr.after)), "i");
    EXPECT_EQ(names_of(property_delta(rpr.before, Element())), "b(removed)");
    EXPECT_TRUE(property_delta(Element(), Element()).empty());
}

TEST(PropertyDelta, NeverListsRevisionMarksTheMarkRunPropertiesOrSections) {
    const Containers ppr = containers(
        R"(<w:pPr><w:jc w:val="left"/></w:pPr>)",
        R"(<w:pPr><w:jc w:val="left"/><w:rPr><w:ins w:id="1" w:author="A"/><w:b/></w:rPr><w:sectPr/>)"
        R"(<w:pPrChange w:id="2" w:author="A"><w:pPr/></w:pPrChange></w:pPr>)");
    // The equal w:jc cancels out and the other direct children are skipped by name. The w:ins and
    // w:b inside w:rPr are not reached, because only direct children are read.
    EXPECT_TRUE(property_delta(ppr.before, ppr.after).empty());
}

TEST(PropertyDelta, ReadsTheLaterOfTwoChildrenWithOneName) {
    const Containers rpr = containers(R"(<w:rPr><w:sz w:val="20"/></w:rPr>)",
                                      R"(<w:rPr><w:sz w:val="20"/><w:sz w:val="28"/></w:rPr>)");
    const FormatDelta delta = property_delta(rpr.before, rpr.after);
    ASSERT_EQ(delta.size(), 1u);
    // The later child overwrites the earlier one in the map, so 20 is compared with 28. If the
    // first one counted, 20 would equal 20 and the delta would be empty.
    EXPECT_EQ(delta[0].value.element().attribute(w("val")), "28");
}

TEST(Same, ComparesChildrenAsWholeMarkup) {
    const struct {
        const char* before;
        const char* after;
        bool same;
    } cases[] = {
        {R"(<w:pBdr><w:top w:val="single" w:sz="4"/></w:pBdr>)",
         R"(<w:pBdr><w:top w:val="single" w:sz="4"/></w:pBdr>)", true},
        {R"(<w:pBdr><w:top w:val="single" w:sz="4"/></w:pBdr>)",
         R"(<w:pBdr><w:top w:val="single" w:sz="8"/></w:pBdr>)", false},
        // Inside a property the markup counts, attribute order included.
        {R"(<w:pBdr><w:top w:val="single" w:sz="4"/></w:pBdr>)",
         R"(<w:pBdr><w:top w:sz="4" w:val="single"/></w:pBdr>)", false},
        {R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="3"/></w:numPr>)",
         R"(<w:numPr><w:numId w:val="3"/><w:ilvl w:val="0"/></w:numPr>)", false},
        {R"(<w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs>)",
         R"(<w:tabs><w:tab w:val="left" w:pos="720"/><w:tab w:val="left" w:pos="1440"/></w:tabs>)", false},
        // Text after a child is part of its markup; text before the first child is the property's own.
        {R"(<w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs>)",
         R"(<w:tabs><w:tab w:val="left" w:pos="720"/> </w:tabs>)", false},
        {R"(<w:tabs>a<w:tab w:val="left" w:pos="720"/></w:tabs>)",
         R"(<w:tabs>b<w:tab w:val="left" w:pos="720"/></w:tabs>)", true},
    };
    for (const auto& [before, after, same] : cases) {
        SCOPED_TRACE(std::string(before) + " / " + after);
        // The w:pPr wrapper is what containers() finds; the property under test is one level
        // further down, hence the first_element() calls below.
        const Containers ppr = containers(std::string("<w:pPr>") + before + "</w:pPr>",
                                          std::string("<w:pPr>") + after + "</w:pPr>");
        // For the trailing space after w:tab, tail_of gives a space against an empty string, so
        // the pair differs.
        EXPECT_EQ(_same(ppr.before.first_element(), ppr.after.first_element()), same);
    }
}

TEST(DescribeDelta, WordsEachKindOfChange) {
    const struct {
        const char* before;
        const char* after;
        const char* phrase;
    } cases[] = {
        {"", R"(<w:b w:val="0"/><w:i/>)", "not bold, italic"},
        {"<w:b/>", "", "not bold"},
        {"<w:b/><w:caps/>", "<w:i/><w:caps/><w:smallCaps w:val=\"false\"/>", "not bold, italic, not small capitals"},
        {"", R"(<w:bCs/><w:szCs w:val="24"/>)", "formatting"},
        {"", "", "formatting"},
        {"", R"(<w:u w:val="none"/>)", "not underlined"},
        {"", R"(<w:u w:val="single"/>)", "underlined"},
        {"", R"(<w:highlight w:val="none"/>)", "highlight removed"},
        {R"(<w:highlight w:val="yellow"/>)", "", "highlight removed"},
        {R"(<w:color w:val="FF0000"/>)", "", "colour removed"},
        {R"(<w:color w:val="FF0000"/>)", R"(<w:color w:val="none"/>)", "colour"},
        {R"(<w:rFonts w:ascii="Arial"/>)", "", "font removed"},
        {"", R"(<w:vertAlign w:val="superscript"/>)", "superscript"},
        {"", R"(<w:vertAlign w:val="subscript"/>)", "subscript"},
        {R"(<w:vertAlign w:val="superscript"/>)", R"(<w:vertAlign w:val="baseline"/>)", "normal position"},
        {R"(<w:vertAlign w:val="superscript"/>)", "", "vertAlign removed"},
        {"", R"(<w:jc w:val="center"/>)", "centred"},
        {"", R"(<w:jc w:val="both"/>)", "justified"},
        {"", R"(<w:jc w:val="start"/>)", "left-aligned"},
        {"", R"(<w:jc w:val="end"/>)", "right-aligned"},
        {"", R"(<w:jc w:val="distribute"/>)", "alignment"},
        {R"(<w:jc w:val="center"/>)", "", "alignment removed"},
        {"", R"(<w:numPr><w:numId w:val="2"/></w:numPr><w:ind w:left="720"/>)", "indent, numbering"},
        {"", R"(<w:keepNext/><w:pageBreakBefore/><w:pStyle w:val="Heading1"/>)",
         "keep with next, paragraph style, page break before"},
        {"", R"(<w:emboss/>)", "emboss"},
        // Two entries with the one phrase: the extension namespace's twin and the main one.
        {"<w:b/>", R"(<w14:b w:val="0"/>)", "not bold"},
    };
    // Phrases follow the delta's sorted order, not the markup: w:ind precedes w:numPr, and pStyle
    // precedes pageBreakBefore because an upper-case S sorts before a lower-case a.
    for (const auto& [before, after, phrase] : cases) {
        SCOPED_TRACE(std::string(before) + " -> " + after);
        // An empty string still gives an empty w:rPr, so these cases do not cover an absent
        // container.
        const Containers rpr = containers(std::string("<w:rPr>") + before + "</w:rPr>",
                                          std::string("<w:rPr>") + after + "</w:rPr>");
        // A removed w:vertAlign has no entry in FORMAT_WORDS and so falls back to its local name.
        // A w:color set to "none" keeps the plain word, as colour is not among the negatable
        // properties.
        EXPECT_EQ(describe_delta(property_delta(rpr.before, rpr.after)), phrase);
    }
}

}  // namespace
}  // namespace engine
