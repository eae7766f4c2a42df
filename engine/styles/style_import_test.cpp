// Styles brought from the rider into the main styles part, and styles redefined from the rider.
#include "engine/styles/style_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/test_docx.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;


// Type comes before id, and the name before whatever is in `inner`, because the tests compare this
// text exactly with serialised styles. The order of attributes and children here is therefore part
// of what they expect.
std::string style(const std::string& id, const std::string& name, const std::string& inner = "",
                  const std::string& type = "paragraph") {
    return R"(<w:style w:type=")" + type + R"(" w:styleId=")" + id + R"("><w:name w:val=")" + name + R"("/>)" + inner +
           "</w:style>";
}
std::string ref(const char* tag, const std::string& id) { return std::string("<w:") + tag + R"( w:val=")" + id + R"("/>)"; }
// Marked as the default paragraph style, so in the main document it is where add_note_styles
// points a paragraph style's base that finds nothing. In the rider it is never copied, as its name
// is already there.
const std::string NORMAL = R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)";

// The serialised style of that id in a styles part; empty when there is none.
std::string find(const Document& styles, const std::string& id) {
    // Looks at direct children only and gives the first match, so a second style of the same id
    // would go unnoticed.
    for (Element entry : styles.root().children(w("style")))
        if (entry.attribute(w("styleId")) == id) return entry.serialise();
    return "";
}

// "Plain" is defined by the rider but is no note style, so it isn't copied, and references to it
// find nothing in the main document.
TEST(AddNoteStyles, CopiesOnlyWhatTheMainDocumentLacksAndRepointsTheRest) {
    // The id EndnoteText is taken here under another name. That alone keeps the rider's "endnote
    // text" out: this step skips a style on an id clash, where add_missing_styles would give it a
    // new id.
    const Document main = testing::word_part("styles", NORMAL + style("EndnoteText", "Something else"));
    const Document rider = testing::word_part("styles", NORMAL + style("FootnoteText", "footnote text", ref("basedOn", "Plain") +
                                                                              ref("next", "Plain") + ref("link", "FootnoteTextChar")) +
                                              style("FootnoteTextChar", "Footnote Text Char", ref("basedOn", "Plain"), "character") +
                                              style("EndnoteText", "endnote text") + style("Plain", "Plain"));
    // The names follow the rider's document order, not the order of NOTE_STYLE_NAMES.
    EXPECT_THAT(add_note_styles(main.root(), rider.root()), ElementsAre("footnote text", "footnote text char"));
    // The rider has w:basedOn, w:next, w:link in that order. Finding the base directly before the
    // link proves that w:next was dropped: the fallback to Normal covers w:basedOn alone. The link
    // holds because both copies are filed before any reference is re-pointed.
    EXPECT_THAT(find(main, "FootnoteText"), HasSubstr(ref("basedOn", "Normal") + ref("link", "FootnoteTextChar") + "</w:style>"));
    // A character style's base that finds nothing is dropped, not pointed at a paragraph style.
    EXPECT_EQ(find(main, "FootnoteTextChar"), style("FootnoteTextChar", "Footnote Text Char", "", "character"));
    // The first call changed the main part in place, so both names are found now and nothing is
    // copied twice.
    EXPECT_THAT(add_note_styles(main.root(), rider.root()), IsEmpty());
    EXPECT_THAT(add_note_styles(main.root(), Element()), IsEmpty());
}

// A loop ends because each copy's id is filed before its base is looked at: A queues B, and B
// finds A's id already present and queues nothing.
TEST(AddTableStyles, BringsMissingBasesAndEndsOnALoop) {
    const std::string rider_styles = style("Grid", "Grid", ref("basedOn", "Base"), "table") + style("Base", "Base", "", "table") +
                                     style("A", "A", ref("basedOn", "B"), "table") + style("B", "B", ref("basedOn", "A"), "table") +
                                     style("Para", "Para");
    // The last row has one id for each reason to skip: Para has the wrong type, None is not in the
    // rider, and Grid meets a main style named "grid", as names are compared in lower case.
    const struct {
        const char* what;
        std::string main;
        std::vector<std::string> ids;
        std::vector<std::string> added;
    } cases[] = {
        {"a base that is missing comes too", "", {"Grid"}, {"grid", "base"}},
        {"a base the main document has stays", style("Base", "Base", "", "table"), {"Grid"}, {"grid"}},
        {"a loop of bases ends", "", {"A"}, {"a", "b"}},
        {"not a table style, not defined, or there by name", style("Other", "grid", "", "table"), {"Para", "None", "Grid"}, {}},
    };
    // Each row parses fresh parts, since the call appends to the main one.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const Document main = testing::word_part("styles", test.main);
        const Document rider = testing::word_part("styles", rider_styles);
        EXPECT_EQ(add_table_styles(main.root(), rider.root(), test.ids), test.added);
    }
}

// Untouched stays out although Ann inserted a run in that paragraph: a paragraph's own style
// counts only when its mark was inserted or its properties were changed by a selected author.
TEST(StylesWanted, TakesTheStylesTheSelectedAuthorsChose) {
    const std::string ann = R"(w:id="1" w:author="Ann")";
    PartsMap parts;
    parts.set("word/document.xml",
              testing::body_part(
                  // A new paragraph's style, a restyled paragraph's, a character style inside an insertion.
                  R"(<w:p><w:pPr><w:pStyle w:val="New"/><w:rPr><w:ins )" + ann + R"(/></w:rPr></w:pPr></w:p>)" +
                  R"(<w:p><w:pPr><w:pStyle w:val="Restyled"/><w:pPrChange )" + ann + R"(><w:pPr/></w:pPrChange></w:pPr></w:p>)" +
                  R"(<w:p><w:pPr><w:pStyle w:val="Untouched"/></w:pPr><w:ins )" + ann +
                  R"(><w:r><w:rPr><w:rStyle w:val="Strong"/></w:rPr><w:t>x</w:t></w:r></w:ins></w:p>)" +
                  // Bob's and an unnamed author's choices stay out.
                  R"(<w:p><w:pPr><w:pStyle w:val="Bobs"/><w:rPr><w:ins w:id="2" w:author="Bob"/></w:rPr></w:pPr></w:p>)" +
                  R"(<w:ins w:id="3"><w:r><w:rPr><w:rStyle w:val="Unknowns"/></w:rPr></w:r></w:ins>)"));
    EXPECT_EQ(styles_wanted(parts, {"Ann"}), (std::set<std::string>{"New", "Restyled", "Strong"}));
    // The insertion without w:author is matched by the name "Unknown", so selecting that name
    // picks up unsigned revisions.
    EXPECT_EQ(styles_wanted(parts, {"Unknown"}), (std::set<std::string>{"Unknowns"}));
}

TEST(AddMissingStyles, FollowsReferencesAndEndsOnALoop) {
    const std::string font = "Default Paragraph Font";
    // Both shared styles have other ids here than in the rider. "Body text" also differs in case
    // from the rider's "Body Text", yet counts as the same name, so BodyText isn't copied.
    const Document main = testing::word_part("styles", NORMAL + style("Body", "Body text") + style("Absatz-Standardschriftart", font, "", "character"));
    const Document rider = testing::word_part("styles", NORMAL + style("BodyText", "Body Text") + style("DefaultParagraphFont", font, "", "character") +
                                              style("A", "A", ref("basedOn", "B") + ref("next", "A") + ref("link", "AChar")) +
                                              R"(<w:style w:type="paragraph" w:default="1" w:styleId="B"><w:name w:val="B"/>)" +
                                              ref("basedOn", "A") + ref("next", "Gone") + "</w:style>" +
                                              style("AChar", "A Char", ref("basedOn", "DefaultParagraphFont"), "character"));
    // None of these styles has a list, so one empty part can serve as both numberings.
    const Document numbering = testing::word_part("numbering", "");
    NsidSource nsids(1);
    const StylesAdded added = add_missing_styles(main.root(), rider.root(), {"A", "BodyText"}, numbering.root(), numbering.root(), nsids);
    // A is copied first and queues its base B, then its link AChar, behind BodyText. B's base A is
    // already filed by name, which ends the loop.
    EXPECT_THAT(added.names, ElementsAre("a", "b", "a char"));
    EXPECT_THAT(added.notes, IsEmpty());
    EXPECT_THAT(find(main, "A"), HasSubstr(ref("basedOn", "B") + ref("next", "A") + ref("link", "AChar")));
    // The rider's default paragraph style does not become the main document's.
    EXPECT_EQ(find(main, "B"), style("B", "B", ref("basedOn", "A")));
    // A base the main document has under the same name and another id is followed by name; a w:next
    // that finds nothing is dropped.
    EXPECT_EQ(find(main, "AChar"), style("AChar", "A Char", ref("basedOn", "Absatz-Standardschriftart"), "character"));
}

// A failed list copy costs the style only its numbering: the style is still added and named, with
// a note beside it.
TEST(AddMissingStyles, AddsANumberedStyleWithoutTheListItCannotCopy) {
    const std::string numbered = R"(<w:pPr><w:numPr><w:ilvl w:val="1"/><w:numId w:val="7"/></w:numPr></w:pPr>)";
    const Document rider = testing::word_part("styles", style("Outline", "Outline List", numbered));
    // List 7 leads to an abstract list that holds no levels, just a w:numStyleLink to a style X
    // that the rider doesn't define.
    const Document rider_numbering = testing::word_part("numbering", R"(<w:abstractNum w:abstractNumId="3"><w:numStyleLink w:val="X"/>)"
                                                       R"(</w:abstractNum><w:num w:numId="7"><w:abstractNumId w:val="3"/></w:num>)");
    const Document main = testing::word_part("styles", "");
    const Document main_numbering = testing::word_part("numbering", "");
    NsidSource nsids(1);
    const StylesAdded added =
        add_missing_styles(main.root(), rider.root(), {"Outline"}, main_numbering.root(), rider_numbering.root(), nsids);
    EXPECT_THAT(added.names, ElementsAre("outline list"));
    EXPECT_THAT(added.notes,
                ElementsAre("the numbering of style \"outline list\" couldn't be copied, so it was added without it"));
    // Only w:numPr is removed, so the w:pPr that held it stays behind empty.
    EXPECT_EQ(find(main, "Outline"), style("Outline", "Outline List", "<w:pPr/>"));
}

TEST(UseRiderStyles, RedefinesOnlyStylesThatDiffer) {
    const std::string spaced = R"(<w:pPr><w:spacing w:after="120"/></w:pPr>)";
    // The main document calls the style named "Body" Standard, while the rider's id for it is
    // Body.
    const Document main = testing::word_part("styles", NORMAL + style("Standard", "Body") + style("Clause", "Clause", ref("basedOn", "Standard") + spaced) +
                                             style("Same", "Same", spaced));
    const Document rider = testing::word_part("styles", NORMAL + style("Body", "Body") +
                                              style("Clause", "Clause", ref("basedOn", "Body") +
                                                                            R"(<w:rsid w:val="00112233"/><w:pPr><w:spacing w:after="240"/></w:pPr>)" +
                                                                            R"(<w:rPr><w:b/></w:rPr>)") +
                                              style("Same", "Same", R"(<w:rsid w:val="00445566"/>)" + spaced));
    const Document numbering = testing::word_part("numbering", "");
    const Document doc = testing::body_part("");
    ListMap lists;
    NsidSource nsids(1);
    const StylesAdded updated = use_rider_styles(main.root(), rider.root(), {"Clause", "Missing", "Same"}, numbering.root(),
                                                 numbering.root(), lists, nsids, doc.root());
    // Missing is in neither part and is skipped silently. Same differs only by a w:rsid, which the
    // compared form leaves out. The names given here are display names, not lower case as in the
    // steps that add styles.
    EXPECT_THAT(updated.names, ElementsAre("Clause"));
    // The base Body is mapped to Standard by name. The rider's w:rsid doesn't come along, since
    // only w:pPr and w:rPr are taken over, in that order.
    EXPECT_EQ(find(main, "Clause"),
              style("Clause", "Clause", ref("basedOn", "Standard") + R"(<w:pPr><w:spacing w:after="240"/></w:pPr><w:rPr><w:b/></w:rPr>)"));
    EXPECT_EQ(find(main, "Same"), style("Same", "Same", spaced));
}

}  // namespace
}  // namespace engine
