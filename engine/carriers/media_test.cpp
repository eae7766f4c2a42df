// Pictures, charts and hyperlinks carried into the main document, through whole transfers.
#include "engine/carriers/media.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/carriers/media_test_fixture.h"
#include "engine/package/errors.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::CarrierRun;
using testing::FixtureDocument;
using testing::part_xml;
using testing::picture_run;

// Each check here feeds hand-written XML fragments into small packages and looks at what arrives
// in the main document. The helpers build relationships, tracked insertions by Ann and text runs
// as strings; a CarrierRun writes both packages to a temporary folder, transfers rider into main
// and reads the result back. The assertions then compare copied bytes, relationship ids and
// targets, content types and drawing ids. Several tests also reject the changes in the result and
// expect the main document's own text back. The path functions are called directly, and one test
// drives a MediaBridge by hand in the order add_rider_part, problem, carry, finish.
const std::string PNG_TYPE = R"(<Default Extension="png" ContentType="image/png"/>)";

// The arguments go into the XML as they stand, so a target with an ampersand has to be passed
// already escaped, as the hyperlink test does with "&amp;". Leaving `external` false writes no
// TargetMode at all, which result_rels reads back as internal.
std::string rel(const std::string& id, const char* type, const std::string& target, bool external = false) {
    return R"(<Relationship Id=")" + id + R"(" Type=")" + type + R"(" Target=")" + target + '"' +
           (external ? R"( TargetMode="External")" : "") + "/>";
}

// The author is fixed to Ann because CarrierRun transfers with Ann selected. The caller picks the
// ids and keeps them distinct within one rider.
std::string ins_of(const std::string& content, int id) {
    return "<w:ins w:id=\"" + std::to_string(id) + "\" w:author=\"Ann\">" + content + "</w:ins>";
}

// Runs here often end in a space, as in "Alpha " before an insertion. Without xml:space="preserve"
// that space could be dropped, and the rider's words would no longer line up with the main
// document's unbroken sentence.
std::string text_run(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }

// The relationships of a part of the result, id to (type, target, external).
std::map<std::string, Relationship> result_rels(const CarrierRun& run, const std::string& part) {
    // Keyed by id, so the size checks in the tests count distinct ids; a repeated id would
    // overwrite the earlier one.
    std::map<std::string, Relationship> found;
    const std::string bytes = run.entry(rels_name(part));
    // CarrierRun::entry gives an empty string for an entry the result doesn't have. Returning here
    // makes "no relationships part" an empty map instead of a parse error, and the header test
    // relies on that for the document part.
    if (bytes.empty()) return found;
    const Document rels = Document::parse(bytes, "rels");
    for (Element item : rels.root().child_elements())
        found[item.attribute_or(plain("Id"), "")] = {item.attribute_or(plain("Type"), ""),
                                                     item.attribute_or(plain("Target"), ""),
                                                     item.attribute_or(plain("TargetMode"), "") == "External"};
    return found;
}

// Values come in document order, and an element without the attribute still holds its place with
// an empty string, so positions in the expected lists match positions in the part. The part has to
// exist in `parts`.
std::vector<std::string> values_of(const PartsMap& parts, const std::string& part, QName element, QName attribute) {
    std::vector<std::string> values;
    for (Element item : parts.find(part)->root().descendants(element)) values.push_back(item.attribute_or(attribute, ""));
    return values;
}

// Works on strings alone, with no package behind it: resolve_target turns what a relationship says
// into an entry name, and relative_target goes the other way.
TEST(MediaPaths, ResolveRelativeAndAbsoluteTargetsAndWriteThemBack) {
    struct Case {
        const char* owner;
        const char* target;
        // Empty when the target names no entry, either because it climbs above the package root or
        // because it ends in a slash.
        std::optional<std::string> entry;
    };
    // A relative target starts from the owner's folder: for word/charts/chart1.xml the ".." steps
    // from word/charts up to word, giving word/embeddings/Book1.xlsx. A backslash counts as a
    // separator and "./" drops out. From word/document.xml the first ".." of "../../outside.png"
    // already reaches the root, so the second has nowhere to go.
    const Case cases[] = {
        {"word/document.xml", "media/image1.png", "word/media/image1.png"},
        {"word/charts/chart1.xml", "../embeddings/Book1.xlsx", "word/embeddings/Book1.xlsx"},
        {"word/header2.xml", "./media\\image3.emf", "word/media/image3.emf"},
        // A leading slash names the part from the package root.
        {"word/document.xml", "/word/media/image1.png", "word/media/image1.png"},
        {"word/document.xml", "/media/image1.png", "media/image1.png"},
        {"word/document.xml", "../../outside.png", std::nullopt},
        {"word/document.xml", "media/", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_target(c.owner, c.target), c.entry) << c.owner << " " << c.target;

    // From word/charts to word/embeddings the shared folder is word, hence one "../"; two parts in
    // the same folder need just the file name.
    EXPECT_EQ(relative_target("word/document.xml", "word/media/zl_image1.png"), "media/zl_image1.png");
    EXPECT_EQ(relative_target("word/charts/zl_chart1.xml", "word/embeddings/zl_Book1.xlsx"), "../embeddings/zl_Book1.xlsx");
    EXPECT_EQ(relative_target("word/charts/zl_chart1.xml", "word/charts/colors1.xml"), "colors1.xml");
    EXPECT_EQ(rels_name("word/header1.xml"), "word/_rels/header1.xml.rels");
    EXPECT_EQ(rels_name("word/charts/chart1.xml"), "word/charts/_rels/chart1.xml.rels");
    // The extension is matched whatever its case, and one the table doesn't know gets the general
    // binary type instead of failing.
    EXPECT_EQ(fallback_content_type("JPG"), "image/jpeg");
    EXPECT_EQ(fallback_content_type("xyz"), "application/octet-stream");
}

// The same rider picture inserted at two places: one file, two relationships, numbered past what the
// main document already has, and drawing ids above every id there.
TEST(MediaBridge, CopiesAPictureOnceAndLinksEachPlaceOnItsOwn) {
    // The main document already uses rIdZL1, zl_image1.png and drawing id 7, the names a first
    // copy would otherwise take. It stands for a document that has been through a transfer before.
    FixtureDocument main{"<w:p>" + text_run("Alpha beta gamma.") + picture_run("rIdZL1", 7) + "</w:p>", PNG_TYPE,
                     rel("rIdZL1", REL_IMAGE, "media/zl_image1.png"), {{"word/media/zl_image1.png", "main picture"}}};
    // Both insertions name rId7, while the picture after the text is the main document's own and
    // isn't inserted. Without the insertions the two paragraphs read the same, so the two pictures
    // are the whole difference.
    FixtureDocument rider{"<w:p>" + text_run("Alpha ") + ins_of(picture_run("rId7", 1), 1) + text_run("beta ") +
                          ins_of(picture_run("rId7", 2), 2) + text_run("gamma.") + picture_run("rIdZL1", 7) + "</w:p>",
                      PNG_TYPE, rel("rId7", REL_IMAGE, "media/image1.png") + rel("rIdZL1", REL_IMAGE, "media/zl_image1.png"),
                      {{"word/media/image1.png", "rider picture"}, {"word/media/zl_image1.png", "main picture"}}};
    const CarrierRun run(main, rider);
    EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));
    EXPECT_EQ(run.count(Status::applied), 2);
    // The second use of rId7 finds its file already copied, so zl_image2.png is there and
    // zl_image3.png is not.
    EXPECT_EQ(run.entry("word/media/zl_image2.png"), "rider picture");
    EXPECT_EQ(run.entry("word/media/zl_image3.png"), "");
    const std::map<std::string, Relationship> rels = result_rels(run, "word/document.xml");
    ASSERT_EQ(rels.size(), 3u);
    // Two ids with one target: each place can later be changed or removed without touching the
    // other's link.
    EXPECT_EQ(rels.at("rIdZL2").target, "media/zl_image2.png");
    EXPECT_EQ(rels.at("rIdZL3").target, "media/zl_image2.png");
    // In document order the two inserted pictures come first and the main document's own last,
    // still on its old id.
    EXPECT_EQ(values_of(run.output, "word/document.xml", {"http://schemas.openxmlformats.org/drawingml/2006/main", "blip"},
                        r("embed")),
              (std::vector<std::string>{"rIdZL2", "rIdZL3", "rIdZL1"}));
    // The rider's drawing ids 1 and 2 are replaced by 8 and 9, counted on from the main document's
    // 7, which stays as it was.
    EXPECT_EQ(values_of(run.output, "word/document.xml", {WP_NS, "docPr"}, plain("id")),
              (std::vector<std::string>{"8", "9", "7"}));
    // With every change rejected, the result has to read like the untouched main document, which
    // shows that the pictures arrived as tracked insertions and nothing around them moved.
    EXPECT_EQ(run.rejected(), run.main_rejected());
    EXPECT_EQ(run.schema_failures(), "");
}

// A picture in a header gets a relationship in that header's own relationships part, made for it;
// content types already there are built on.
TEST(MediaBridge, LinksAPictureInAHeaderThroughTheHeadersOwnRelationships) {
    // The header has no relationships part and the content types have no entry for jpeg, so both
    // have to come from the transfer.
    FixtureDocument main{"<w:p>" + text_run("Body.") + "</w:p>", "", "", {{"word/header1.xml", part_xml("hdr", "<w:p>" + text_run("Head.") + "</w:p>")}}};
    // The picture belongs to the header, so rId3 is defined in the header's relationships and
    // means nothing in the document part. The file's extension is in capitals while the declared
    // type is in small letters.
    FixtureDocument rider{"<w:p>" + text_run("Body.") + "</w:p>", R"(<Default Extension="jpeg" ContentType="image/jpeg"/>)", "",
                      {{"word/header1.xml", part_xml("hdr", "<w:p>" + text_run("Head.") + ins_of(picture_run("rId3"), 1) + "</w:p>")},
                       {"word/_rels/header1.xml.rels", testing::rels_xml(rel("rId3", REL_IMAGE, "media/image9.JPEG"))},
                       {"word/media/image9.JPEG", "header picture"}}};
    const CarrierRun run(main, rider);
    EXPECT_EQ(run.count(Status::applied), 1);
    // The extension is written in small letters: image9.JPEG becomes zl_image1.jpeg, which matches
    // the "jpeg" default expected below.
    EXPECT_EQ(run.entry("word/media/zl_image1.jpeg"), "header picture");
    const std::map<std::string, Relationship> rels = result_rels(run, "word/header1.xml");
    ASSERT_EQ(rels.size(), 1u);
    EXPECT_EQ(rels.at("rIdZL1").target, "media/zl_image1.jpeg");
    // Relationship ids are looked up in the part that uses them, so a link filed under the
    // document part would leave the header's picture broken.
    EXPECT_TRUE(result_rels(run, "word/document.xml").empty());
    // The new default is expected straight after the opening tag, ahead of the entries the main
    // document already had.
    EXPECT_THAT(run.entry("[Content_Types].xml"),
                HasSubstr(R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="jpeg" ContentType="image/jpeg"/>)"));
    EXPECT_EQ(run.rejected("word/header1.xml"), run.main_rejected("word/header1.xml"));
}

// A chart travels as parts under the "zl_" prefix with the parts it links to, re-targeted, even when
// they link back to each other; its type comes from the rider's override, the workbook's from the
// fallback table.
TEST(MediaBridge, CopiesAChartWithItsWorkbookAndColours) {
    const char* chart_type = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
    // A chart drawing holds no blip: it names its part through r:id on c:chart, so this takes
    // another way to the relationship than a picture does.
    const std::string chart_run =
        R"(<w:r><w:drawing><wp:inline><wp:extent cx="9525" cy="9525"/><wp:docPr id="4" name="Chart"/>)"
        R"(<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
        R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart">)"
        R"(<c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" r:id="rId8"/>)"
        R"(</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)";
    FixtureDocument main{"<w:p>" + text_run("Figures.") + "</w:p>", "", "", {}};
    // The four links out of the chart cover a file in another folder, one beside the chart, an
    // absolute name leading back to the chart itself, and a file that isn't in the rider. The
    // third would send a copy that doesn't remember what it has already taken round in circles.
    FixtureDocument rider{"<w:p>" + text_run("Figures.") + ins_of(chart_run, 1) + "</w:p>",
                      std::string(R"(<Override PartName="/word/charts/chart1.xml" ContentType=")") + chart_type + "\"/>",
                      rel("rId8", REL_CHART, "charts/chart1.xml"),
                      {{"word/charts/chart1.xml", "<chart/>"},
                       {"word/charts/_rels/chart1.xml.rels",
                        testing::rels_xml(
                            rel("rId1", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/package",
                                "../embeddings/Book1.xlsx") +
                            rel("rId2", "http://schemas.microsoft.com/office/2011/relationships/chartColorStyle", "colors1.xml") +
                            rel("rId3", "http://example.com/loop", "/word/charts/chart1.xml") +
                            rel("rId4", "http://example.com/gone", "missing.xml"))},
                       {"word/charts/colors1.xml", "<colours/>"},
                       {"word/embeddings/Book1.xlsx", "workbook"}}};
    const CarrierRun run(main, rider);
    EXPECT_EQ(run.count(Status::applied), 1);
    EXPECT_EQ(result_rels(run, "word/document.xml").at("rIdZL1").target, "charts/zl_chart1.xml");
    // The chart's own bytes arrive unchanged. That works because the ids in its relationships part
    // stay rId1 to rId4 and just the targets are rewritten, so whatever the chart refers to by id
    // still holds.
    EXPECT_EQ(run.entry("word/charts/zl_chart1.xml"), "<chart/>");
    EXPECT_EQ(run.entry("word/charts/zl_colors1.xml"), "<colours/>");
    EXPECT_EQ(run.entry("word/embeddings/zl_Book1.xlsx"), "workbook");
    const std::map<std::string, Relationship> chart_rels = result_rels(run, "word/charts/zl_chart1.xml");
    // Targets are written relative to the copied chart: one folder up for the workbook, a bare
    // name for the colours. The absolute link back becomes the relative zl_chart1.xml.
    EXPECT_EQ(chart_rels.at("rId1").target, "../embeddings/zl_Book1.xlsx");
    EXPECT_EQ(chart_rels.at("rId2").target, "zl_colors1.xml");
    EXPECT_EQ(chart_rels.at("rId3").target, "zl_chart1.xml");
    // A link whose file the rider doesn't have keeps its target and doesn't stop the chart from
    // travelling; a picture in the same state is refused.
    EXPECT_EQ(chart_rels.at("rId4").target, "missing.xml");
    const std::string types = run.entry("[Content_Types].xml");
    EXPECT_THAT(types, HasSubstr(std::string(R"(<Override PartName="/word/charts/zl_chart1.xml" ContentType=")") + chart_type));
    // Neither package declares a type for xlsx, so this default can come from nowhere but the
    // fallback table.
    EXPECT_THAT(types, HasSubstr(R"(<Default Extension="xlsx" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"/>)"));
    EXPECT_EQ(run.rejected(), run.main_rejected());
}

// Inserted words inside a rider hyperlink arrive inside a copy of it: an external address stays
// external, with no file copied and the content types left alone; an internal link keeps its anchor.
TEST(MediaBridge, CarriesHyperlinksAroundInsertedWords) {
    FixtureDocument main{"<w:p>" + text_run("Please see here for more.") + "</w:p>", "", "", {}};
    // The three insertions touch, with no shared text between them, although two sit inside
    // hyperlinks. They are expected to come through as one change.
    FixtureDocument rider{"<w:p>" + text_run("Please see ") + ins_of(text_run("the "), 1) +
                          R"(<w:hyperlink r:id="rId9" w:history="1">)" + ins_of(text_run("site"), 2) + "</w:hyperlink>" +
                          R"(<w:hyperlink w:anchor="_Toc1">)" + ins_of(text_run(" and index "), 3) + "</w:hyperlink>" +
                          text_run("here for more.") + "</w:p>",
                      "", rel("rId9", REL_HYPERLINK, "https://example.com/a?b=1&amp;c=2", true), {}};
    const CarrierRun run(main, rider);
    EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));
    EXPECT_EQ(run.count(Status::applied), 1);
    const std::map<std::string, Relationship> rels = result_rels(run, "word/document.xml");
    // One relationship for two links: the second points to an anchor inside the document and needs
    // none. The streamed parts show what was written if the count is off.
    ASSERT_EQ(rels.size(), 1u) << run.entry("word/_rels/document.xml.rels") << run.entry("word/document.xml");
    // The rider's file spells the ampersand "&amp;"; after parsing it is a plain "&", so a target
    // escaped twice on the way out would fail here.
    EXPECT_EQ(rels.at("rIdZL1").target, "https://example.com/a?b=1&c=2");
    EXPECT_TRUE(rels.at("rIdZL1").external);
    // No file was copied, so no type is needed, and the entry has to match the main document's
    // byte for byte.
    EXPECT_EQ(run.entry("[Content_Types].xml"), read_entry(Package::open(run.folder / "main.docx"), "[Content_Types].xml"));
    const std::vector<Element> links = run.output.find("word/document.xml")->root().descendants(w("hyperlink"));
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].attribute(r("id")), "rIdZL1");
    EXPECT_EQ(links[0].attribute(w("history")), "1");
    EXPECT_EQ(visible_text(links[0]), U"site");
    // The hyperlink stands outside and the insertion inside it, the same nesting as in the rider.
    EXPECT_TRUE(links[0].first_element().is(w("ins")));
    EXPECT_EQ(links[1].attribute(w("anchor")), "_Toc1");
    EXPECT_EQ(visible_text(links[1]), U" and index ");
    EXPECT_EQ(visible_text(run.output.find("word/document.xml")->root()), U"Please see the site and index here for more.");
    EXPECT_EQ(run.rejected(), run.main_rejected());
    EXPECT_EQ(run.schema_failures(), "");
}

// What cannot travel is refused with one sentence before anything is copied; a target written as an
// absolute part name is an ordinary picture.
TEST(MediaBridge, RefusesWhatCannotTravelAndReadsAbsoluteTargets) {
    // A SmartArt drawing names four parts at once, through r:dm, r:lo, r:qs and r:cs, and has no
    // blip or chart element to follow.
    const std::string smartart =
        R"(<w:r><w:drawing><wp:inline><wp:extent cx="9525" cy="9525"/><wp:docPr id="3" name="Diagram"/>)"
        R"(<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
        R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/diagram">)"
        R"(<dgm:relIds xmlns:dgm="http://schemas.openxmlformats.org/drawingml/2006/diagram" r:dm="rId20" r:lo="rId21" r:qs="rId22" r:cs="rId23"/>)"
        R"(</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)";
    // One insertion per case, with the relationships it may use. In order: a diagram, an id with
    // no relationship, a relationship whose file is absent, a relationship of an unknown type, and
    // an absolute target that works.
    const struct {
        std::string run;
        std::string rels;
        std::string reason;  // empty: applied
    } cases[] = {
        {smartart,
         rel("rId20", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramData", "diagrams/data1.xml"),
         "Contains a SmartArt diagram, which isn't transferred yet. Please add it by hand."},
        {picture_run("rId5"), "", "Contains a picture or object that couldn't be found in the rider."},
        {picture_run("rId5"), rel("rId5", REL_IMAGE, "media/gone.png"),
         "Contains a picture whose file is missing from the rider (the rider may be damaged), so it wasn't transferred. "
         "Please add it by hand."},
        {picture_run("rId5"), rel("rId5", "http://example.com/unknown", "media/image1.png"),
         "Contains an embedded object, which isn't transferred yet. Please add it by hand."},
        {picture_run("rId5"), rel("rId5", REL_IMAGE, "/word/media/image1.png"), ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.reason);
        FixtureDocument main{"<w:p>" + text_run("Text.") + "</w:p>", "", "", {}};
        // The picture and the diagram data are in the rider in every case, so the outcome turns on
        // the drawing and its relationship. The diagram is refused although its data file is
        // there.
        FixtureDocument rider{"<w:p>" + text_run("Text.") + ins_of(test.run, 1) + "</w:p>", "", test.rels,
                          {{"word/media/image1.png", "picture"}, {"word/diagrams/data1.xml", "<data/>"}}};
        const CarrierRun run(main, rider);
        // Stops the test before `front` is called on an empty list.
        ASSERT_EQ(run.outcome.records.size(), 1u);
        const Change& record = run.outcome.records.front();
        if (test.reason.empty()) {
            EXPECT_EQ(record.status, Status::applied);
            EXPECT_EQ(run.entry("word/media/zl_image1.png"), "picture");
        } else {
            EXPECT_EQ(record.status, Status::review);
            EXPECT_EQ(record.reason, test.reason);
            // A refusal must leave no trace: neither the file nor, below, a relationship with the
            // "rIdZL" prefix.
            EXPECT_EQ(run.entry("word/media/zl_image1.png"), "");
            for (const auto& [id, found] : result_rels(run, "word/document.xml")) EXPECT_THAT(id, Not(StartsWith("rIdZL")));
        }
    }
}

// Content placed in a part written before the run ends, such as the comments part, is carried at once
// through that part's own relationships; what the finish adds later builds on it.
TEST(MediaBridge, CarriesACopyIntoAnyPartAtOnce) {
    testing::TempDir folder;
    // The comment's picture has drawing id 3 and its link lives in the relationships of the
    // comments part, not of the document.
    const std::string comments = part_xml("comments", R"(<w:comment w:id="0" w:author="Ann"><w:p>)" + picture_run("rId2", 3) +
                                                          "</w:p></w:comment>");
    testing::package_of({"<w:p>" + text_run("Text.") + "</w:p>", PNG_TYPE, "", {{"word/comments.xml", comments},
                         {"word/_rels/comments.xml.rels", testing::rels_xml(rel("rId2", REL_IMAGE, "media/image1.png"))},
                         {"word/media/image1.png", "comment picture"}}})
        .write(folder / "rider.docx");
    // The main document has no comments part. Its picture is there for drawing id 5, which the
    // copy has to go past.
    testing::package_of({"<w:p>" + text_run("Text.") + picture_run("rId1", 5) + "</w:p>", "", "", {}}).write(folder / "main.docx");
    const Package rider = Package::open(folder / "rider.docx");
    const Package main = Package::open(folder / "main.docx");
    const PartsMap rider_parts = load_parts(rider);
    const PartsMap main_parts = load_parts(main);
    const Document rider_comments = Document::parse(comments, "comments");
    Document main_comments = Document::parse(part_xml("comments", ""), "main comments");

    MediaBridge media(rider, main, rider_parts, main_parts);
    // The comments tree parsed above is registered under its part name before `problem` and
    // `carry` are asked about elements inside it.
    media.add_rider_part("word/comments.xml", rider_comments.root());
    const Element source = rider_comments.root().first_element();
    EXPECT_EQ(media.problem(source.descendants(w("drawing")).front()), std::nullopt);
    // The copy is placed in the main tree first, then `carry` gets it together with the rider's
    // element it came from. The name passed along is that of the part whose relationships receive
    // the link.
    Element copy = main_comments.root().append(import_copy(source, main_comments.root()));
    ExtraMap extra;
    media.carry(copy, source, "word/comments.xml", extra);

    EXPECT_EQ(*extra.find("word/media/zl_image1.png"), "comment picture");
    EXPECT_THAT(*extra.find("word/_rels/comments.xml.rels"), HasSubstr(R"(Id="rIdZL1")"));
    EXPECT_THAT(*extra.find("word/_rels/comments.xml.rels"), HasSubstr(R"(Target="media/zl_image1.png")"));
    EXPECT_THAT(*extra.find("[Content_Types].xml"), HasSubstr(R"(Extension="png")"));
    EXPECT_EQ(copy.descendants({"http://schemas.openxmlformats.org/drawingml/2006/main", "blip"}).front().attribute(r("embed")),
              "rIdZL1");
    // The copy had 3 and the main document's highest is 5, so it gets 6.
    EXPECT_EQ(copy.descendants({WP_NS, "docPr"}).front().attribute(plain("id")), "6");
    media.finish(extra);
    // The picture, the relationships part and the content types were all in `extra` after `carry`;
    // with nothing else waiting, `finish` adds no further entry.
    EXPECT_EQ(extra.size(), 3u);
}

// A rider relationships part that does not parse stops the run with the package layer's sentence,
// and nothing is written.
TEST(MediaBridge, StopsOnARelationshipsPartThatDoesNotParse) {
    testing::TempDir folder;
    testing::package_of({"<w:p>" + text_run("Text.") + "</w:p>", "", "", {}}).write(folder / "main.docx");
    // The broken bytes go in as a plain entry with the relationships field left empty. Given
    // through that field they would be wrapped by rels_xml and become part of a larger text.
    testing::package_of({"<w:p>" + text_run("Text.") + ins_of(picture_run("rId5"), 1) + "</w:p>", "", "",
                         {{"word/_rels/document.xml.rels", "<Relationships"}}})
        .write(folder / "rider.docx");
    EXPECT_THROW(transfer_documents(folder / "rider.docx", folder / "main.docx", folder / "out.docx", {"Ann"}), XmlError);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.docx"));
}

}  // namespace
}  // namespace engine
