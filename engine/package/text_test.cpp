// Text views, normalisation and excerpts.
#include "engine/package/text.h"

#include <gtest/gtest.h>

#include "engine/package/tables.h"
#include "engine/package/test_docx.h"

namespace engine {
namespace {

using testing::body_part;
using testing::first_paragraph;

// One run holds every kind of item that has a character, in order, so a missing or swapped
// character shows up in the result. The page break gives the same newline as a plain break, and
// the drawing gives one U+FFFC without its "box words".
TEST(RunText, GivesEveryItemItsCharacter) {
    // An Element only points into the document's tree, so the Document has to stay in a local for
    // as long as its elements are read.
    const Document part = body_part(
        R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>ab</w:t><w:tab/><w:br w:type="page"/><w:noBreakHyphen/>)"
        R"(<w:drawing><wp:inline><w:txbxContent><w:p><w:r><w:t>box words</w:t></w:r></w:p></w:txbxContent>)"
        R"(</wp:inline></w:drawing></w:r></w:p>)");
    const Element run = first_paragraph(part).child(w("r"));
    EXPECT_EQ(run_text(run), U"ab\t\n\u2011\uFFFC");
    EXPECT_EQ(visible_text(first_paragraph(part)), U"ab\t\n\u2011\uFFFC");
}

TEST(RunText, LeavesFieldCodesAndNoteReferencesOut) {
    const Document part = body_part(
        R"(<w:p><w:r><w:instrText> REF _Ref1 \h </w:instrText></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
        R"(<w:r><w:footnoteReference w:id="1"/></w:r><w:r><mc:AlternateContent/></w:r></w:p>)");
    std::u32string texts;
    for (Element run : first_paragraph(part).children(w("r"))) texts += run_text(run) + U"|";
    EXPECT_EQ(texts, U"|||\uFFFC|");
}

// Moves read like the plain changes: moveTo counts as an insertion and moveFrom as a deletion. The
// w:ins inside w:rPr marks the paragraph mark and takes no text away in either reading, while the
// hyperlink's text belongs to both.
TEST(TextViews, GiveTheAcceptAllAndRejectAllReadings) {
    const Document part = body_part(
        R"(<w:p><w:pPr><w:rPr><w:ins w:id="9" w:author="A"/></w:rPr></w:pPr>)"
        R"(<w:r><w:t xml:space="preserve">The </w:t></w:r>)"
        R"(<w:del w:id="1" w:author="A"><w:r><w:delText xml:space="preserve">old </w:delText></w:r></w:del>)"
        R"(<w:ins w:id="2" w:author="A"><w:r><w:t xml:space="preserve">new </w:t></w:r></w:ins>)"
        R"(<w:moveFrom w:id="3" w:author="A"><w:r><w:delText>x</w:delText></w:r></w:moveFrom>)"
        R"(<w:moveTo w:id="4" w:author="A"><w:r><w:t>y</w:t></w:r></w:moveTo>)"
        R"(<w:hyperlink><w:r><w:t>lease</w:t></w:r></w:hyperlink><!-- c --></w:p>)");
    const Element paragraph = first_paragraph(part);
    EXPECT_EQ(visible_text(paragraph), U"The new ylease");
    EXPECT_EQ(_reject_text(paragraph), U"The old xlease");
    EXPECT_EQ(text_without(paragraph, {}), U"The new ylease");
    EXPECT_EQ(text_without(paragraph, {"A"}), U"The old xlease");
    // B has no changes here, so naming B undoes nothing and the accept-all reading comes back.
    EXPECT_EQ(text_without(paragraph, {"B"}), U"The new ylease");
}

// Only the named authors' changes are taken back; everyone else's read as they show.
TEST(TextViews, ReadTheTextBeforeSomeAuthorsChanges) {
    const Document part = body_part(
        R"(<w:p><w:r><w:t xml:space="preserve">Rent </w:t></w:r>)"
        R"(<w:ins w:id="1" w:author="A"><w:r><w:t xml:space="preserve">due </w:t></w:r></w:ins>)"
        R"(<w:ins w:id="2" w:author="B"><w:r><w:t xml:space="preserve">paid </w:t></w:r></w:ins>)"
        R"(<w:del w:id="3" w:author="A"><w:r><w:delText xml:space="preserve">late </w:delText></w:r></w:del>)"
        R"(<w:del w:id="4" w:author="B"><w:r><w:delText xml:space="preserve">early </w:delText></w:r></w:del>)"
        R"(<w:r><w:t>monthly</w:t></w:r></w:p>)");
    // A's "due " goes and A's "late " returns, while B's "paid " stays and B's "early " stays out.
    EXPECT_EQ(text_without(first_paragraph(part), {"A"}), U"Rent paid late monthly");
    EXPECT_EQ(text_without(first_paragraph(part), {"A", "B"}), U"Rent late early monthly");
}

// The starting paragraph itself is read, but a table or drawing gives nothing from the paragraphs
// inside it. The last check shows the contrast: visible_text does go down into the cell.
TEST(RejectText, LeavesOutParagraphsBelowTheStart) {
    const Document part = body_part(
        R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
        R"(<w:p><w:r><w:t>a</w:t></w:r><w:r><w:drawing><w:p><w:r><w:t>box</w:t></w:r></w:p></w:drawing></w:r></w:p>)");
    const Element body = part.root().child(w("body"));
    EXPECT_EQ(_reject_text(body.child(w("tbl"))), U"");
    EXPECT_EQ(_reject_text(body.child(w("p"))), U"a\uFFFC");
    EXPECT_EQ(visible_text(body.child(w("tbl"))), U"cell");
}

// In the first case the leading space and final tab vanish, and the no-break space plus the space
// after it fold into one.
TEST(Normalise, SplitsOnlyAtTheTwentyNineSpaces) {
    const struct {
        std::u32string_view text, expected;
    } cases[] = {
        {U" a\u00A0 b\t", U"a b"},
        {U"\u200B", U"\u200B"},  // a zero-width space is no space
        {U"a\uFFFCb\u2011c", U"a\uFFFCb\u2011c"},
        {U" \r\n\u3000\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u0085\u001C\u001F\v\f", U""},
        {U"x\u180Ey", U"x\u180Ey"},  // not whitespace here, whatever some libraries say
        {U"", U""},
    };
    for (const auto& [text, expected] : cases) {
        // Names the failing case in readable UTF-8, since all cases share one assertion.
        SCOPED_TRACE(to_utf8(text));
        EXPECT_EQ(normalise(text), expected);
    }
}

TEST(Excerpt, CutsToTheLengthWithAnEllipsis) {
    // The ellipsis counts towards the limit: 70 characters fit whole, but 71 are cut to 69 plus
    // the ellipsis. "[picture]" gets a space on either side when the text has none.
    const std::u32string seventy(70, U'a');
    EXPECT_EQ(excerpt(seventy), to_utf8(seventy));
    EXPECT_EQ(excerpt(seventy + U"b"), to_utf8(std::u32string(69, U'a')) + "\u2026");
    EXPECT_EQ(excerpt(U"see\uFFFCthe plan"), "see [picture] the plan");
    EXPECT_EQ(excerpt(U"\U0001F600\U0001F600\U0001F600", 2), "\U0001F600\u2026");  // code points, not bytes
}

TEST(Utf, RoundTripsOutsideTheBasicPlane) {
    // These four code points take one, two, three and four bytes in UTF-8, so each encoded length
    // is covered.
    const std::string text = "a\u00E9\u4E2D\U0001D11E";
    EXPECT_EQ(to_utf32(text), U"a\u00E9\u4E2D\U0001D11E");
    EXPECT_EQ(to_utf8(to_utf32(text)), text);
}

TEST(AuthorDate, NamesUnknownAuthorsAndKeepsTheDateAsWritten) {
    const Document part = body_part(
        R"(<w:p><w:ins w:id="1"/><w:del w:id="2" w:author="Ann" w:date="2026-11-03T10:15:00Z"/></w:p>)");
    const Element paragraph = first_paragraph(part);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(author_date(paragraph.child(w("ins"))), (AuthorDate{"Unknown", std::nullopt}));
    EXPECT_EQ(author_date(paragraph.child(w("del"))), (AuthorDate{"Ann", "2026-11-03T10:15:00Z"}));
}

TEST(Tables, ReadRowsCellsAndRowText) {
    const Document part = body_part(
        R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t xml:space="preserve"> Rent </w:t></w:r></w:p><w:p/>)"
        R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>nested</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:tc>)"
        R"(<w:tc><w:p><w:r><w:t>100</w:t></w:r></w:p></w:tc></w:tr><w:bookmarkStart/><w:tr/></w:tbl>)");
    const Element table = part.root().child(w("body")).child(w("tbl"));
    const std::vector<Element> rows = rows_of(table);
    // An ASSERT rather than an EXPECT, because the lines below index both rows. The nested table's
    // row is not counted, nor is the bookmark between the rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(cells(rows[0]).size(), 2u);
    // The cell's paragraphs and its nested table run together with single spaces, the empty
    // paragraph adding nothing; " | " separates the cells.
    EXPECT_EQ(main_row_text(rows[0]), U"Rent nested | 100");
    EXPECT_EQ(sibling_row(rows[0], 1), rows[1]);
    EXPECT_EQ(sibling_row(rows[1], -1), rows[0]);
    // Stepping past the last row gives an empty Element, which tests as false.
    EXPECT_FALSE(sibling_row(rows[1], 1));
}

}  // namespace
}  // namespace engine
