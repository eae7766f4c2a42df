// New paragraphs, list numbering and tracked formatting changes.
#include "engine/editor/editor.h"

#include <gtest/gtest.h>

#include "engine/editor/editor_test_fixture.h"
#include "engine/package/properties.h"
#include "engine/package/test_docx.h"
#include "engine/styles/formatting.h"

namespace engine {
namespace {

using testing::accepted;
using testing::ANN;
using testing::ANN_DATE;
using testing::Documents;
using testing::insertion;
using testing::rejected;
using testing::xml;

// The list is passed as text because "0" and a list id go through the same attribute, and the
// result can be compared directly with what numpr_element writes.
std::string numpr(int level, const char* list) {
    return R"(<w:numPr><w:ilvl w:val=")" + std::to_string(level) + R"("/><w:numId w:val=")" + list + R"("/></w:numPr>)";
}
// `more` lands after w:pStyle inside the same w:pPr, so callers pass its parts in schema order
// when the result serves as expected output.
std::string styled(const char* style, const std::string& more = "") {
    return std::string(R"(<w:pPr><w:pStyle w:val=")") + style + R"("/>)" + more + "</w:pPr>";
}

// The second paragraph has no w:pPr at all, so the lookup has to get through two missing elements
// before it reaches the default style.
TEST(EditorParagraphStyle, FallsBackOnTheMainDefaultStyle) {
    Documents docs("<w:p>" + styled("Heading1") + "</w:p><w:p/>");
    EXPECT_EQ(docs.editor.paragraph_style(docs.paragraph(0)), "Heading1");
    EXPECT_EQ(docs.editor.paragraph_style(docs.paragraph(1)), "Normal");
}

// The cases follow the order of precedence: a list on the paragraph, list "0" overruling a
// numbered style, the style alone, a w:numPr with only a level that leaves the decision to the
// style, and finally styles that number nothing.
TEST(EditorRiderShowsNumber, ReadsTheParagraphsOwnListThenItsRiderStyle) {
    const struct {
        std::string paragraph;
        bool expected;
    } cases[] = {
        {"<w:p><w:pPr>" + numpr(0, "3") + "</w:pPr></w:p>", true},
        {"<w:p>" + styled("ListNumber", numpr(0, "0")) + "</w:p>", false},  // list "0" switches its style's off
        {"<w:p>" + styled("ListNumber") + "</w:p>", true},
        {"<w:p>" + styled("ListNumber", R"(<w:numPr><w:ilvl w:val="1"/></w:numPr>)") + "</w:p>", true},
        {"<w:p>" + styled("Kop1") + "</w:p>", false},
        {"<w:p/>", false},  // the rider's default style numbers nothing
    };
    for (const auto& [paragraph, expected] : cases) {
        SCOPED_TRACE(paragraph);
        // The main body is a bare paragraph because only the rider's side is read here.
        Documents docs("<w:p/>", paragraph);
        EXPECT_EQ(docs.editor.rider_shows_number(docs.rider_paragraph()), expected);
    }
}

// The cases are numbering already off, nothing to switch off, a style that numbers, and a list of
// the paragraph's own. In the last, BodyText numbers nothing, yet list "7" at level 2 must still
// become list "0" at level 0.
TEST(EditorKeepUnnumbered, SwitchesNumberingOffOnlyWhereSomethingWouldNumberTheParagraph) {
    // The closing tag is left off so that cases can go on with further properties. The third case
    // relies on this to show that the new w:numPr is sorted ahead of w:jc.
    const std::string off = R"(<w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="0"/></w:numPr>)";
    const struct {
        std::string ppr;
        const char* style;
        std::string expected;
    } cases[] = {
        {off + "</w:pPr>", "ListNumber", off + "</w:pPr>"},
        {R"(<w:pPr><w:jc w:val="left"/></w:pPr>)", "BodyText", R"(<w:pPr><w:jc w:val="left"/></w:pPr>)"},
        {R"(<w:pPr><w:jc w:val="left"/></w:pPr>)", "ListNumber", off + R"(<w:jc w:val="left"/></w:pPr>)"},
        {styled("BodyText", numpr(2, "7")), "BodyText",
         R"(<w:pPr><w:pStyle w:val="BodyText"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="0"/></w:numPr></w:pPr>)"},
    };
    for (const auto& [ppr, style, expected] : cases) {
        SCOPED_TRACE(ppr);
        Documents docs("<w:p>" + ppr + "</w:p>");
        Element properties = docs.paragraph().child(w("pPr"));
        // The style is handed over separately, so a w:pPr without a w:pStyle can still be judged
        // as a ListNumber paragraph.
        docs.editor.keep_unnumbered(properties, std::string(style));
        EXPECT_EQ(xml(properties), expected);
    }
}

// The text of each paragraph is its name, so the order of a result can be read as a string of
// digits.
TEST(EditorNearbyParagraphs, StepsOutwardsOneSiblingAtATimeEarlierSideFirst) {
    Documents docs(
        "<w:p><w:r><w:t>0</w:t></w:r></w:p><w:p><w:r><w:t>1</w:t></w:r></w:p>"
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:t>2</w:t></w:r></w:p><w:p><w:r><w:t>3</w:t></w:r></w:p><w:p><w:r><w:t>4</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>5</w:t></w:r></w:p><w:p><w:r><w:t>6</w:t></w:r></w:p><w:p><w:r><w:t>7</w:t></w:r></w:p>");
    // The fixture counts paragraphs at any depth, so the one in the table cell takes index 2 and
    // the paragraph reading "3" has index 4. The assertion guards that count.
    const Element three = docs.paragraph(4);
    ASSERT_EQ(accepted(three), "3");
    const auto texts = [](const std::vector<Element>& paragraphs) {
        std::string out;
        for (Element paragraph : paragraphs) out += accepted(paragraph);
        return out;
    };
    // From "3" the first step takes 2 and 4, the second meets the table and takes 5, the third
    // takes 1 and 6, and the fourth takes 0. The later side has its three by then, so 7 is left
    // out.
    EXPECT_EQ(texts(Editor::nearby_paragraphs(three)), "3245160");  // the table takes a step on its side
    // The limits apply to each side separately: one earlier paragraph, then two later ones, with
    // the paragraph itself not counted.
    EXPECT_EQ(texts(Editor::nearby_paragraphs(three, 1, 2)), "3245");
    EXPECT_TRUE(Editor::nearby_paragraphs(Element()).empty());
}

// Each case names the candidates by their index in the main body and gives the whole w:pPr
// expected afterwards, so leftover numbering would show up as well as a wrong list or level.
TEST(EditorAdoptNumbering, JoinsAListANearbyParagraphUsesNeverANewOne) {
    const std::string main = "<w:p>" + styled("BodyText", numpr(3, "9")) + "</w:p>" +    // 0: another style's list
                             "<w:p>" + styled("ListNumber", numpr(0, "7")) + "</w:p>" +  // 1: the list style's list
                             "<w:p>" + styled("ListNumber") + "</w:p>" +  // 2: numbered through its style only
                             "<w:p>" + styled("BodyText", numpr(0, "0")) + "</w:p>" +  // 3: explicitly unnumbered
                             "<w:p/>";                                                 // 4: plain
    const char* unmatched = "its list numbering couldn't be matched to a list in the main document, "
                            "so it was left unnumbered; please check it";
    // The levels work out as 0 + (2 - 1) = 1 in the first case, 3 + (8 - 0) = 11 cut to 8 in the
    // second, and 0 + (0 - 5) = -5 raised to 0 in the third. In the fifth, paragraph 2 has no
    // w:numPr of its own, so paragraph 1 is no longer the nearest and the rider's 2 stands.
    const struct {
        const char* what;
        std::string rider;     // the rider paragraph's w:numPr
        std::string previous;  // the rider paragraph before it, or empty
        std::vector<int> candidates;
        const char* style;
        std::string expected;  // the w:pPr afterwards
        std::optional<std::string> note;
    } cases[] = {
        {"the rider's step from the paragraph before is kept beside the nearest", numpr(2, "3"), numpr(1, "3"),
         {1}, "ListNumber", "<w:pPr>" + numpr(1, "7") + "</w:pPr>", std::nullopt},
        {"a step beyond the last level stops there", numpr(8, "3"), numpr(0, "3"), {0}, "BodyText",
         "<w:pPr>" + numpr(8, "9") + "</w:pPr>", std::nullopt},
        {"a step before the first level stops there", numpr(0, "3"), numpr(5, "3"), {1}, "ListNumber",
         "<w:pPr>" + numpr(0, "7") + "</w:pPr>", std::nullopt},
        {"paragraphs of the same style come first", numpr(2, "3"), "", {0, 1}, "ListNumber",
         "<w:pPr>" + numpr(2, "7") + "</w:pPr>", std::nullopt},
        {"further away the rider's own level counts", numpr(2, "3"), numpr(1, "3"), {2, 1}, "ListNumber",
         "<w:pPr>" + numpr(2, "7") + "</w:pPr>", std::nullopt},
        {"no list nearby and a style that numbers nothing", numpr(0, "3"), "", {3, 4}, "BodyText", "<w:pPr/>",
         unmatched},
        {"no list nearby but a numbered style", numpr(0, "3"), "", {4}, "ListNumber", "<w:pPr/>", std::nullopt},
        {"the rider switched numbering off", numpr(0, "0"), "", {1}, "ListNumber",
         "<w:pPr>" + numpr(0, "0") + "</w:pPr>", std::nullopt},
        {"the rider names no list", R"(<w:numPr><w:ilvl w:val="1"/></w:numPr>)", "", {1}, "ListNumber", "<w:pPr/>",
         std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // The paragraph "before" is stored second in the rider. That does no harm, because
        // adopt_numbering receives only the two w:numPr elements and never looks at where they
        // stand.
        Documents docs(main,
                       "<w:p><w:pPr>" + test.rider + "</w:pPr></w:p><w:p><w:pPr>" + test.previous + "</w:pPr></w:p>");
        std::vector<Element> candidates;
        // The candidates keep the order given in the case, which stands for nearest first. The
        // fourth case lists the BodyText paragraph ahead of the ListNumber one to show that style
        // outranks distance.
        for (int index : test.candidates) candidates.push_back(docs.paragraph(index));
        // The paragraph's own numbering, whatever it was, never survives.
        Element ppr = docs.body().append(docs.body().make(w("p"))).append(docs.body().make(w("pPr")));
        ppr.append(docs.body().make(w("numPr")));
        const std::optional<std::string> note =
            docs.editor.adopt_numbering(ppr, paragraph_numpr(docs.rider_paragraph(0)),
                                        paragraph_numpr(docs.rider_paragraph(1)), candidates, std::string(test.style));
        EXPECT_EQ(xml(ppr), test.expected);
        EXPECT_EQ(note, test.note);
    }
}

// A rider paragraph inserted whole by Ann, with its pPr and the runs of its insertion.
std::string new_rider_paragraph(const std::string& ppr_inside, const std::string& runs) {
    // Both the mark and the runs are tracked, as in a paragraph typed whole. The ids 1 and 2
    // belong to the rider; the expected results carry ids given out by the editor instead.
    return "<w:p><w:pPr>" + ppr_inside + R"(<w:rPr><w:ins w:id="1" w:author="Ann"/></w:rPr></w:pPr>)" +
           R"(<w:ins w:id="2" w:author="Ann">)" + runs + "</w:ins></w:p>";
}

// `expected` is the whole paragraph as xml() writes it, with {Ann} for the author and date, and
// `note` is empty when nothing had to be given up.
struct NewParagraphCase {
    const char* what;
    std::string rider;
    int neighbour;  // main paragraph index, -1 for none
    std::string expected;
    std::string note;
};

TEST(EditorNewParagraph, FitsItsNeighbourAndStandsAsAnInsertedParagraph) {
    // The first neighbour carries everything that must not be copied, namely a list, a bold mark
    // and a section break, next to the spacing and indent that should be. The second provides list
    // "7" at level 0.
    const std::string main =
        "<w:p>" +
        styled("BodyText", numpr(0, "4") + R"(<w:spacing w:after="120"/><w:ind w:left="720"/><w:rPr><w:b/></w:rPr>)"
                                           R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>)") +
        R"(<w:r><w:rPr><w:rFonts w:ascii="Arial"/><w:i/></w:rPr><w:t>Neighbour text</w:t></w:r></w:p>)" + "<w:p>" +
        styled("ListNumber", numpr(0, "7")) + "<w:r><w:t>Numbered</w:t></w:r></w:p>";
    const std::string bold = "<w:r><w:rPr><w:b/></w:rPr><w:t>New text</w:t></w:r>";
    // The mark gets id 2 and the content id 3, because new_paragraph makes the mark's revision
    // before it turns the insertions into markup. Swapping those steps would change these strings.
    const std::string mark = R"(<w:rPr><w:ins w:id="2" {Ann}/></w:rPr>)";
    const std::string content = R"(<w:ins w:id="3" {Ann}><w:r><w:rPr><w:b/></w:rPr><w:t>New text</w:t></w:r></w:ins>)";
    // The neighbour's font reaches the new run, but its italics do not, while the bold of the
    // rider's own run stays. This form is expected only when the new paragraph shares the
    // neighbour's style.
    const std::string fitted =
        R"(<w:ins w:id="3" {Ann}><w:r><w:rPr><w:rFonts w:ascii="Arial"/><w:b/></w:rPr><w:t>New text</w:t></w:r>)"
        "</w:ins>";
    const std::string neighbours_layout = R"(<w:spacing w:after="120"/><w:ind w:left="720"/>)";
    // In the list case the rider sits at level 2 after a paragraph at level 1 and the neighbour is
    // at level 0, so the new paragraph gets 0 + (2 - 1) = 1 in list "7". Cases with neighbour -1
    // show that a paragraph can be built with nothing beside it.
    const NewParagraphCase cases[] = {
        {"the neighbour's style: its layout and its text's formatting, never its numbering, mark or section",
         new_rider_paragraph(R"(<w:pStyle w:val="BodyText"/>)", bold), 0,
         "<w:p>" + styled("BodyText", neighbours_layout + mark) + fitted + "</w:p>", ""},
        {"a style the main document has under another id", new_rider_paragraph(R"(<w:pStyle w:val="Kop1"/>)", bold), 0,
         "<w:p>" + styled("Heading1", mark) + content + "</w:p>", ""},
        {"a style the main document lacks: the neighbour's",
         new_rider_paragraph(R"(<w:pStyle w:val="RiderOnly"/>)", bold), 0,
         "<w:p>" + styled("BodyText", neighbours_layout + mark) + fitted + "</w:p>",
         "style \"Rider only\" isn't in the main document, so it uses the style of the paragraph next to it"},
        {"the default style is not written", new_rider_paragraph("", bold), 0,
         "<w:p><w:pPr>" + mark + "</w:pPr>" + content + "</w:p>", ""},
        {"shown unnumbered in a style the main document numbers",
         new_rider_paragraph(R"(<w:pStyle w:val="Opsomming"/>)", bold), -1,
         "<w:p>" + styled("ListBullet", numpr(0, "0") + mark) + content + "</w:p>", ""},
        {"numbered: joins the neighbour's list one level in, as in the rider",
         new_rider_paragraph(R"(<w:pStyle w:val="ListNumber"/>)" + numpr(2, "3"), "<w:r><w:t>Second</w:t></w:r>"), 1,
         "<w:p>" + styled("ListNumber", numpr(1, "7") + mark) +
             R"(<w:ins w:id="3" {Ann}><w:r><w:t>Second</w:t></w:r></w:ins></w:p>)",
         ""},
        {"the insertion's own notes join the paragraph's",
         new_rider_paragraph("", R"(<w:r><w:rPr><w:rStyle w:val="RiderStrong"/></w:rPr><w:t>New text</w:t></w:r>)"), -1,
         "<w:p><w:pPr>" + mark + "</w:pPr>" + R"(<w:ins w:id="3" {Ann}><w:r><w:t>New text</w:t></w:r></w:ins></w:p>)",
         "character style \"Rider strong\" isn't in the main document, so it was left off"},
    };
    for (const NewParagraphCase& test : cases) {
        SCOPED_TRACE(test.what);
        // The rider paragraph before it sits one level out in the rider's list.
        Documents docs(main, "<w:p>" + styled("ListNumber", numpr(1, "3")) + "</w:p>" + test.rider);
        const RiderPara rider(1, docs.rider_paragraph(1), "Main text");
        // The runs are taken from inside the rider's w:ins, so the editor has to wrap them in an
        // insertion of its own.
        Change added = insertion(docs.rider_runs(1));
        const Element neighbour = test.neighbour >= 0 ? docs.paragraph(test.neighbour) : Element();
        NewParagraph made =
            docs.editor.new_paragraph(rider, std::vector<Change*>{&added}, neighbour, docs.rider_paragraph(0));
        // new_paragraph returns a detached paragraph, which is placed here between the two
        // neighbours before it is read.
        Element paragraph = docs.paragraph(1).insert_before(std::move(made.paragraph));
        EXPECT_EQ(xml(paragraph), test.expected);
        EXPECT_EQ(made.note, test.note);
        EXPECT_EQ(accepted(paragraph), to_utf8(added.text));
        // Nothing may remain after rejection; any text outside the tracked insertion would show
        // here.
        EXPECT_EQ(rejected(paragraph), "");
    }
}

// With main formatting off, the rider's alignment and font survive and the neighbour contributes
// nothing. The style id is still mapped, from Kop1 to Heading1, and the rider's own tracked mark
// gives way to a new one with the editor's id.
TEST(EditorNewParagraph, KeepsTheRidersOwnPropertiesWhenAsked) {
    Documents docs("<w:p/>",
                   new_rider_paragraph(R"(<w:pStyle w:val="Kop1"/><w:jc w:val="center"/>)",
                                       R"(<w:r><w:rPr><w:rFonts w:ascii="Comic"/></w:rPr><w:t>Title</w:t></w:r>)"),
                   false);
    const RiderPara rider(0, docs.rider_paragraph(), "Main text");
    Change added = insertion(docs.rider_runs());
    NewParagraph made = docs.editor.new_paragraph(rider, std::vector<Change*>{&added}, docs.paragraph(), Element());
    EXPECT_EQ(
        xml(made.paragraph.element()),
        R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:jc w:val="center"/><w:rPr><w:ins w:id="2" {Ann}/></w:rPr>)"
        R"(</w:pPr><w:ins w:id="3" {Ann}><w:r><w:rPr><w:rFonts w:ascii="Comic"/></w:rPr><w:t>Title</w:t></w:r>)"
        "</w:ins></w:p>");
}

// A formatting difference between two property containers of the rider; its entries belong to `part`,
// which must outlive them.
struct Delta {
    // Members are destroyed in reverse order, so declaring the document first keeps it alive until
    // the entries are gone.
    Document part;
    FormatDelta delta;
};

// Both snippets are wrapped in a run, even when they are paragraph properties. Only the first
// child of each run is read back, so the wrapper has no effect on the difference.
Delta delta(const std::string& before, const std::string& after) {
    Delta made{testing::body_part("<w:p><w:r>" + before + "</w:r></w:p><w:p><w:r>" + after + "</w:r></w:p>"), {}};
    const std::vector<Element> runs = made.part.root().descendants(w("r"));
    made.delta = property_delta(runs[0].first_element(), runs[1].first_element());
    return made;
}

// The rider's difference and the run's own formatting are kept apart on purpose. In the first case
// the rider only adds bold, so the run's italics must survive and be the formatting recorded as
// earlier. In the last, Bob's record is replaced by Ann's, which holds the italics and size the
// run had just before.
TEST(EditorApplyRunFormat, RecordsEachRunsOwnEarlierFormatting) {
    const struct {
        const char* what;
        const char* run;
        const char* before;
        const char* after;
        std::string expected;
        std::string note;
    } cases[] = {
        {"bold on italic text", R"(<w:r><w:rPr><w:i/></w:rPr><w:t>text</w:t></w:r>)", "<w:rPr/>",
         "<w:rPr><w:b/></w:rPr>",
         R"(<w:r><w:rPr><w:b/><w:i/><w:rPrChange w:id="2" {Ann}><w:rPr><w:i/></w:rPr></w:rPrChange></w:rPr>)"
         R"(<w:t>text</w:t></w:r>)",
         ""},
        {"a run without properties", "<w:r><w:t>text</w:t></w:r>", "<w:rPr/>",
         R"(<w:rPr><w:rStyle w:val="Nadruk"/></w:rPr>)",
         R"(<w:r><w:rPr><w:rStyle w:val="Emphasis"/><w:rPrChange w:id="2" {Ann}><w:rPr/></w:rPrChange></w:rPr>)"
         R"(<w:t>text</w:t></w:r>)",
         ""},
        {"a removed property, a missing character style and someone's earlier change",
         R"(<w:r><w:rPr><w:i/><w:sz w:val="20"/><w:rPrChange w:id="1" w:author="Bob"><w:rPr/></w:rPrChange></w:rPr>)"
         R"(<w:t>text</w:t></w:r>)",
         "<w:rPr><w:i/></w:rPr>", R"(<w:rPr><w:rStyle w:val="RiderStrong"/></w:rPr>)",
         R"(<w:r><w:rPr><w:sz w:val="20"/><w:rPrChange w:id="2" {Ann}><w:rPr><w:i/><w:sz w:val="20"/></w:rPr>)"
         R"(</w:rPrChange></w:rPr><w:t>text</w:t></w:r>)",
         "its character style isn't in the main document, so that part was left out"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        Documents docs(std::string("<w:p>") + test.run + "</w:p>");
        Delta difference = delta(test.before, test.after);
        Change change(Kind::format, ANN, ANN_DATE);
        // Only the list of entries moves into the change. `difference` has to stay in scope until
        // the format is applied, because its document holds the values.
        change.fmt = std::move(difference.delta);
        const Element run = docs.paragraph().child(w("r"));
        EXPECT_EQ(docs.editor.apply_run_format(std::vector<Element>{run}, change), test.note);
        EXPECT_EQ(xml(run), test.expected);
        // Formatting changes leave the text alone, so rejecting them must still give the same
        // words.
        EXPECT_EQ(rejected(docs.paragraph()), "text");
    }
}

// Each case compares both halves of the result: the live properties and those recorded as earlier.
// The bold mark of the first case stays live but is missing from the record, because w:pPrChange
// cannot hold a w:rPr.
TEST(EditorApplyParagraphFormat, RecordsTheParagraphsOwnEarlierPropertiesStyleFirst) {
    // This paragraph gives the last case a list to join. The paragraph under test has no list of
    // its own there, so list "7" is found one step back, and level 1 is the rider's own since no
    // previous rider paragraph is given.
    const std::string list_before =
        "<w:p>" + styled("ListNumber", numpr(0, "7")) + "<w:r><w:t>before</w:t></w:r></w:p>";
    const struct {
        const char* what;
        std::string ppr;
        std::string before;
        std::string after;
        std::string expected_inside;  // the w:pPr's children, then the earlier properties recorded
        std::string recorded;
        std::string note;
    } cases[] = {
        {"only the alignment", styled("BodyText", R"(<w:ind w:left="720"/><w:jc w:val="left"/><w:rPr><w:b/></w:rPr>)"),
         R"(<w:pPr><w:jc w:val="left"/></w:pPr>)", R"(<w:pPr><w:jc w:val="center"/></w:pPr>)",
         R"(<w:pStyle w:val="BodyText"/><w:ind w:left="720"/><w:jc w:val="center"/><w:rPr><w:b/></w:rPr>)",
         R"(<w:pStyle w:val="BodyText"/><w:ind w:left="720"/><w:jc w:val="left"/>)", ""},
        {"a style mapped by name", styled("BodyText"), R"(<w:pPr><w:pStyle w:val="BodyText"/></w:pPr>)",
         R"(<w:pPr><w:pStyle w:val="Kop1"/></w:pPr>)", R"(<w:pStyle w:val="Heading1"/>)",
         R"(<w:pStyle w:val="BodyText"/>)", ""},
        {"a style the main document lacks", styled("BodyText"), R"(<w:pPr><w:pStyle w:val="BodyText"/></w:pPr>)",
         R"(<w:pPr><w:pStyle w:val="RiderOnly"/></w:pPr>)", "", R"(<w:pStyle w:val="BodyText"/>)",
         "its new style isn't in the main document, so that part was left out"},
        {"numbering removed in a numbered style: the style numbers it again", styled("ListNumber", numpr(2, "7")),
         "<w:pPr>" + numpr(2, "3") + "</w:pPr>", "<w:pPr/>", R"(<w:pStyle w:val="ListNumber"/>)",
         R"(<w:pStyle w:val="ListNumber"/>)" + numpr(2, "7"), ""},
        {"numbering switched off explicitly", styled("ListNumber", numpr(2, "7")),
         "<w:pPr>" + numpr(2, "3") + "</w:pPr>", "<w:pPr>" + numpr(0, "0") + "</w:pPr>",
         R"(<w:pStyle w:val="ListNumber"/>)" + numpr(0, "0"), R"(<w:pStyle w:val="ListNumber"/>)" + numpr(2, "7"), ""},
        {"numbering added: the list of the paragraph before, at the rider's level",
         styled("ListNumber", R"(<w:pPrChange w:id="1" w:author="Bob"><w:pPr/></w:pPrChange>)"), "<w:pPr/>",
         "<w:pPr>" + numpr(1, "3") + "</w:pPr>", R"(<w:pStyle w:val="ListNumber"/>)" + numpr(1, "7"),
         R"(<w:pStyle w:val="ListNumber"/>)", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        Documents docs(list_before + "<w:p>" + test.ppr + "<w:r><w:t>text</w:t></w:r></w:p>");
        Element paragraph = docs.paragraph(1);
        const Delta difference = delta(test.before, test.after);
        EXPECT_EQ(docs.editor.apply_paragraph_format(paragraph, ANN, ANN_DATE, difference.delta), test.note);
        // The new record must come last in w:pPr and be the only one, which also checks that Bob's
        // earlier record in the last case is gone.
        EXPECT_EQ(xml(paragraph.child(w("pPr"))), "<w:pPr>" + test.expected_inside +
                                                      R"(<w:pPrChange w:id="2" {Ann}><w:pPr>)" + test.recorded +
                                                      "</w:pPr></w:pPrChange></w:pPr>");
        EXPECT_EQ(rejected(paragraph), "text");
    }
}

// Runs the three operations on one document and checks the saved result against the schemas, which
// catches misplaced elements that the string comparisons above might simply expect.
TEST(EditorParagraphs, SaveAsValidMarkup) {
    // The first paragraph has a section break and the rider's run lists underline before bold,
    // although the schema wants bold first. The output is therefore valid only if the editor sorts
    // what it writes.
    Documents docs(
        "<w:p>" + styled("BodyText", R"(<w:ind w:left="720"/><w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>)") +
            R"(<w:r><w:rPr><w:i/></w:rPr><w:t>First</w:t></w:r></w:p>)" + "<w:p>" +
            styled("ListNumber", numpr(0, "7")) + "<w:r><w:t>Second</w:t></w:r></w:p>",
        new_rider_paragraph(R"(<w:pStyle w:val="ListNumber"/>)" + numpr(1, "3"),
                            R"(<w:r><w:rPr><w:u w:val="single"/><w:b/></w:rPr><w:t>Inserted</w:t></w:r>)"));
    const RiderPara rider(0, docs.rider_paragraph(), "Main text");
    Change added = insertion(docs.rider_runs());
    // No previous rider paragraph is given, so the new paragraph joins list "7" at the rider's own
    // level 1.
    NewParagraph made = docs.editor.new_paragraph(rider, std::vector<Change*>{&added}, docs.paragraph(1), Element());
    docs.paragraph(1).insert_after(std::move(made.paragraph));

    // Underline again stands before bold, this time to test the sorting in apply_run_format; the
    // alignment ahead of spacing further down does the same for paragraph properties.
    Delta underlined = delta("<w:rPr/>", R"(<w:rPr><w:u w:val="double"/><w:b/></w:rPr>)");
    Change bold(Kind::format, ANN, ANN_DATE);
    bold.fmt = std::move(underlined.delta);
    docs.editor.apply_run_format(docs.paragraph(0).children(w("r")), bold);
    const Delta centred = delta("<w:pPr/>", R"(<w:pPr><w:jc w:val="center"/><w:spacing w:before="240"/></w:pPr>)");
    // Passing no date covers a record without one, which the schema allows because w:date is
    // optional.
    docs.editor.apply_paragraph_format(docs.paragraph(0), ANN, std::nullopt, centred.delta);

    // The new paragraph was placed after "Second", so its text comes last once everything is
    // accepted.
    EXPECT_EQ(accepted(docs.body()), "FirstSecondInserted");
    EXPECT_EQ(rejected(docs.paragraph(0)), "First");
    // The check counts only where the validator could run; elsewhere the test rests on the text
    // comparisons above.
    if (const testing::Validation validation = docs.validate(); validation.ran) {
        EXPECT_EQ(validation.status, 0) << validation.output;
    }
}

}  // namespace
}  // namespace engine
