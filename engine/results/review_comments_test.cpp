// Review comments in a saved output: where they stand, what they say, and that Word accepts the parts.
#include "engine/results/review_comments.h"

#include <cstdio>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/test_docx.h"
#include "engine/package/text.h"
#include "engine/package/zip.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempDir;
using testing::TestPackage;

// Counted from midnight UTC, so the expected comment strings all end their time in 09:07:00Z. A
// fixed time lets whole strings be compared; the clock's own time would change them on each run.
const auto NOW = std::chrono::sys_days{2026y / std::chrono::March / 5} + 9h + 7min;
constexpr const char* DECLARATION = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// Extra overrides land after the header's and just before the closing tag. RegisterPart's expected
// text counts on the header's override being the last one here. Without an argument no comments
// part is declared, so the code under test has to do it.
std::string content_types(const std::string& overrides = "") {
    return std::string(DECLARATION) +
           R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
           R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
           R"(<Default Extension="xml" ContentType="application/xml"/>)"
           R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
           R"(<Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/>)"
           R"(<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>)" +
           overrides + "</Types>";
}

// The ids rId1 and rId3 leave a gap on purpose: the smallest free id is rId2, and the one after
// that is rId4. Tests below expect exactly these, so a new relationship here must not fill the
// gap.
std::string document_rels(const std::string& more = "") {
    return std::string(DECLARATION) +
           R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
           R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes" Target="footnotes.xml"/>)"
           R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>)" +
           more + "</Relationships>";
}

// The namespaces are declared on the root because the comments passed in use the w: prefix without
// declaring it, and the string would not parse alone.
std::string comments_part(const std::string& comments) {
    return std::string(DECLARATION) + "<w:comments " + testing::WORD_NAMESPACES + ">" + comments + "</w:comments>";
}

// The text goes into the XML as it stands, so a caller must escape & and < itself; double quotes
// are fine inside w:t. The initials X and the fixed date tell these comments apart from those
// written by the code under test.
std::string comment(const std::string& id, const std::string& author, const std::string& text) {
    return R"(<w:comment w:id=")" + id + R"(" w:author=")" + author +
           R"(" w:date="2025-01-01T00:00:00Z" w:initials="X">)" + R"(<w:p><w:r><w:annotationRef/></w:r><w:r><w:t>)" +
           text + "</w:t></w:r></w:p></w:comment>";
}

// The part name here is absolute within the package, while the relationship's target below is
// relative to the word folder. Both name the same part, and the two must be given together.
const std::string COMMENTS_OVERRIDE =
    R"(<Override PartName="/word/comments.xml" ContentType=")" + std::string(COMMENTS_CT) + R"("/>)";
// The id rId7 lies outside the ids that document_rels uses, so adding this relationship cannot
// clash with them.
const std::string COMMENTS_REL =
    R"(<Relationship Id="rId7" Type=")" + std::string(REL_COMMENTS) + R"(" Target="comments.xml"/>)";

// A blank paragraph, a paragraph with properties, one holding a footnote reference, a one-row table and
// a closing paragraph; a header and the footnote; with `comments`, a registered comments part too.
TestPackage main_package(const std::string& comments = "") {
    // Whether `comments` is empty decides three things alike: the content type override, the
    // relationship and the part itself. They must stay in step, or the package would declare a
    // part it does not hold or hold one it does not declare.
    TestPackage package;
    package.add("[Content_Types].xml", content_types(comments.empty() ? "" : COMMENTS_OVERRIDE))
        .add(
            "_rels/.rels",
            std::string(DECLARATION) +
                R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
                R"(</Relationships>)")
        .add("word/document.xml",
             testing::document_xml(
                 R"(<w:p/>)"
                 R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>The rent is payable monthly.</w:t></w:r></w:p>)"
                 R"(<w:p><w:r><w:t>See the note.</w:t></w:r><w:r><w:footnoteReference w:id="2"/></w:r></w:p>)"
                 R"(<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w="2000"/></w:tblGrid>)"
                 R"(<w:tr><w:tc><w:p><w:r><w:t>Deposit</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
                 R"(<w:p><w:r><w:t>Signed</w:t></w:r></w:p><w:sectPr/>)"))
        .add("word/_rels/document.xml.rels", document_rels(comments.empty() ? "" : COMMENTS_REL))
        .add("word/footnotes.xml",
             std::string(DECLARATION) + "<w:footnotes " + testing::WORD_NAMESPACES +
                 R"(><w:footnote w:id="2"><w:p><w:r><w:t>A note.</w:t></w:r></w:p></w:footnote></w:footnotes>)")
        .add("word/header1.xml", std::string(DECLARATION) + "<w:hdr " + testing::WORD_NAMESPACES +
                                     R"(><w:p><w:r><w:t>Draft</w:t></w:r></w:p></w:hdr>)");
    if (!comments.empty()) package.add("word/comments.xml", comments_part(comments));
    return package;
}

// Fills in what the tests vary and leaves the rest at its defaults. The author is always Ann; a
// test that needs another author, extras or the check flag sets them on results.back() right after
// the push.
Change record(Kind kind, std::u32string text, Status status, std::string where, Element anchor, std::string reason) {
    // Keeps counting across calls and tests, so two records with the same text still get different
    // groups: the first made in the process has 1, the next 2. No test may rely on a particular
    // number.
    static int group = 0;
    Change made(kind, "Ann", std::nullopt);
    made.text = std::move(text);
    made.status = status;
    made.where = std::move(where);
    made.anchor = anchor;
    made.reason = std::move(reason);
    made.group = ++group;
    return made;
}

// Each comment as "id author initials date: line | line", and whether only its first paragraph
// carries the comment's own mark.
std::vector<std::string> comments_in(const std::string& bytes) {
    // The elements read below belong to this document, so only strings leave the function.
    const Document part = Document::parse(bytes, "comments");
    std::vector<std::string> out;
    for (Element comment : part.root().children(w("comment"))) {
        // A missing attribute shows up as "?" in the string, so a comparison fails with a readable
        // difference.
        std::string text = comment.attribute_or(w("id"), "?") + " " + comment.attribute_or(w("author"), "?") + " " +
                           comment.attribute_or(w("initials"), "?") + " " + comment.attribute_or(w("date"), "?") + ":";
        const std::vector<Element> paragraphs = comment.children(w("p"));
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            text += (i == 0 ? " " : " | ") + to_utf8(visible_text(paragraphs[i]));
            // The mark sits inside a run, hence descendants and not children. The first paragraph
            // must hold exactly one and the later ones none; anything else adds words that no
            // expected string contains, which makes the comparison fail.
            if (paragraphs[i].descendants(w("annotationRef")).size() != (i == 0 ? 1U : 0U)) text += " (misplaced mark)";
        }
        out.push_back(text);
    }
    return out;
}

// Which comment covers each paragraph of the body, by its text: "text=id", or the text alone.
std::vector<std::string> marks_in(const Document& document) {
    std::vector<std::string> out;
    // Descendants take in paragraphs in table cells and text boxes too, in document order, so an
    // expected list must name those as well.
    for (Element paragraph : document.root().descendants(w("p"))) {
        std::string entry = to_utf8(visible_text(paragraph));
        // Looks only at the paragraph's direct children, so a paragraph around a text box does not
        // take credit for a range that starts inside the box. Only the start is read; where the
        // end and the reference stand is checked on the serialised paragraph in the first test.
        if (Element start = paragraph.child(w("commentRangeStart"))) entry += "=" + start.attribute_or(w("id"), "?");
        out.push_back(entry);
    }
    return out;
}

int count(const std::string& bytes, const std::string& needle) {
    int n = 0;
    // The search moves on by one character, not by the needle's length, so overlapping matches
    // would count too: "aa" occurs twice in "aaa".
    for (std::size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) ++n;
    return n;
}

// Each test gets a fresh fixture and with it its own folder and main file. The usual order is
// load, record changes against the loaded parts, then add_review_comments with the package opened
// from the same file. Edits go into the loaded parts; the file keeps the original.
class ReviewCommentsTest : public ::testing::Test {
protected:
    // Writes the file before reading it back, so it must run before a test opens main_ as a
    // package.
    PartsMap load(TestPackage package) {
        package.write(main_);
        return load_parts(main_);
    }
    static Element paragraph_with(const Document& part, std::u32string_view text) {
        // The whole visible text must match, and the first match in document order wins.
        for (Element paragraph : part.root().descendants(w("p")))
            if (visible_text(paragraph) == text) return paragraph;
        // An empty element used as an anchor means an item with no place, so a text that matches
        // nothing would turn the item into an unanchored one.
        return {};
    }
    TempDir folder_;
    // Declared after folder_ because its initialiser uses it, and members are initialised in order
    // of declaration.
    std::filesystem::path main_ = folder_ / "main.docx";
};

// Eight records lead to four comments. The header item, the unanchored comment and the item on the
// rent paragraph share one; the footnote item and the table row get one each; the two equal notes
// make one together; the applied change makes none.
TEST_F(ReviewCommentsTest, MarksEachParagraphOnceInAPartWordAccepts) {
    PartsMap parts = load(main_package());
    // These refer to the documents inside `parts`, not to copies, so the anchors found in them are
    // the live nodes and show the marks once the comments are added.
    const Document& body = *parts.find("word/document.xml");
    const Document& header = *parts.find("word/header1.xml");
    const Document& notes = *parts.find("word/footnotes.xml");
    const Element rent = paragraph_with(body, U"The rent is payable monthly.");
    const Element signed_ = paragraph_with(body, U"Signed");

    std::vector<Change> results;
    // In a header: on the first body paragraph with text.
    results.push_back(record(Kind::ins, U"Draft", Status::review, "Header", paragraph_with(header, U"Draft"),
                             "Couldn't find where this goes."));
    // A rider comment that found no place has no anchor.
    results.push_back(record(Kind::comment, U"Is this right?", Status::review, "Comment", {},
                             "Couldn't find where this comment goes in the main document."));
    results.back().author = "Bob";
    // The spaces around the reason are deliberate: the expected line has none at either end.
    results.push_back(record(Kind::ins, U"see clause 4", Status::review, "Main text", rent,
                             "  The cross-reference couldn't be linked.  "));
    results.back().extras = {"cross-reference"};
    // The header item has the same kind and status but no check flag. The expected lines open with
    // NOT APPLIED for that one and PLEASE CHECK for this one.
    results.back().check = true;
    // In a footnote: on the paragraph holding its reference.
    results.push_back(record(Kind::del, U"old", Status::review, "Footnote", paragraph_with(notes, U"A note."), ""));
    // On a table row: on the row's first paragraph.
    results.push_back(record(Kind::del_row, U"Deposit", Status::review, "Table",
                             body.root().descendants(w("tr")).front(), "Couldn't find this row."));
    // Two items saying the same thing: one line.
    results.push_back(record(Kind::note, U"deleted a footnote", Status::not_transferred, "Main text", signed_,
                             "Deleting a footnote isn't supported yet."));
    // Its group differs from the one before, so the two can only be matched by what they say. The
    // expected comment holds the line once and has no count of items.
    results.push_back(record(Kind::note, U"deleted a footnote", Status::not_transferred, "Main text", signed_,
                             "Deleting a footnote isn't supported yet."));
    // Applied changes get no comment.
    results.push_back(record(Kind::ins, U"promptly", Status::applied, "Main text", signed_, ""));

    // The empty map means that no earlier stage wrote a comments part, content types or
    // relationships, so these start from the opened package.
    const ReviewComments made = add_review_comments(group_results(results), Package::open(main_), parts, {}, NOW);
    EXPECT_EQ(made.added, 4);
    // Stops the test here if the part is missing, since the next check dereferences what find
    // returns.
    ASSERT_TRUE(made.extra.contains(COMMENTS_PART));
    // Numbering starts at 0 as there was no earlier comment. Three items give an opening count and
    // a bullet for each; a comment with one item is just its line. An empty reason, as in comment
    // 1, adds nothing after the full stop.
    EXPECT_THAT(
        comments_in(*made.extra.find(COMMENTS_PART)),
        ElementsAre(
            "0 Corvalen ZL 2026-03-05T09:07:00Z: Corvalen: 3 items to check in this paragraph."
            " | \u2022 NOT APPLIED (Header): Ann inserted \"Draft\". Couldn't find where this goes."
            " | \u2022 CHECK THIS COMMENT (Comment): Bob commented: \"Is this right?\". Couldn't find where this "
            "comment goes in the main document."
            " | \u2022 PLEASE CHECK (Main text): Ann inserted \"see clause 4\" (with a cross-reference). The "
            "cross-reference couldn't be linked.",
            "1 Corvalen ZL 2026-03-05T09:07:00Z: NOT APPLIED (Footnote): Ann deleted \"old\".",
            "2 Corvalen ZL 2026-03-05T09:07:00Z: NOT APPLIED (Table): Ann deleted a table row: \"Deposit\". Couldn't "
            "find this row.",
            "3 Corvalen ZL 2026-03-05T09:07:00Z: NOT TRANSFERRED (Main text): Ann deleted a footnote. Deleting a "
            "footnote isn't supported yet."));

    // The comment covers the whole paragraph: its start after the properties, its end and mark last.
    EXPECT_EQ(rent.serialise(), R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:commentRangeStart w:id="0"/>)"
                                R"(<w:r><w:t>The rent is payable monthly.</w:t></w:r><w:commentRangeEnd w:id="0"/>)"
                                R"(<w:r><w:commentReference w:id="0"/></w:r></w:p>)");
    // The blank first paragraph stays unmarked although two items had no body anchor, as they go
    // to the first paragraph with words. The footnote's item marks the paragraph that refers to
    // the note.
    EXPECT_THAT(marks_in(body),
                ElementsAre("", "The rent is payable monthly.=0", "See the note.=1", "Deposit=2", "Signed=3"));

    // The part is registered once, with the first free relationship id.
    EXPECT_EQ(count(*made.extra.find(CONTENT_TYPES_PART), R"(PartName="/word/comments.xml")"), 1);
    EXPECT_THAT(
        *made.extra.find(DOCUMENT_RELS_PART),
        HasSubstr(R"(<Relationship Id="rId2" Type=")" + std::string(REL_COMMENTS) + R"(" Target="comments.xml"/>)"));

    const std::filesystem::path output = folder_ / "output.docx";
    // Saved under another name, so the opened main document is not overwritten while it is being
    // read.
    save_document(Package::open(main_), output, parts, made.extra);
    // Where the validator can't run, the test ends here with the checks above already made.
    if (!testing::VALIDATOR_RUNS) return;
    // Error output is sent into the same pipe, so a failing script's message ends up in the
    // verdict printed below.
    const std::string command = "python3 '" + (testing::shared_dir() / "tools" / "ooxml_validate.py").string() + "' '" +
                                output.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string verdict;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) verdict.append(buffer, n);
    // The loop above has read to the end of the output before this waits for the script, so the
    // script can't be stuck writing to a full pipe. Zero means it exited without an error.
    EXPECT_EQ(pclose(pipe), 0) << verdict;
    // The exit status alone would not show that the comments part was looked at.
    EXPECT_THAT(verdict, HasSubstr("PASS word/comments.xml"));
}

// A cover page of floating text boxes is a paragraph whose only content is the shapes, with the
// boxes' own paragraphs inside them. A comment with no place of its own went there, and LibreOffice
// never finished opening the result; it belongs on the first paragraph of words in the body itself.
TEST_F(ReviewCommentsTest, PutsAnUnanchoredCommentOutsideShapes) {
    // Used twice below, once in the Choice and once in the Fallback, as the two forms of one
    // shape. This is why "Cover title" appears twice in the expected list.
    const std::string box = R"(<w:txbxContent><w:p><w:r><w:t>Cover title</w:t></w:r></w:p></w:txbxContent>)";
    // Four paragraphs come before the right one: the one holding only the shape, the two inside
    // its text boxes and a blank one. The first also sits in a content control, so the search
    // can't just take the body's direct children.
    PartsMap parts = load(TestPackage::word(
        R"(<w:sdt><w:sdtContent><w:p><w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><wp:anchor>)"
        R"(<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData>)"
        R"(<wps:wsp xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:txbx>)" +
        box +
        R"(</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback>)"
        R"(<w:pict><v:rect xmlns:v="urn:schemas-microsoft-com:vml"><v:textbox>)" +
        box + R"(</v:textbox></v:rect></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p></w:sdtContent></w:sdt>)"
              R"(<w:p/><w:p><w:r><w:t>The rent is payable monthly.</w:t></w:r></w:p><w:sectPr/>)"));
    std::vector<Change> results;
    results.push_back(record(Kind::comment, U"Is this right?", Status::not_transferred, "Comment", {}, ""));
    const ReviewComments made = add_review_comments(group_results(results), Package::open(main_), parts, {}, NOW);
    EXPECT_EQ(made.added, 1);
    // The object character is the visible text of the paragraph that holds only the shape. Only
    // the last entry may carry an id.
    EXPECT_THAT(marks_in(*parts.find("word/document.xml")),
                ElementsAre("\uFFFC", "Cover title", "Cover title", "", "The rent is payable monthly.=0"));
}

TEST_F(ReviewCommentsTest, ContinuesTheMainDocumentsCommentsWithoutRepeatingItself) {
    // The highest all-digit id is 4, so the next comment must get 5; reading "12a" as 12 would
    // give 13.
    TestPackage package =
        main_package(comment("0", "Ann", "One") + comment("1", "Ann", "Two") + comment("2", "Ann", "Three") +
                     comment("3", "Ann", "Four") + comment("4", "Ann", "Five") +
                     // Not all digits: does not count towards the next id.
                     comment("12a", "Ann", "Odd") +
                     // Said by the program in an earlier run.
                     comment("4", "Plenwick", "NOT APPLIED (Main text):  Ann deleted \"old\"."));
    PartsMap parts = load(std::move(package));
    const Element rent = paragraph_with(*parts.find("word/document.xml"), U"The rent is payable monthly.");

    std::vector<Change> results;
    // This line is already in the part, there with two spaces after the colon, so the match must
    // not depend on spacing. Only the next item is new, and being alone it gets no count line.
    results.push_back(record(Kind::del, U"old", Status::review, "Main text", rent, ""));
    results.push_back(record(Kind::del, U"new", Status::review, "Main text", rent, ""));
    const ReviewComments made = add_review_comments(group_results(results), Package::open(main_), parts, {}, NOW);

    EXPECT_EQ(made.added, 1);
    const std::vector<std::string> comments = comments_in(*made.extra.find(COMMENTS_PART));
    // Seven comments were there and one is added. An assertion, because back() on an empty list is
    // undefined.
    ASSERT_EQ(comments.size(), 8U);
    EXPECT_EQ(comments.back(), "5 Corvalen ZL 2026-03-05T09:07:00Z: NOT APPLIED (Main text): Ann deleted \"new\".");
    // The part was registered from the start, so adding a comment must leave one override and,
    // below, one relationship.
    EXPECT_EQ(count(*made.extra.find(CONTENT_TYPES_PART), "/word/comments.xml"), 1);
    EXPECT_EQ(count(*made.extra.find(DOCUMENT_RELS_PART), REL_COMMENTS), 1);
}

// The main file has no comments part here; it exists only in `extra`. Starting from the file
// instead would drop the copied comment and hand out id 0 a second time.
TEST_F(ReviewCommentsTest, WritesIntoThePartAnEarlierStagePutIntoExtra) {
    PartsMap parts = load(main_package());
    ExtraMap extra;
    // The part, its content type and its relationship are set together, just as a stage that
    // copies comments would leave them.
    extra.set(COMMENTS_PART, comments_part(comment("0", "Ann", "Copied from the rider")));
    extra.set(CONTENT_TYPES_PART, content_types(COMMENTS_OVERRIDE));
    extra.set(DOCUMENT_RELS_PART, document_rels(COMMENTS_REL));

    std::vector<Change> results;
    results.push_back(record(Kind::del, U"old", Status::review, "Main text", {}, ""));
    const ReviewComments made = add_review_comments(group_results(results), Package::open(main_), parts, std::move(extra), NOW);

    EXPECT_EQ(made.added, 1);
    EXPECT_THAT(comments_in(*made.extra.find(COMMENTS_PART)),
                ElementsAre("0 Ann X 2025-01-01T00:00:00Z: Copied from the rider",
                            "1 Corvalen ZL 2026-03-05T09:07:00Z: NOT APPLIED (Main text): Ann deleted \"old\"."));
    EXPECT_EQ(count(*made.extra.find(CONTENT_TYPES_PART), "/word/comments.xml"), 1);
    EXPECT_EQ(count(*made.extra.find(DOCUMENT_RELS_PART), REL_COMMENTS), 1);
}

// Two items share one comment; each must count as said, not only the comment's whole text.
TEST_F(ReviewCommentsTest, AddsNothingOnASecondRunOverItsOwnOutput) {
    PartsMap parts = load(main_package());
    std::vector<Change> first_run;
    for (const char32_t* text : {U"old", U"older"})
        first_run.push_back(record(Kind::del, text, Status::review, "Main text",
                                   paragraph_with(*parts.find("word/document.xml"), U"Signed"), "Couldn't find it."));
    // Both items stand on the same paragraph, so they make one comment with two bullets.
    const ReviewComments made = add_review_comments(group_results(first_run), Package::open(main_), parts, {}, NOW);
    ASSERT_EQ(made.added, 1);
    const std::filesystem::path output = folder_ / "output.docx";
    save_document(Package::open(main_), output, parts, made.extra);

    // The second run needs anchors from the parts loaded here; those of the first run belong to
    // the other map.
    PartsMap again = load_parts(output);
    std::vector<Change> second_run;
    for (const char32_t* text : {U"old", U"older"})
        second_run.push_back(record(Kind::del, text, Status::review, "Main text",
                                    paragraph_with(*again.find("word/document.xml"), U"Signed"), "Couldn't find it."));
    // The output now plays the main document. The later time shows that a new date alone doesn't
    // make a line count as new.
    const ReviewComments repeated = add_review_comments(group_results(second_run), Package::open(output), again, {}, NOW + 1h);
    EXPECT_EQ(repeated.added, 0);
    // An empty map went in and no comment was added, so nothing may come back, not even an
    // unchanged copy of the comments part.
    EXPECT_TRUE(repeated.extra.empty());
}

TEST(RegisterPart, AddsEachPartOnceWithTheSmallestFreeId) {
    // The documents are const, yet register_part edits their trees through the root elements, so
    // the checks below read the result from the same objects.
    const Document types = Document::parse(content_types(), "types");
    const Document rels = Document::parse(document_rels(), "rels");
    const PartRegistration extended = {"/word/commentsExtended.xml", CE_CT, REL_COMMENTS_EXTENDED,
                                       "commentsExtended.xml"};
    register_part(types.root(), rels.root(), extended);
    register_part(types.root(), rels.root(), {"/word/comments.xml", COMMENTS_CT, REL_COMMENTS, "comments.xml"});
    // The same registration again: it must add neither an override nor a relationship.
    register_part(types.root(), rels.root(), extended);
    // The expected piece runs from the header's override to the closing tag, so it also proves the
    // order of the two additions and that no third one follows.
    EXPECT_THAT(
        types.serialise(),
        HasSubstr(R"(/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.)"
                  R"(wordprocessingml.header+xml"/><Override PartName="/word/commentsExtended.xml" ContentType=")" +
                  std::string(CE_CT) + R"("/><Override PartName="/word/comments.xml" ContentType=")" + COMMENTS_CT +
                  R"("/></Types>)"));
    // With rId1 and rId3 taken, the first part gets rId2 and the second rId4. The closing tag in
    // the expected text again rules out a repeated entry.
    EXPECT_THAT(rels.serialise(), HasSubstr(R"(Target="header1.xml"/><Relationship Id="rId2" Type=")" +
                                            std::string(REL_COMMENTS_EXTENDED) +
                                            R"(" Target="commentsExtended.xml"/><Relationship Id="rId4" Type=")" +
                                            REL_COMMENTS + R"(" Target="comments.xml"/></Relationships>)"));
}

}  // namespace
}  // namespace engine
