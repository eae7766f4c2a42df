// Styles and lists that inserted content needs, brought in by whole runs on small documents built in code.
#include "engine/transfer/preparation.h"


#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/errors.h"
#include "engine/package/text.h"
#include "engine/package/zip.h"
#include "engine/results/report.h"
#include "engine/transfer/driver.h"
#include "engine/transfer/transfer_test_fixture.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::ins;
using testing::mark_inserted;
using testing::p;
using testing::r;
using testing::TempDir;

// Runs whole transfers on small packages put together from strings and checks the resulting
// styles, numbering, health record and report wording. The markup helpers build bodies, styles and
// lists; `write_doc` zips them into a package, and `StyledRun` writes a main and a rider document,
// transfers one into the other and reads the result back. List and style ids are chosen to clash
// or differ between the two documents, so that an expected id shows whether something was reused,
// renamed or copied. Most tests end with a schema check, so the helpers have to put elements in
// the order the schema asks for.
constexpr const char* INTRO = "The Tenant shall pay the rent on the first day of each month.";
constexpr const char* CLOSE = "This lease is governed by the law of England and Wales.";
constexpr const char* NEW_TEXT = "The Landlord shall insure the building against fire.";

// A paragraph style, a character style and a table style as Word writes them.
std::string style(const std::string& id, const std::string& name, const std::string& inner = "",
                  const std::string& type = "paragraph") {
    // `inner` lands straight after the name, so callers give its elements in schema order: base,
    // next or linked style first, then properties.
    return R"(<w:style w:type=")" + type + R"(" w:styleId=")" + id + R"("><w:name w:val=")" + name + R"("/>)" + inner +
           "</w:style>";
}
// Nearly every styles part here starts with this default style, so a base of "Normal" resolves in
// both documents.
const std::string NORMAL =
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>)";

// A list template with one decimal level, and a list using a template.
std::string list(int template_id, const std::string& text = "%1.", const std::string& level_extra = "") {
    // Each template gets the same nsid, so a rider template clashes with the main document's until
    // the copy is given another. `level_extra` goes between the number format and the level text,
    // which is where a level's `w:pStyle` belongs.
    const std::string t = std::to_string(template_id);
    return R"(<w:abstractNum w:abstractNumId=")" + t + R"("><w:nsid w:val="1A2B3C4D"/><w:multiLevelType w:val="singleLevel"/>)" +
           R"(<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>)" + level_extra + R"(<w:lvlText w:val=")" +
           text + R"("/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>)";
}
// Paragraphs and styles refer to the list id, not the template id: `list_entry(3, 5)` makes list
// 5, which takes its levels from template 3.
std::string list_entry(int template_id, int list_id) {
    return R"(<w:num w:numId=")" + std::to_string(list_id) + R"("><w:abstractNumId w:val=")" + std::to_string(template_id) +
           R"("/></w:num>)";
}
// List id "0" is the way to switch off numbering that a style would otherwise give the paragraph.
std::string numpr(const std::string& num_id, int level = 0) {
    return R"(<w:numPr><w:ilvl w:val=")" + std::to_string(level) + R"("/><w:numId w:val=")" + num_id + R"("/></w:numPr>)";
}
// An ordinary paragraph without tracked changes. `extra` follows the style reference, so a `numpr`
// given there overrides the style's own numbering.
std::string styled(const std::string& style_id, const std::string& text, const std::string& extra = "") {
    return R"(<w:p><w:pPr><w:pStyle w:val=")" + style_id + R"("/>)" + extra + "</w:pPr>" + r(text) + "</w:p>";
}
// The paragraph mark is inserted as well as the text, so the paragraph as a whole is new and its
// style counts as used by the insertion.
std::string new_styled(const std::string& style_id, const std::string& text) {
    return "<w:p>" + mark_inserted(R"(<w:pStyle w:val=")" + style_id + R"("/>)") + ins(text) + "</w:p>";
}

// One document of a run: its body and, where given, its styles, numbering and footnotes parts (the
// inner markup of each root), related and typed as Word does.
struct Doc {
    // The defaults let a test name only the parts it needs. An empty string means the package has
    // no such part, so a document with footnotes but no numbering passes "" in third place.
    Doc(std::string body, std::string styles = "", std::string numbering = "", std::string footnotes = "")
        : body(std::move(body)), styles(std::move(styles)), numbering(std::move(numbering)), footnotes(std::move(footnotes)) {}
    std::string body;
    std::string styles;
    std::string numbering;
    std::string footnotes;
};

// Each optional part needs three things that must agree: a content type, a relationship from the
// document and the file itself. The loop builds all three from the same `kind`, so they can't
// drift apart.
void write_doc(const Doc& doc, const std::filesystem::path& path) {
    std::string types = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                        R"(<Default Extension="xml" ContentType="application/xml"/>)"
                        R"(<Override PartName="/word/document.xml" )"
                        R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)";
    std::string rels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    testing::TestPackage package;
    std::vector<std::pair<std::string, std::string>> parts;
    // `inner` refers to the strings in `doc` without copying them, which holds because `doc`
    // outlives the array.
    const struct {
        const std::string& inner;
        const char* root;
        const char* kind;
    } optional_parts[] = {{doc.styles, "styles", "styles"}, {doc.numbering, "numbering", "numbering"},
                          {doc.footnotes, "footnotes", "footnotes"}};
    int id = 1;
    for (const auto& part : optional_parts) {
        // Skipping here leaves out the content type and relationship too, so nothing points at a
        // file that isn't in the package.
        if (part.inner.empty()) continue;
        const std::string kind = part.kind;
        types += R"(<Override PartName="/word/)" + kind +
                 R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.)" + kind + R"(+xml"/>)";
        // The id moves on only for parts that are written: styles and footnotes without numbering
        // get rId1 and rId2. These ids can't clash with the rId1 in `_rels/.rels`, since each
        // relationships file has its own set.
        rels += R"(<Relationship Id="rId)" + std::to_string(id++) +
                R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" + kind + R"(" Target=")" +
                kind + R"(.xml"/>)";
        parts.emplace_back("word/" + kind + ".xml", testing::word_xml(part.root, part.inner));
    }
    package.add("[Content_Types].xml", types + "</Types>")
        .add("_rels/.rels",
             R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
             R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
             R"(<Relationship Id="rId1" )"
             R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
             R"(Target="word/document.xml"/></Relationships>)")
        .add("word/document.xml", testing::document_xml(doc.body))
        .add("word/_rels/document.xml.rels", rels + "</Relationships>");
    // Held back until now because the content types and relationships are complete only after the
    // loop, and those entries go in first.
    for (auto& [name, bytes] : parts) package.add(name, bytes);
    package.write(path);
}

// The rider transferred into the main document with Ann selected and a fixed seed for new lists.
struct StyledRun {
    // Kept as a member so that the three files can still be opened after the constructor returns;
    // one test feeds this output into a second transfer.
    TempDir folder;
    TransferOutcome outcome;

    // The whole transfer happens here, so an exception from it leaves no object to inspect. The
    // rider's path comes before the main document's in the call, the reverse of this constructor's
    // order.
    StyledRun(const Doc& main, const Doc& rider, bool rider_styles = false) {
        write_doc(main, folder / "main.docx");
        write_doc(rider, folder / "rider.docx");
        TransferOptions options;
        options.use_rider_style_definitions = rider_styles;
        // With a fixed seed the nsids of new lists come out the same on each run.
        options.nsid_seed = 7;
        outcome = transfer_documents(folder / "rider.docx", folder / "main.docx", folder / "out.docx", {"Ann"}, options);
    }
    std::filesystem::path out() const { return folder / "out.docx"; }
    // The serialised style of that id in the result, empty when there is none.
    std::string style(const std::string& id) const {
        // Reads the written package afresh, so it sees what was saved and not what was in memory.
        // The result must have a styles part, which these runs ensure by giving the main document
        // one.
        const std::optional<Document> styles = read_styles(Package::open(out()));
        for (Element entry : styles->root().children(w("style")))
            if (entry.attribute(w("styleId")) == id) return entry.serialise();
        return "";
    }
    // The raw entry as stored, or nothing when the package lacks it.
    std::optional<std::string> entry(const std::string& name) const { return ZipReader::open(out()).read(name); }
    // A missing numbering part reads as "", so a test can check that none was created.
    std::string numbering() const { return entry("word/numbering.xml").value_or(""); }
    Element body_of(const PartsMap& parts) const { return parts.find("word/document.xml")->root().child(w("body")); }
    // An empty string means the result passed.
    std::string schema_failures() const { return testing::schema_failures(out()); }
};

// The w:pPr of the result's paragraph with that text.
std::string properties_of(const PartsMap& parts, const std::u32string& text) {
    // The first paragraph whose visible text matches in full is used, so the texts in a test body
    // should differ. No match gives "", which makes any `HasSubstr` on it fail.
    for (Element paragraph : parts.find("word/document.xml")->root().descendants(w("p")))
        if (visible_text(paragraph) == text) return paragraph.child(w("pPr")).serialise();
    return "";
}

TEST(PrepareStyles, BringsAMissingNumberedStyleWithItsBaseAndList) {
    // "Clause" is based on "Clause Base"; both are missing in the main document, and Clause numbers
    // its paragraphs in a list whose level names the style and shows a picture bullet.
    const std::string rider_styles =
        NORMAL + style("ClauseBase", "Clause Base", R"(<w:basedOn w:val="Normal"/><w:rsid w:val="00AB12CD"/>)") +
        style("Clause", "Clause", R"(<w:basedOn w:val="ClauseBase"/><w:next w:val="Clause"/><w:pPr>)" + numpr("5") + "</w:pPr>");
    // List 5 uses template 3, numbers the main document doesn't have, so a reference copied
    // without translation would show up as a wrong id.
    std::string rider_numbering = R"(<w:numPicBullet w:numPicBulletId="0"><w:pict/></w:numPicBullet>)" +
                                  list(3, "%1.", R"(<w:pStyle w:val="Clause"/>)") + list_entry(3, 5);
    // Inserted by hand because `level_extra` comes before the level text, while the picture bullet
    // reference has to stand after it and before `w:lvlJc`.
    rider_numbering.insert(rider_numbering.find("<w:lvlJc"), R"(<w:lvlPicBulletId w:val="0"/>)");
    // Template 0 and list 1 are taken, so the copies should become template 1 and list 2.
    const std::string main_numbering = list(0) + list_entry(0, 1);
    const StyledRun run({p(INTRO) + p(CLOSE), NORMAL, main_numbering},
                        {p(INTRO) + new_styled("Clause", NEW_TEXT) + p(CLOSE), rider_styles, rider_numbering});

    EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));
    // Names are reported in lower case, and the style that was asked for comes before the base it
    // pulled in.
    EXPECT_THAT(run.outcome.health.styles_added, ElementsAre("clause", "clause base"));
    EXPECT_TRUE(run.outcome.health.lists_copied);
    EXPECT_THAT(run.style("Clause"), HasSubstr(R"(<w:basedOn w:val="ClauseBase"/><w:next w:val="Clause"/>)"));
    // The rider's list 5 has become list 2, the next free number after the main document's list 1.
    EXPECT_THAT(run.style("Clause"), HasSubstr(numpr("2")));
    // The rider's revision id is dropped from the copied base style.
    EXPECT_THAT(run.style("ClauseBase"), Not(HasSubstr("rsid")));
    // The list came as a list of its own, after the main document's; its level still names the style.
    const std::string numbering = run.numbering();
    EXPECT_THAT(numbering, HasSubstr(list_entry(1, 2)));
    const Document parsed = Document::parse(numbering, "numbering");
    const std::vector<Element> templates = parsed.root().children(w("abstractNum"));
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[1].attribute(w("abstractNumId")), "1");
    // Both source templates carry the same nsid. The copy needs a different one, because Word can
    // treat lists with equal nsids as the same list.
    const std::string nsid = templates[1].child(w("nsid")).attribute_or(w("val"), "");
    EXPECT_EQ(nsid.size(), 8u);
    EXPECT_NE(nsid, "1A2B3C4D");
    EXPECT_THAT(numbering, HasSubstr(R"(<w:pStyle w:val="Clause"/>)"));
    // Covers both halves of the picture bullet, the definition at the top of the part and the
    // level's reference to it; leaving just one would break the link between them.
    EXPECT_THAT(numbering, Not(HasSubstr("PicBullet")));
    const PartsMap output = load_parts(run.out());
    EXPECT_THAT(properties_of(output, to_utf32(NEW_TEXT)), HasSubstr(R"(<w:pStyle w:val="Clause"/>)"));
    EXPECT_THAT(describe_styles(run.outcome.health),
                HasSubstr("Styles copied in from the rider, because the main document hadn't got them: clause, clause "
                          "base. Their numbering came too, as a list of its own."));
    EXPECT_EQ(run.schema_failures(), "");

    // A second run over the result finds every style there by name.
    TempDir again;
    // The first result now serves as the main document. The rider's "Clause" and its base are
    // already there, so neither a style nor a list may be added again.
    const TransferOutcome second = transfer_documents(run.folder / "rider.docx", run.out(), again / "again.docx", {"Ann"});
    EXPECT_TRUE(second.health.styles_added.empty());
    EXPECT_FALSE(second.health.lists_copied);
}

TEST(PrepareStyles, GivesAStyleWhoseIdTheMainDocumentUsesANewIdAndFollowsIt) {
    // The main document's "Quote" is another style; the rider's "Intense Quote" is based on its own
    // "Quote", which must come along under a new id and be what the copy is based on.
    const std::string main_styles = NORMAL + style("Quote", "Block Text") + style("Standard2", "Body");
    const std::string rider_styles = NORMAL + style("Body", "Body") + style("Quote", "Quote", R"(<w:basedOn w:val="Body"/>)") +
                                     style("IntenseQuote", "Intense Quote", R"(<w:basedOn w:val="Quote"/><w:next w:val="Body"/>)");
    const StyledRun run({p(INTRO) + p(CLOSE), main_styles},
                        {p(INTRO) + new_styled("IntenseQuote", NEW_TEXT) + p(CLOSE), rider_styles});
    // "Body" isn't in the list because the main document already has a style of that name.
    EXPECT_THAT(run.outcome.health.styles_added, ElementsAre("intense quote", "quote"));
    // The id "Quote" is taken, so the copy becomes "Quote2". Its base pointed to the rider's
    // "Body" and now points to "Standard2", the main document's id for that name.
    EXPECT_THAT(run.style("Quote2"), HasSubstr(R"(<w:name w:val="Quote"/><w:basedOn w:val="Standard2"/>)"));
    // Both references follow the mapping: the base goes to the renamed copy and the next style to
    // the existing one.
    EXPECT_THAT(run.style("IntenseQuote"), HasSubstr(R"(<w:basedOn w:val="Quote2"/><w:next w:val="Standard2"/>)"));
    // The main document's own style under the disputed id must stay as it was.
    EXPECT_THAT(run.style("Quote"), HasSubstr("Block Text"));
    // Neither document has a numbering part, and copying styles without lists must not create one.
    EXPECT_EQ(run.numbering(), "");
    EXPECT_FALSE(run.outcome.health.lists_copied);
    EXPECT_EQ(run.schema_failures(), "");
}

TEST(PrepareStyles, BringsTheTableStyleOfANewTableWithItsMissingBase) {
    // This mark in the row's properties is what makes the row inserted; the author has to be Ann,
    // the one selected.
    const std::string row_inserted = R"(<w:trPr><w:ins w:id="80" w:author="Ann" w:date="2026-11-03T10:15:00Z"/></w:trPr>)";
    // The row mark alone doesn't mark the cell contents, so the paragraphs and their text are
    // inserted as well.
    auto row = [&](const char* left, const char* right) {
        return "<w:tr>" + row_inserted + "<w:tc><w:p>" + mark_inserted() + ins(left) + "</w:p></w:tc><w:tc><w:p>" +
               mark_inserted() + ins(right) + "</w:p></w:tc></w:tr>";
    };
    const std::string table = R"(<w:tbl><w:tblPr><w:tblStyle w:val="GridTable"/><w:tblW w:w="0" w:type="auto"/></w:tblPr>)"
                              R"(<w:tblGrid><w:gridCol w:w="4000"/><w:gridCol w:w="4000"/></w:tblGrid>)" +
                              row("Service charge", "Quarterly") + row("Insurance", "Yearly") + "</w:tbl>";
    const std::string borders = R"(<w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
                                R"(</w:tblBorders></w:tblPr>)";
    // Only "GridTable" is named by the table. Its base has to be found by following `w:basedOn`.
    const std::string rider_styles = NORMAL + style("TableBase", "Table Base", borders, "table") +
                                     style("GridTable", "Grid Table", R"(<w:basedOn w:val="TableBase"/>)", "table");
    const StyledRun run({p(INTRO) + p(CLOSE), NORMAL}, {p(INTRO) + table + p(CLOSE), rider_styles});
    EXPECT_THAT(run.outcome.health.styles_added, ElementsAre("grid table", "table base"));
    EXPECT_THAT(run.style("GridTable"), HasSubstr(R"(<w:basedOn w:val="TableBase"/>)"));
    const PartsMap output = load_parts(run.out());
    const std::vector<Element> tables = output.find("word/document.xml")->root().descendants(w("tbl"));
    // Guards the index below, and shows that the table arrived once.
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].child(w("tblPr")).child(w("tblStyle")).attribute(w("val")), "GridTable");
    EXPECT_EQ(run.schema_failures(), "");
}

TEST(PrepareStyles, BringsTheNoteStylesOfAnInsertedFootnote) {
    // The reference sits inside `w:ins`, the condition for bringing note styles at all.
    const std::string reference = R"(<w:ins w:id="5" w:author="Ann"><w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr>)"
                                  R"(<w:footnoteReference w:id="1"/></w:r></w:ins>)";
    // The separator notes are in both documents, so the rider's real note is the only difference
    // between the footnotes parts.
    const std::string footnotes = R"(<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>)"
                                  R"(<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/>)"
                                  R"(</w:r></w:p></w:footnote>)";
    // "FootnoteText" is named inside the note and not in the body.
    const std::string note = R"(<w:footnote w:id="1"><w:p><w:pPr><w:pStyle w:val="FootnoteText"/></w:pPr>)"
                             R"(<w:r><w:t>See clause 4.</w:t></w:r></w:p></w:footnote>)";
    // "Footnote Text" is based on a style the main document lacks and linked to its character style,
    // which comes too.
    const std::string rider_styles =
        NORMAL + style("Plain", "Plain") +
        style("FootnoteText", "footnote text", R"(<w:basedOn w:val="Plain"/><w:link w:val="FootnoteTextChar"/>)") +
        style("FootnoteTextChar", "Footnote Text Char", R"(<w:link w:val="FootnoteText"/>)", "character") +
        style("FootnoteReference", "footnote reference", R"(<w:rPr><w:vertAlign w:val="superscript"/></w:rPr>)",
              "character");
    // The empty third string leaves out numbering, so that the footnotes land in the fourth place.
    const StyledRun run({p(INTRO) + p(CLOSE), NORMAL, "", footnotes},
                        {"<w:p>" + r(INTRO) + reference + "</w:p>" + p(CLOSE), rider_styles, "", footnotes + note});
    EXPECT_THAT(run.outcome.health.styles_added, ElementsAre("footnote text", "footnote text char", "footnote reference"));
    // A note style comes without its missing base: "Plain" is replaced by "Normal". That differs
    // from "Clause" above, whose missing base was copied along.
    EXPECT_THAT(run.style("FootnoteText"), HasSubstr(R"(<w:basedOn w:val="Normal"/><w:link w:val="FootnoteTextChar"/>)"));
    EXPECT_THAT(run.style("FootnoteTextChar"), HasSubstr(R"(<w:link w:val="FootnoteText"/>)"));
    EXPECT_EQ(run.style("Plain"), "");
    EXPECT_EQ(run.schema_failures(), "");
}

// The main document numbers its headings by hand: every heading switches the style's list off.
const std::string HEADING_MAIN_STYLES =
    NORMAL + style("Heading1", "heading 1", R"(<w:basedOn w:val="Normal"/><w:pPr>)" + numpr("1") + "</w:pPr>");
// Differs from the main document's heading in two ways, list 4 and the spacing of 240, so the
// tests can tell numbering taken alone from a full redefinition.
const std::string HEADING_RIDER_STYLES =
    NORMAL + style("Heading1", "heading 1",
                   R"(<w:basedOn w:val="Normal"/><w:pPr>)" + numpr("4") + R"(<w:spacing w:before="240"/></w:pPr>)");
const std::string HEADING_MAIN_NUMBERING = list(0, "%1.") + list_entry(0, 1);
// The level text is what gives the rider's list away in the result: "Article %1" against the main
// document's "%1.".
const std::string HEADING_RIDER_NUMBERING = list(2, "Article %1") + list_entry(2, 4);

TEST(PrepareStyles, TakesTheRidersNumberingForAStyleNumberedByHand) {
    // List id "0" on the paragraph hides the style's list and the number is typed into the text,
    // so the style's numbering shows nowhere in the main document.
    const std::string main = styled("Heading1", "1. Rent", numpr("0")) + p(INTRO) + p(CLOSE);
    const std::string rider = styled("Heading1", "1. Rent", numpr("0")) + p(INTRO) + new_styled("Heading1", "Insurance") + p(CLOSE);
    const StyledRun run({main, HEADING_MAIN_STYLES, HEADING_MAIN_NUMBERING},
                        {rider, HEADING_RIDER_STYLES, HEADING_RIDER_NUMBERING});
    // The style exists in both documents, so it is reported as renumbered and not as added.
    EXPECT_THAT(run.outcome.health.styles_renumbered, ElementsAre("heading 1"));
    EXPECT_TRUE(run.outcome.health.styles_added.empty());
    EXPECT_TRUE(run.outcome.health.lists_copied);
    // The rider's list 4 arrives as list 2, next to the main document's list 1, and the style now
    // points to it.
    EXPECT_THAT(run.style("Heading1"), HasSubstr(numpr("2")));
    EXPECT_THAT(run.numbering(), HasSubstr(R"(<w:lvlText w:val="Article %1"/>)"));
    const PartsMap output = load_parts(run.out());
    // The old heading keeps its own "0". Without it the style's new list would put an automatic
    // number in front of the typed "1.".
    EXPECT_THAT(properties_of(output, U"1. Rent"), HasSubstr(numpr("0")));
    EXPECT_THAT(describe_styles(run.outcome.health), StartsWith(" Numbering taken from the rider for: heading 1."));
    EXPECT_EQ(run.schema_failures(), "");

    // Where one heading shows the style's numbering, the main document's list stays the only one.
    const StyledRun shown({styled("Heading1", "Rent") + p(INTRO) + p(CLOSE), HEADING_MAIN_STYLES, HEADING_MAIN_NUMBERING},
                          {styled("Heading1", "Rent") + p(INTRO) + new_styled("Heading1", "Insurance") + p(CLOSE),
                           HEADING_RIDER_STYLES, HEADING_RIDER_NUMBERING});
    EXPECT_TRUE(shown.outcome.health.styles_renumbered.empty());
    EXPECT_FALSE(shown.outcome.health.lists_copied);
}

TEST(PrepareStyles, RedefinesAStyleFromTheRiderAndKeepsItsListCounting) {
    const std::string main = styled("Heading1", "Rent") + p(INTRO) + p(CLOSE);
    const std::string rider = styled("Heading1", "Rent") + p(INTRO) + new_styled("Heading1", "Insurance") + p(CLOSE);
    // The last argument turns on redefinition from the rider, which is off in the other runs.
    const StyledRun run({main, HEADING_MAIN_STYLES, HEADING_MAIN_NUMBERING},
                        {rider, HEADING_RIDER_STYLES, HEADING_RIDER_NUMBERING}, true);
    EXPECT_THAT(run.outcome.health.styles_updated, ElementsAre("heading 1"));
    // True although no list was added: the count stays at one, and the changed level text is what
    // marks the part as altered.
    EXPECT_TRUE(run.outcome.health.lists_copied);
    // The rider's spacing, in the main document's list, whose level now reads as the rider's does.
    EXPECT_THAT(run.style("Heading1"), HasSubstr("<w:pPr>" + numpr("1") + R"(<w:spacing w:before="240"/></w:pPr>)"));
    const std::string numbering = run.numbering();
    EXPECT_THAT(numbering, HasSubstr(R"(<w:lvlText w:val="Article %1"/>)"));
    // A list 2 here would mean that the rider's list had been copied as well.
    EXPECT_THAT(numbering, Not(HasSubstr(R"(w:numId="2")")));
    EXPECT_THAT(describe_styles(run.outcome.health),
                HasSubstr("Styles updated to the rider's definitions (you chose this option): heading 1. Every paragraph "
                          "in these styles now looks as it does in the rider. Word doesn't track changes to styles"));
    EXPECT_EQ(run.schema_failures(), "");
}

TEST(PrepareStyles, WritesNeitherPartWhenNoStyleChanges) {
    const Doc main{p(INTRO) + p(CLOSE), NORMAL + style("Clause", "Clause"), list(0) + list_entry(0, 1)};
    const std::string rider_body = p(INTRO) + new_styled("Clause", NEW_TEXT) + p(CLOSE);
    // The rider has the same styles and numbering as the main document, so the inserted paragraph
    // needs nothing brought in.
    const StyledRun run(main, {rider_body, main.styles, main.numbering});
    EXPECT_TRUE(run.outcome.health.styles_added.empty());
    EXPECT_FALSE(run.outcome.health.lists_copied);
    const ZipReader written = ZipReader::open(run.out());
    const ZipReader original = ZipReader::open(run.folder / "main.docx");
    for (const char* part : {"word/styles.xml", "word/numbering.xml"}) {
        SCOPED_TRACE(part);
        // Compares stored text and not parsed content, so even a harmless re-serialisation of an
        // unchanged part would fail.
        EXPECT_EQ(written.read(part), original.read(part));
    }
}

TEST(PrepareStyles, StopsOnAStylesPartThatDoesNotParseBeforeWritingAnything) {
    TempDir folder;
    write_doc({p(INTRO), NORMAL}, folder / "main.docx");
    // The unfinished tag makes the rider's styles part malformed, while the main document stays
    // readable.
    write_doc({p(INTRO) + new_styled("Clause", NEW_TEXT), NORMAL + "<w:style"}, folder / "rider.docx");
    // Called directly, because a `StyledRun` would throw from its constructor and leave no folder
    // to look in.
    EXPECT_THROW(transfer_documents(folder / "rider.docx", folder / "main.docx", folder / "out.docx", {"Ann"}), XmlError);
    // The error has to come before the output is created, so a failed run leaves no partial file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.docx"));
}

}  // namespace
}  // namespace engine
