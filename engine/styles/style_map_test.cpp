// The style map: matching rider styles to main styles, numbering through w:basedOn, default styles.
#include "engine/styles/style_map.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The tests write small styles parts as markup, parse them and ask a StyleMap built from the two
// roots. The helpers nest: based_on and numbering give fragments that go into style, and the
// joined styles go into styles_part, which adds the root and the namespace declaration. Tests with
// many inputs run through a table of cases against one map, so the styles in a part must be chosen
// not to disturb each other's rows.
Document styles_part(const std::string& styles) {
    return Document::parse(
        R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)" + styles +
            "</w:styles>",
        "word/styles.xml");
}

// A null name leaves out w:name altogether, which is not the same as an empty name. The arguments
// are pasted in unescaped, so they must not hold quotes, ampersands or angle brackets.
std::string style(const char* type, const char* id, const char* name, const std::string& inside = "") {
    std::string markup = std::string(R"(<w:style w:type=")") + type + R"(" w:styleId=")" + id + R"(">)";
    if (name != nullptr) markup += std::string(R"(<w:name w:val=")") + name + R"("/>)";
    return markup + inside + "</w:style>";
}

std::string based_on(const char* id) { return std::string(R"(<w:basedOn w:val=")") + id + R"("/>)"; }

// The number is written as given, so "0" can be passed to get a w:numId that names no list.
std::string numbering(const char* num_id) {
    return std::string(R"(<w:pPr><w:numPr><w:numId w:val=")") + num_id + R"("/></w:numPr></w:pPr>)";
}

TEST(StyleMapMap, MatchesByDisplayNameFirstThenById) {
    // The literal is split after \x9C because a hex escape takes in every hex digit that follows,
    // and the b of "berschrift" is one. Twin1 and Twin2 both lower to "twin", so their order here
    // decides which one is found.
    const Document main = styles_part(
        style("paragraph", "ListParagraph", "List Paragraph") + style("paragraph", "Heading1", "heading 1") +
        style("character", "Strong", "Strong") + style("paragraph", "Twin1", "Twin") +
        style("paragraph", "Twin2", "twin") + style("paragraph", "BodyText", nullptr) +
        style("paragraph", "Quote", "Quote") + style("paragraph", "Plain", "Plain text") +
        style("paragraph", "Titel", "\xC3\x9C" "berschrift 1"));
    // ListParagraph and Heading1 exist in both parts under different names, which sets the name
    // rule against the id rule. Heading1 is named "List Paragraph" here, so it must land on
    // ListParagraph although the main document has a Heading1 as well.
    const Document rider = styles_part(
        style("paragraph", "Listenabsatz", "List Paragraph") + style("paragraph", "berschrift1", "HEADING 1") +
        style("paragraph", "Strong", "Rider strong") + style("paragraph", "T", "TWIN") +
        style("paragraph", "ListParagraph", "Something else") + style("paragraph", "Heading1", "List Paragraph") +
        style("paragraph", "Body", "bodytext") + style("paragraph", "Plain", nullptr) +
        style("paragraph", "U1", "\xC3\x9C" "BERSCHRIFT 1"));
    const StyleMap map(main.root(), rider.root());
    const struct {
        const char* rider_id;
        const char* kind;
        std::optional<std::string> expected;
    } cases[] = {
        {"Listenabsatz", "paragraph", "ListParagraph"},  // the same name under another id
        {"berschrift1", "paragraph", "Heading1"},        // names compare in lower case
        {"U1", "paragraph", "Titel"},                    // beyond ASCII too
        {"Strong", "paragraph", std::nullopt},           // the main style of that id is a character style
        {"T", "paragraph", "Twin1"},                     // the first of two main styles with one name
        {"ListParagraph", "paragraph", "ListParagraph"}, // the name is unknown, the id is not
        {"Heading1", "paragraph", "ListParagraph"},      // the name wins over an id present in both
        {"Body", "paragraph", "BodyText"},               // a main style without a name is named by its id
        {"Plain", "paragraph", "Plain"},                 // a rider style without a name goes by id
        {"Quote", "paragraph", "Quote"},                 // undefined in the rider: the caller's kind decides
        {"Quote", "character", std::nullopt},
        {"", "paragraph", std::nullopt},
    };
    for (const auto& [rider_id, kind, expected] : cases) {
        // Names the row in a failure message, as all rows share one expectation.
        SCOPED_TRACE(std::string(rider_id) + " as " + kind);
        EXPECT_EQ(map.map(rider_id, kind), expected);
    }
}

TEST(StyleMapName, GivesTheRiderNameOrTheId) {
    const Document rider = styles_part(style("paragraph", "Listenabsatz", "List Paragraph") +
                                       style("paragraph", "NoName", nullptr));
    // The main side can be empty because name() reads the rider's table alone.
    const StyleMap map(Element(), rider.root());
    EXPECT_EQ(map.name("Listenabsatz"), "List Paragraph");
    // NoName is defined without a name and Missing is not defined at all; both fall back to the
    // id.
    EXPECT_EQ(map.name("NoName"), "NoName");
    EXPECT_EQ(map.name("Missing"), "Missing");
}

TEST(StyleMapNumbered, FollowsBasedOnForTwelveStylesAtMost) {
    // C0 is based on C1, ..., C11 on C12, and only C12 is numbered.
    std::string chain;
    // The last turn, with i at 11, bases C11 on C12, which is added after the loop with the
    // numbering.
    for (int i = 0; i < 12; ++i) {
        const std::string id = "C" + std::to_string(i);
        const std::string base = "C" + std::to_string(i + 1);
        chain += style("paragraph", id.c_str(), nullptr, based_on(base.c_str()));
    }
    chain += style("paragraph", "C12", nullptr, numbering("4"));
    // Self, and A with B, are loops without numbering: the walk goes round until its steps run out
    // and answers false. SelfNumbered is a loop too, but its own numbering answers at the first
    // step. Off has a w:numId of "0" and no base, so nothing makes it numbered.
    const Document main = styles_part(
        chain + style("paragraph", "Off", nullptr, numbering("0")) +
        style("paragraph", "Self", nullptr, based_on("Self")) + style("paragraph", "A", nullptr, based_on("B")) +
        style("paragraph", "B", nullptr, based_on("A")) +
        style("paragraph", "SelfNumbered", nullptr, based_on("SelfNumbered") + numbering("2")));
    // C10 is numbered directly here, while in the main document it gets its numbering from C12 two
    // steps up.
    const Document rider = styles_part(style("paragraph", "C10", nullptr, numbering("9")));
    const StyleMap map(main.root(), rider.root());
    const struct {
        const char* sid;
        bool numbered;
    } cases[] = {
        {"C12", true},  {"C10", true},  {"C1", true},   {"C0", false}, {"Off", false},
        {"Self", false}, {"A", false},  {"SelfNumbered", true}, {"Missing", false},
    };
    // C1 and C0 mark the two sides of the limit: C12 is the twelfth style looked at from C1 and
    // would be the thirteenth from C0.
    for (const auto& [sid, numbered] : cases) {
        SCOPED_TRACE(sid);
        EXPECT_EQ(map.numbered(sid), numbered);
    }
    EXPECT_TRUE(map.rider_numbered("C10"));
    // The main document's C9 reaches C12 and is numbered, so a true answer here would mean that
    // the wrong document's tables were read.
    EXPECT_FALSE(map.rider_numbered("C9"));  // the rider's own chain, which has no C9
}

TEST(StyleMapDefaults, TakeTheLastParagraphStyleMarkedDefault) {
    // Body wins over Normal because it comes later. The character style's mark does not count, and
    // "0" is not a mark, so Other does not take over although it is last.
    const Document main = styles_part(
        R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"/>)"
        R"(<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"/>)"
        R"(<w:style w:type="paragraph" w:default="true" w:styleId="Body"/>)"
        R"(<w:style w:type="paragraph" w:default="0" w:styleId="Other"/>)");
    // The three spellings accepted as true, "1", "true" and "on", are all covered between the two
    // parts.
    const Document rider =
        styles_part(R"(<w:latentStyles/><w:style w:type="paragraph" w:default="on" w:styleId="Standard"/>)");
    const StyleMap map(main.root(), rider.root());
    EXPECT_EQ(map.default_para(), "Body");
    EXPECT_EQ(map.rider_default_para(), "Standard");
    // Ids are gathered whatever the type or default mark of the style.
    EXPECT_EQ(map.ids(), (std::set<std::string>{"Body", "DefaultParagraphFont", "Normal", "Other"}));
}

TEST(StyleMapDefaults, AnswerEmptilyWithoutStylesParts) {
    // Braces are needed: with parentheses this line would declare a function taking two functions,
    // not a map.
    const StyleMap map{Element(), Element()};
    EXPECT_EQ(map.map("Normal", "paragraph"), std::nullopt);
    EXPECT_FALSE(map.numbered("Normal"));
    EXPECT_FALSE(map.rider_numbered("Normal"));
    EXPECT_EQ(map.default_para(), std::nullopt);
    EXPECT_EQ(map.rider_default_para(), std::nullopt);
    EXPECT_EQ(map.name("Normal"), "Normal");
    EXPECT_TRUE(map.ids().empty());
}

}  // namespace
}  // namespace engine
