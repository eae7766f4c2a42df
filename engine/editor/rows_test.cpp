// Paragraphs split with inserted marks, copied tables and rows, and rows struck out.
#include "engine/editor/editor.h"

#include <gtest/gtest.h>

#include "engine/editor/editor_test_fixture.h"
#include "engine/package/tables.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

using testing::accepted;
using testing::ANN;
using testing::ANN_DATE;
using testing::Documents;
using testing::FakeMedia;
using testing::rejected;
using testing::xml;

// Builds list properties in the order w:ilvl, then w:numId. The expected strings use it as well as
// the inputs, so a cloned paragraph can be shown to keep its level while its list id changes.
std::string numpr(int level, const char* list) {
    return R"(<w:numPr><w:ilvl w:val=")" + std::to_string(level) + R"("/><w:numId w:val=")" + list + R"("/></w:numPr>)";
}
// This insertion mark has a date, unlike the ones inserted() makes; expected strings show Ann's
// dated mark as {Ann} and spell out an undated author. Being a plain char pointer, it has to be
// wrapped in std::string before it can be joined to a literal with +.
constexpr const char* ROW_INSERTED = R"(<w:trPr><w:ins w:id="5" w:author="Ann" w:date="2024-03-01T10:00:00Z"/></w:trPr>)";
// Every insertion made here has id 6, so a rider with several of them holds duplicate ids. The
// clone tests rely on that to show that copied revisions are renumbered.
std::string inserted(const std::string& runs, const char* author = ANN) {
    return std::string(R"(<w:ins w:id="6" w:author=")") + author + R"(">)" + runs + "</w:ins>";
}

TEST(EditorSplitParagraph, MarksEveryPieceButTheLastInsertedAndKeepsTheParagraphsOwnEndOnTheLast) {
    const std::string section = R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>)";
    // The text is "one two " (offsets 0 to 8) followed by "three", with a bookmark of no length
    // standing at offset 8 between the two runs.
    Documents docs(R"(<w:p><w:pPr><w:pStyle w:val="BodyText"/><w:pPrChange w:id="1" w:author="Bob"><w:pPr/>)"
                   "</w:pPrChange>" + section +
                   R"(</w:pPr><w:r><w:t xml:space="preserve">one two </w:t></w:r>)"
                   R"(<w:bookmarkStart w:id="0" w:name="b"/><w:r><w:t>three</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p>)");
    // Cut 4 falls inside the first run and divides it into "one " and "two "; cut 8 falls on an
    // existing run boundary. For the bookmark, upper_bound over {4, 8} with start 8 gives 2, the
    // last piece. Two cuts need two marks; Bob's has no date, so his w:ins must come out without a
    // date attribute.
    const std::vector<Element> pieces = docs.editor.split_paragraph(
        docs.paragraph(), std::vector<int>{4, 8},
        std::vector<AuthorDate>{{ANN, ANN_DATE}, {"Bob", std::nullopt}});
    // Stops the test here if the count is wrong, because the next check indexes the vector.
    ASSERT_EQ(pieces.size(), 3u);
    // The original element is reused as the first piece and the later pieces are inserted after
    // it, so a handle to the paragraph stays good after a split.
    EXPECT_EQ(pieces[0], docs.paragraph(0));
    // The section and formatting change stay the paragraph's own; the earlier pieces' copies of the
    // change get ids of their own. The bookmark at the second cut starts the last piece.
    EXPECT_EQ(xml(docs.body()),
              R"(<w:body><w:p><w:pPr><w:pStyle w:val="BodyText"/><w:rPr><w:ins w:id="3" {Ann}/></w:rPr>)"
              R"(<w:pPrChange w:id="2" w:author="Bob"><w:pPr/></w:pPrChange></w:pPr>)"
              R"(<w:r><w:t xml:space="preserve">one </w:t></w:r></w:p>)"
              R"(<w:p><w:pPr><w:pStyle w:val="BodyText"/><w:rPr><w:ins w:id="5" w:author="Bob"/></w:rPr>)"
              R"(<w:pPrChange w:id="4" w:author="Bob"><w:pPr/></w:pPrChange></w:pPr>)"
              R"(<w:r><w:t xml:space="preserve">two </w:t></w:r></w:p>)"
              R"(<w:p><w:pPr><w:pStyle w:val="BodyText"/>)" + section +
                  R"(<w:pPrChange w:id="1" w:author="Bob"><w:pPr/></w:pPrChange></w:pPr><w:bookmarkStart w:id="0" w:name="b"/><w:r><w:t>three</w:t></w:r>)"
                  R"(<w:bookmarkEnd w:id="0"/></w:p></w:body>)");
}

TEST(EditorCloneTable, KeepsTheRidersInsertionsFitsTheModelAndCutsDraftingNotes) {
    // The first cell has a closed note between two words, formatting to keep (bold) and to drop
    // (size 40), and a second insertion by Bob whose text is absent from the expected table. The
    // second cell opens a note that never closes. The row's own insertion mark names Ann, and that
    // is where the author of the cut note is taken from.
    const std::string rider =
        R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tr>)" + std::string(ROW_INSERTED) +
        "<w:tc><w:p><w:pPr>" + numpr(0, "3") +
        R"(<w:rPr><w:ins w:id="7" w:author="Ann"/></w:rPr></w:pPr>)" +
        inserted(R"(<w:r><w:rPr><w:b/><w:sz w:val="40"/></w:rPr><w:t>Rent [DP: check] due</w:t></w:r>)") +
        inserted("<w:r><w:t xml:space=\"preserve\"> and more</w:t></w:r>", "Bob") + "</w:p></w:tc>" +
        "<w:tc><w:p>" + inserted("<w:r><w:t>[DP unfinished note</w:t></w:r>") + "</w:p></w:tc></w:tr></w:tbl>";
    // The model paragraph is at level 1 of list 7, while the rider's is at level 0 of list 3. The
    // expected result is level 0 of list 7: the rider's depth in the model's list.
    Documents docs(R"(<w:p><w:pPr><w:pStyle w:val="ListNumber"/>)" + numpr(1, "7") +
                       R"(</w:pPr><w:r><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t>Model</w:t></w:r></w:p>)",
                   rider, true, 1, {U"DP"});
    FakeMedia media;
    // Has to come before the clone, since the copy is reported to the media tracker only when one
    // is attached.
    docs.editor.attach_media(&media);
    const Element rider_table = docs.rider_paragraph().ancestor(w("tbl"));
    Cloned made = docs.editor.clone_table(rider_table, docs.paragraph(), docs.paragraph());
    const Element table = docs.paragraph().insert_after(std::move(made.copy));

    // Ids 5, 7, 6 and 6 in the rider become 2, 3, 4 and 5 in document order. Cutting the note from
    // "Rent [DP: check] due" leaves one space, not two.
    EXPECT_EQ(xml(table),
              R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tr>)"
              R"(<w:trPr><w:ins w:id="2" {Ann}/></w:trPr><w:tc><w:p><w:pPr>)" +
                  numpr(0, "7") +
                  R"(<w:rPr><w:ins w:id="3" w:author="Ann"/></w:rPr></w:pPr><w:ins w:id="4" w:author="Ann">)"
                  R"(<w:r><w:rPr><w:rFonts w:ascii="Arial"/><w:b/></w:rPr><w:t xml:space="preserve">Rent due</w:t></w:r>)"
                  R"(</w:ins></w:p></w:tc><w:tc><w:p><w:ins w:id="5" w:author="Ann"><w:r>)"
                  R"(<w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t>[DP unfinished note</w:t></w:r></w:ins></w:p></w:tc>)"
                  "</w:tr></w:tbl>");
    // The unclosed text has 19 characters, under the 30 allowed for an excerpt, so it is quoted
    // whole. The closed note appears in skipped() instead of here.
    EXPECT_EQ(made.note, "\"[DP unfinished note\" looks like a drafting note but has no closing bracket, so it was kept");
    ASSERT_EQ(docs.editor.skipped().size(), 1u);
    EXPECT_EQ(docs.editor.skipped()[0].author, ANN);
    EXPECT_EQ(docs.editor.skipped()[0].where, "Table");
    EXPECT_EQ(docs.editor.skipped()[0].text, U"[DP: check]");
    // Tracking happens once for the whole table, with the rider's table as the source, not once
    // per row or cell.
    ASSERT_EQ(media.tracked.size(), 1u);
    EXPECT_EQ(media.tracked[0].second, rider_table);
}

TEST(EditorCloneRow, TakesEachCellsFormattingAndListFromTheCellBesideIt) {
    // The model row has two cells against the rider's three, so the last copied cell has no
    // counterpart to take formatting or a list from.
    const std::string model_row =
        R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t>Rent</w:t></w:r></w:p></w:tc>)"
        R"(<w:tc><w:p><w:pPr><w:pStyle w:val="ListNumber"/>)" + numpr(1, "7") +
        R"(</w:pPr><w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:t>Monthly</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)";
    // Each cell tests a different path: the first has no paragraph properties, so its numbering is
    // left alone; the second moves from list 3 to list 7; the third has a style and no list, and
    // its Kop1 comes out as Heading1.
    const std::string rider_row =
        "<w:tbl><w:tr>" + std::string(ROW_INSERTED) + "<w:tc><w:p>" +
        inserted(R"(<w:r><w:rPr><w:b/></w:rPr><w:t>Service charge</w:t></w:r>)") + "</w:p></w:tc>" +
        R"(<w:tc><w:p><w:pPr><w:pStyle w:val="ListNumber"/>)" + numpr(1, "3") + "</w:pPr>" +
        inserted("<w:r><w:t>Quarterly</w:t></w:r>") + "</w:p></w:tc>" +
        R"(<w:tc><w:p><w:pPr><w:pStyle w:val="Kop1"/></w:pPr>)" +
        inserted(R"(<w:r><w:rPr><w:i/></w:rPr><w:t>Extra</w:t></w:r>)") + "</w:p></w:tc></w:tr></w:tbl>";
    Documents docs(model_row, rider_row);
    Element model = rows_of(docs.body().child(w("tbl"))).front();
    Cloned made = docs.editor.clone_row(docs.rider_paragraph().ancestor(w("tr")), model);
    const Element row = model.insert_after(std::move(made.copy));
    // The third cell has no cell beside it: only the rider's emphasis travels.
    EXPECT_EQ(xml(row), "<w:tr>" + std::string(R"(<w:trPr><w:ins w:id="2" {Ann}/></w:trPr>)") +
                            R"(<w:tc><w:p><w:ins w:id="3" w:author="Ann"><w:r><w:rPr><w:rFonts w:ascii="Arial"/><w:b/>)"
                            R"(</w:rPr><w:t>Service charge</w:t></w:r></w:ins></w:p></w:tc>)"
                            R"(<w:tc><w:p><w:pPr><w:pStyle w:val="ListNumber"/>)" +
                            numpr(1, "7") +
                            R"(</w:pPr><w:ins w:id="4" w:author="Ann"><w:r><w:rPr><w:sz w:val="18"/></w:rPr>)"
                            R"(<w:t>Quarterly</w:t></w:r></w:ins></w:p></w:tc>)"
                            R"(<w:tc><w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:ins w:id="5" w:author="Ann">)"
                            R"(<w:r><w:rPr><w:i/></w:rPr><w:t>Extra</w:t></w:r></w:ins></w:p></w:tc></w:tr>)");
    EXPECT_EQ(made.note, "");
    // With the row itself marked as inserted, accepting keeps the text of the three cells and
    // rejecting leaves none.
    EXPECT_EQ(accepted(row), "Service chargeQuarterlyExtra");
    EXPECT_EQ(rejected(row), "");
}

TEST(EditorDeleteRow, StrikesOutTheRowOnceAndSaysWhatItCouldNotStrike) {
    const struct {
        const char* what;
        std::string row;
        std::string expected_trpr;
        // An empty note means that the whole row could be struck; the loop also uses this to
        // choose the text expected after acceptance.
        const char* note;
    } cases[] = {
        {"a hyperlink stays standing",
         R"(<w:tr><w:tblPrEx><w:tblW w:w="0" w:type="auto"/></w:tblPrEx><w:tc><w:p><w:r><w:t>Old rent</w:t></w:r></w:p>)"
         R"(</w:tc><w:tc><w:p><w:hyperlink w:anchor="x"><w:r><w:t>see</w:t></w:r></w:hyperlink></w:p></w:tc></w:tr>)",
         R"(<w:trPr><w:del w:id="2" {Ann}/></w:trPr>)",
         "the row contains a link or field that couldn't be struck through"},
        {"a row already deleted gets no second mark",
         R"(<w:tr><w:trPr><w:del w:id="1" w:author="Bob"/><w:trPrChange w:id="9" w:author="Bob"><w:trPr/>)"
         R"(</w:trPrChange></w:trPr><w:tc><w:p><w:r><w:t>Old rent</w:t></w:r></w:p></w:tc></w:tr>)",
         R"(<w:trPr><w:del w:id="1" w:author="Bob"/><w:trPrChange w:id="9" w:author="Bob"><w:trPr/></w:trPrChange>)"
         "</w:trPr>",
         ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        Documents docs("<w:tbl>" + test.row + "</w:tbl>");
        const Element row = rows_of(docs.body().child(w("tbl"))).front();
        // Taken before delete_row changes the row in place, so that rejecting the deletion can be
        // compared with the earlier text.
        const std::string before = rejected(row);
        EXPECT_EQ(docs.editor.delete_row(row, ANN, ANN_DATE), test.note);
        EXPECT_EQ(xml(row.child(w("trPr"))), test.expected_trpr);
        EXPECT_EQ(rejected(row), before);
        // In the hyperlink case "Old rent" goes and the link's "see" survives; in the other case
        // nothing remains, although the row already had Bob's mark, because the runs are struck
        // either way.
        EXPECT_EQ(accepted(row), test.note[0] != '\0' ? "see" : "");
        // Paragraph marks are deleted even where the text could not be struck, so the hyperlink's
        // paragraph is checked too.
        for (Element paragraph : row.descendants(w("p")))
            EXPECT_TRUE(paragraph.child(w("pPr")).child(w("rPr")).child(w("del")));
    }
}

TEST(EditorRows, SaveAsValidMarkup) {
    const std::string rider_table = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>"
                                    "<w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr>" +
                                    std::string(ROW_INSERTED) + "<w:tc><w:p><w:pPr>" + numpr(0, "3") + "</w:pPr>" +
                                    inserted("<w:r><w:t>New</w:t></w:r>") + "</w:p></w:tc></w:tr></w:tbl>";
    Documents docs(
        R"(<w:p><w:pPr><w:pStyle w:val="ListNumber"/>)" + numpr(0, "7") +
            R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:pPr><w:r><w:t>one two</w:t></w:r></w:p>)"
            R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="4000"/>)"
            R"(</w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>Old</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>)",
        rider_table);
    // Must be fetched before the cloned table is inserted. That table lands after the first piece,
    // ahead of the existing one, and would then be the body's first w:tbl.
    Element existing_row = rows_of(docs.body().child(w("tbl"))).front();
    std::vector<Element> pieces =
        docs.editor.split_paragraph(docs.paragraph(), std::vector<int>{4}, std::vector<AuthorDate>{{ANN, ANN_DATE}});
    Cloned table = docs.editor.clone_table(docs.rider_paragraph().ancestor(w("tbl")), pieces[0]);
    pieces[0].insert_after(std::move(table.copy));
    // The rider is copied, not moved, so the row inside the table cloned above can be cloned
    // again.
    Cloned row = docs.editor.clone_row(docs.rider_paragraph().ancestor(w("tr")), existing_row);
    existing_row.insert_after(std::move(row.copy));
    docs.editor.delete_row(existing_row, ANN, std::nullopt);

    // Reads in document order: "one ", the cloned table's "New", "two", then the cloned row's
    // "New". "Old" is gone with the deleted row.
    EXPECT_EQ(accepted(docs.body()), "one NewtwoNew");
    EXPECT_EQ(rejected(pieces[0]) + rejected(pieces[1]), "one two");
    // The exit status is checked only when the validator actually ran; otherwise the test rests on
    // the text checks above.
    if (const testing::Validation validation = docs.validate(); validation.ran) {
        EXPECT_EQ(validation.status, 0) << validation.output;
    }
}

}  // namespace
}  // namespace engine
