// Copying rider lists into the main numbering, and rider numbering for styles numbered by hand.
#include "engine/styles/list_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/test_docx.h"

namespace engine {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;


// Exercises list copying, nsid drawing and style renumbering on small parts assembled from
// strings. The helpers build templates and lists by id; a test parses them into main and rider
// documents, makes the call, and then checks the returned value and usually the main tree's ids,
// order or markup. The list map carries state between calls, so tests start from an empty one
// unless they are checking reuse. Nsid sources get a fixed seed to keep runs repeatable.
std::string templ(int id, const std::string& inside = R"(<w:nsid w:val="0F0F0F0F"/><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl>)") {
    return R"(<w:abstractNum w:abstractNumId=")" + std::to_string(id) + R"(">)" + inside + "</w:abstractNum>";
}
// The template id is written without checking that such a template exists, which lets a test build
// a list with a broken link.
std::string num(int id, int template_id) {
    return R"(<w:num w:numId=")" + std::to_string(id) + R"("><w:abstractNumId w:val=")" + std::to_string(template_id) +
           R"("/></w:num>)";
}

// Maps no style at all, so a w:pStyle in a copied level would be removed; the default level of
// templ has none.
std::optional<std::string> no_style(const std::string&) { return std::nullopt; }

// New ids come from the main numbering alone, one above its largest: templates 0 to 7 and lists 1
// to 12 give template 8 and list 13. The rider's own ids, 9 and 4, play no part.
TEST(CopyList, TakesTheNextIdsAndPutsTheCopiesAfterTheirKind) {
    const Document rider = testing::word_part("numbering", templ(4) + num(9, 4));
    std::string full;
    for (int i = 0; i <= 7; ++i) full += templ(i);
    // The remainder keeps every link within templates 0 to 7; list 8, for example, points to
    // template 0.
    for (int i = 1; i <= 12; ++i) full += num(i, i % 8);
    const struct {
        const char* what;
        std::string main;
        std::string list_id;
        std::vector<std::string> order;  // the main numbering's children afterwards, by name and id
    } cases[] = {
        {"templates 0 to 7 and lists 1 to 12", full, "13", {}},
        {"nothing there yet: template 0 first, then list 1", "", "1", {"abstractNum 0", "num 1"}},
        {"lists only: the template goes in front of them", num(3, 0), "4", {"abstractNum 0", "num 3", "num 4"}},
        {"ids that are not digits are passed over", templ(2) + R"(<w:abstractNum w:abstractNumId="x9"/>)" + num(5, 2),
         "6", {"abstractNum 2", "abstractNum x9", "abstractNum 3", "num 5", "num 6"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const Document main = testing::word_part("numbering", test.main);
        // The map must be new for each case: with a shared one, the second case would get "13"
        // back from the first and copy nothing.
        ListMap lists;
        NsidSource nsids(1);
        EXPECT_EQ(copy_list("9", main.root(), rider.root(), lists, nsids, no_style), test.list_id);
        // An empty order means that only the returned id is checked for this case.
        if (test.order.empty()) continue;
        std::vector<std::string> order;
        for (Element child : main.root().child_elements())
            order.push_back(std::string(child.local_name()) + " " +
                            child.attribute_or(w(child.is(w("num")) ? "numId" : "abstractNumId"), ""));
        // Position goes by the last element of a kind, not by the largest id. In the last case the
        // new id 3 follows from template 2, yet the copy stands after x9.
        EXPECT_EQ(order, test.order);
    }
}

TEST(CopyList, CopiesARiderListOncePerMapWithAFreshNsid) {
    const Document main = testing::word_part("numbering", templ(0) + num(1, 0));
    const Document rider = testing::word_part("numbering", templ(4) + num(9, 4) + templ(5, "") + num(10, 5));
    ListMap lists;
    NsidSource nsids(1);
    EXPECT_EQ(copy_list("9", main.root(), rider.root(), lists, nsids, no_style), "2");
    // This call is answered from the map, so the template count below stays at two: the original
    // and one copy.
    EXPECT_EQ(copy_list("9", main.root(), rider.root(), lists, nsids, no_style), "2");
    EXPECT_EQ(main.root().children(w("abstractNum")).size(), 2u);
    const std::string nsid = main.root().children(w("abstractNum"))[1].child(w("nsid")).attribute_or(w("val"), "");
    // The rider's value lies below 10000000, the lowest a source can draw, so the two cannot match
    // by chance.
    EXPECT_NE(nsid, "0F0F0F0F");
    // A template without a w:nsid gets none.
    EXPECT_EQ(copy_list("10", main.root(), rider.root(), lists, nsids, no_style), "3");
    // Index 2 is the copy of template 5, placed after the original template and the copy made for
    // list 9.
    EXPECT_FALSE(main.root().children(w("abstractNum"))[2].child(w("nsid")));
}

// Each id fails at a different step: list 9's template defers to a numbering style, list 11 points
// to a template 6 that is not there, and list 12 does not exist.
TEST(CopyList, GivesNothingForWhatCannotBeCopied) {
    const Document rider = testing::word_part("numbering", templ(4, R"(<w:numStyleLink w:val="Outline"/>)") + num(9, 4) + num(11, 6));
    const Document main = testing::word_part("numbering", templ(0) + num(1, 0));
    // Taken before any call, so the comparison at the end also catches a half-finished copy, such
    // as a template inserted without its list.
    const std::string before = main.root().serialise();
    for (const char* id : {"9", "11", "12"}) {
        SCOPED_TRACE(id);
        ListMap lists;
        NsidSource nsids(1);
        EXPECT_EQ(copy_list(id, main.root(), rider.root(), lists, nsids, no_style), std::nullopt);
        EXPECT_EQ(copy_list(id, Element(), rider.root(), lists, nsids, no_style), std::nullopt);
    }
    EXPECT_EQ(main.root().serialise(), before);
}

TEST(CopyList, MapsALevelsStyleAndLeavesOutItsPictureBullet) {
    const Document rider = testing::word_part("numbering", templ(4, R"(<w:lvl w:ilvl="0"><w:pStyle w:val="Kop1"/><w:lvlText w:val="%1."/>)"
                                                      R"(<w:lvlPicBulletId w:val="0"/></w:lvl><w:lvl w:ilvl="1">)"
                                                      R"(<w:pStyle w:val="Kop2"/></w:lvl>)") +
                                                 num(9, 4));
    const Document main = testing::word_part("numbering", "");
    ListMap lists;
    NsidSource nsids(1);
    // Kop2 is left unresolved on purpose, so one template covers both the re-pointed and the
    // dropped style.
    const StyleResolver resolve = [](const std::string& id) {
        return id == "Kop1" ? std::optional<std::string>("Heading1") : std::nullopt;
    };
    ASSERT_EQ(copy_list("9", main.root(), rider.root(), lists, nsids, resolve), "1");
    const std::string copied = main.root().serialise();
    EXPECT_THAT(copied, HasSubstr(R"(<w:lvl w:ilvl="0"><w:pStyle w:val="Heading1"/><w:lvlText w:val="%1."/></w:lvl>)"));
    // The second level held nothing but its style reference. The level itself stays, as an empty
    // element.
    EXPECT_THAT(copied, HasSubstr(R"(<w:lvl w:ilvl="1"/>)"));
}

TEST(NsidSource, DrawsEightHexDigitsInRangeTheSameForTheSameSeed) {
    NsidSource first(42);
    NsidSource second(42);
    for (int i = 0; i < 200; ++i) {
        const std::string value = first.next();
        EXPECT_EQ(value, second.next());
        // Stops the test on a wrong length, because the range checks below compare text. With
        // eight upper-case hexadecimal digits on both sides, text order equals numeric order.
        ASSERT_EQ(value.size(), 8u);
        EXPECT_EQ(value.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_GE(value, "10000000");
        EXPECT_LE(value, "7FFFFFFF");
    }
}

TEST(StyleNumberingUnused, AsksEveryParagraphInTheStyle) {
    // The returned document is a temporary that lives to the end of the full expression, so its
    // root stays valid during the call it is passed to.
    auto doc = [](const std::string& paragraphs) { return testing::body_part(paragraphs); };
    // What counts is that the paragraph has a w:numPr of its own; the id 0 inside it is not
    // examined.
    const std::string off = R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:numPr><w:numId w:val="0"/></w:numPr></w:pPr></w:p>)";
    const std::string bare = R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr></w:p>)";
    // Heading10 begins with Heading1, so this paragraph would expose a match on part of the id.
    const std::string other = R"(<w:p><w:pPr><w:pStyle w:val="Heading10"/></w:pPr></w:p>)";
    EXPECT_TRUE(style_numbering_unused("Heading1", doc(off + other).root()));
    EXPECT_TRUE(style_numbering_unused("Heading1", doc(other).root()));
    // One paragraph without its own w:numPr is enough to make the style's numbering count as
    // shown.
    EXPECT_FALSE(style_numbering_unused("Heading1", doc(off + bare).root()));
    EXPECT_FALSE(style_numbering_unused("Heading1", Element()));
}

TEST(NumberingFromRider, NumbersAStyleOnlyWhereTheMainDocumentNeverShowsItsOwn) {
    const std::string heading = R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/>)"
                                R"(<w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr></w:style>)";
    // The rider style shares its name with the main one but not its id, so Kop1 has to be mapped
    // to Heading1 before anything can be renumbered.
    const std::string rider_heading = R"(<w:style w:type="paragraph" w:styleId="Kop1"><w:name w:val="heading 1"/>)"
                                      R"(<w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="9"/></w:numPr></w:pPr></w:style>)";
    const std::string off = R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:numPr><w:numId w:val="0"/></w:numPr></w:pPr></w:p>)";
    // Matches the level templ writes by default, which main template 0 uses. The other look
    // differs only in w:numFmt, one of the two children the comparison reads.
    const std::string same_look = R"(<w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl>)";
    const std::string other_look = R"(<w:lvl w:ilvl="0"><w:numFmt w:val="upperRoman"/><w:lvlText w:val="%1."/></w:lvl>)";
    const struct {
        const char* what;
        std::string main_styles;
        std::string paragraphs;
        std::string rider_level;
        bool renumbered;
    } cases[] = {
        {"numbered by hand, the rider's level looks different", heading, off, other_look, true},
        {"a heading shows the style's numbering", heading, off + R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr></w:p>)",
         other_look, false},
        {"the main level already looks like the rider's", heading, off, same_look, false},
        {"a main style without numbering of its own", R"(<w:style w:type="paragraph" w:styleId="Heading1">)"
                                                      R"(<w:name w:val="Heading 1"/><w:rPr><w:b/></w:rPr></w:style>)",
         off, same_look, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const Document main_styles = testing::word_part("styles", test.main_styles);
        const Document rider_styles = testing::word_part("styles", rider_heading);
        const Document main_numbering = testing::word_part("numbering", templ(0) + num(1, 0));
        const Document rider_numbering = testing::word_part("numbering", templ(3, test.rider_level) + num(9, 3));
        const Document main_doc = testing::body_part(test.paragraphs);
        ListMap lists;
        NsidSource nsids(1);
        const std::vector<std::string> renumbered =
            numbering_from_rider(main_styles.root(), rider_styles.root(), {"Kop1"}, main_doc.root(), main_numbering.root(),
                                 rider_numbering.root(), lists, nsids);
        const std::string style = main_styles.root().child(w("style")).serialise();
        // Where the style has no w:rPr, the search for it gives npos, the largest possible
        // position, so the order check in this branch holds there too.
        if (test.renumbered) {
            EXPECT_EQ(renumbered, (std::vector<std::string>{main_styles.root().child(w("style")).child(w("name")).attribute_or(w("val"), "")}));
            // The main numbering starts with list 1 only, so the copy becomes list 2; the level is
            // the one the rider style names.
            EXPECT_THAT(style, HasSubstr(R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="2"/></w:numPr>)"));
            // A w:pPr made for the purpose goes in front of the run properties.
            EXPECT_LT(style.find("<w:pPr>"), style.find("<w:rPr>"));
        } else {
            EXPECT_TRUE(renumbered.empty());
            // The style is passed over before any copying, so no stray list is left in the main
            // numbering.
            EXPECT_EQ(main_numbering.root().children(w("num")).size(), 1u);
        }
    }
}

}  // namespace
}  // namespace engine
