// Tokens, split runs, tracked insertions and deletions, prepared copies and deleted paragraph marks.
#include "engine/editor/editor.h"

#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/editor/editor_test_fixture.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

using testing::accepted;
using testing::ANN;
using testing::deletion;
using testing::Documents;
using testing::FakeMedia;
using testing::FakeNotes;
using testing::insertion;
using testing::rejected;
using testing::xml;

// Builds a run that holds one field marker and nothing else. Tests assemble a complex field from
// begin, a code run, separate, a result run and end. A marker run has no text, so it moves no
// position, and it isn't editable.
std::string field_run(const char* type) {
    return std::string(R"(<w:r><w:fldChar w:fldCharType=")") + type + R"("/></w:r>)";
}

// Covers how positions are counted: visible text advances them, while deleted text, bookmarks,
// field markers and field codes don't. Only a direct run that is no part of a field's markup may
// be split later, so only those are editable.
TEST(EditorTokens, SeeOnlyPlainDirectRunsAsEditable) {
    Documents docs(
        R"(<w:p><w:pPr/><w:r><w:t>ab</w:t></w:r><w:hyperlink><w:r><w:t>cd</w:t></w:r></w:hyperlink>)"
        R"(<w:bookmarkStart w:id="0" w:name="x"/><w:del w:id="1" w:author="Bob"><w:r><w:delText>gone</w:delText>)"
        R"(</w:r></w:del><w:ins w:id="2" w:author="Bob"><w:r><w:t>ef</w:t></w:r></w:ins>)" +
        field_run("begin") + R"(<w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:tab/><w:t>g</w:t></w:r></w:p>)");
    std::vector<std::string> seen;
    for (const Token& token : Editor::tokens(docs.paragraph()))
        seen.push_back(std::string(token.element.local_name()) + " " + std::to_string(token.start) + "-" +
                       std::to_string(token.end) + (token.editable ? " editable" : ""));
    // The hyperlink holds "cd" and takes 2-4 as one token. The deletion holds "gone" but counts
    // for nothing, so the insertion after it still starts at 4. The two field runs stand at 6-6,
    // and the last run reaches 8 because its tab counts as one position before "g". The paragraph
    // properties give no token at all.
    EXPECT_EQ(seen, (std::vector<std::string>{"r 0-2 editable", "hyperlink 2-4", "bookmarkStart 4-4", "del 4-4",
                                              "ins 4-6", "r 6-6", "r 6-6", "r 6-8 editable"}));
}

TEST(EditorSplitRun, GivesBothHalvesTheirPropertiesAndTheRightHalfAFreshFormattingId) {
    // In the first case the left half keeps formatting change id 7 and the right half gets 11,
    // because two records in one document must not share an id. In the second, the note reference
    // is empty and ends at 2, which is not past the offset, so it goes left, while the tab starts
    // at 2 and goes right. Neither text element is cut there, so neither gains xml:space. The
    // third counts the four-byte character as one position.
    const struct {
        const char* run;
        int offset;
        const char* expected;
    } cases[] = {
        {R"(<w:r w:rsidR="00A1"><w:rPr><w:b/><w:rPrChange w:id="7" w:author="Bob"><w:rPr/></w:rPrChange></w:rPr>)"
         R"(<w:t>abcdef</w:t></w:r>)",
         2,
         R"(<w:r w:rsidR="00A1"><w:rPr><w:b/><w:rPrChange w:id="7" w:author="Bob"><w:rPr/></w:rPrChange></w:rPr>)"
         R"(<w:t xml:space="preserve">ab</w:t></w:r>)"
         R"(<w:r w:rsidR="00A1"><w:rPr><w:b/><w:rPrChange w:id="11" w:author="Bob"><w:rPr/></w:rPrChange></w:rPr>)"
         R"(<w:t xml:space="preserve">cdef</w:t></w:r>)"},
        // An item without text standing at the cut goes left; whole items are not touched.
        {R"(<w:r><w:t>ab</w:t><w:footnoteReference w:id="1"/><w:tab/><w:t>cd</w:t></w:r>)", 2,
         R"(<w:r><w:t>ab</w:t><w:footnoteReference w:id="1"/></w:r><w:r><w:tab/><w:t>cd</w:t></w:r>)"},
        {"<w:r><w:t>x\xF0\x9F\x98\x80y</w:t></w:r>", 2,  // positions count code points, not bytes
         "<w:r><w:t xml:space=\"preserve\">x\xF0\x9F\x98\x80</w:t></w:r>"
         "<w:r><w:t xml:space=\"preserve\">y</w:t></w:r>"},
    };
    for (const auto& [run, offset, expected] : cases) {
        SCOPED_TRACE(run);
        // The last argument sets where revision ids go on from, so the first fresh id is 11, as
        // the first case expects.
        Documents docs(std::string("<w:p>") + run + "</w:p>", "", true, 10);
        // Splitting is no edit, so the text with all changes rejected has to read the same before
        // and after.
        const std::string before = rejected(docs.paragraph());
        docs.editor.split_run(docs.paragraph().child(w("r")), offset);
        EXPECT_EQ(xml(docs.paragraph()), std::string("<w:p>") + expected + "</w:p>");
        EXPECT_EQ(rejected(docs.paragraph()), before);
    }
}

// A cut counts only when it falls strictly inside an editable token, and all others are passed
// over without an error. Callers can therefore hand over raw edit positions without filtering them
// first.
TEST(EditorSplitAt, CutsOnlyInsideEditableRunsAndOnceForEachPosition) {
    const char* paragraph =
        R"(<w:p><w:r><w:t>abcdef</w:t></w:r><w:hyperlink><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>)";
    // The run is 0-6 and the hyperlink 6-10. Of 3, 3 and 0, the repeat is dropped and 0 is a
    // boundary, so one split remains. Cut 8 lies inside a token, but one that isn't editable. An
    // untouched paragraph also shows no xml:space attribute, which only a cut text element gains.
    const struct {
        std::vector<int> cuts;
        const char* expected;
    } cases[] = {
        {{3, 3, 0},
         R"(<w:p><w:r><w:t xml:space="preserve">abc</w:t></w:r><w:r><w:t xml:space="preserve">def</w:t></w:r>)"
         R"(<w:hyperlink><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>)"},
        {{8}, paragraph},              // inside the hyperlink
        {{6, 10, 42, -1}, paragraph},  // on boundaries and outside the text
    };
    for (const auto& [cuts, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(cuts));
        // Each case needs a tree of its own, since split_at changes the paragraph in place.
        Documents docs(paragraph);
        docs.editor.split_at(docs.paragraph(), cuts);
        EXPECT_EQ(xml(docs.paragraph()), expected);
    }
}

TEST(EditorRebuild, WrapsDeletedRunsInOneDeletionAndTurnsTheirTextIntoDeletedText) {
    Documents docs(
        R"(<w:p><w:pPr><w:jc w:val="left"/></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t>abcdefg</w:t></w:r></w:p>)");
    Element paragraph = docs.paragraph();
    // The split has to come first: rebuild never cuts a run, and deletes one only when it lies
    // wholly between the deletion's bounds. Left as a single run 0-7, the text would not fit in
    // 2-5 and nothing would be deleted.
    docs.editor.split_at(paragraph, std::vector<int>{2, 5});
    Change removed = deletion(2, 5);
    docs.editor.rebuild(paragraph, {}, std::vector<Change*>{&removed});
    // Only "cde" at 2-5 is wrapped and has its text element renamed. The paragraph properties stay
    // in front, outside the position count, and each of the three runs keeps its italic.
    EXPECT_EQ(
        xml(paragraph),
        R"(<w:p><w:pPr><w:jc w:val="left"/></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">ab</w:t></w:r>)"
        R"(<w:del w:id="2" {Ann}><w:r><w:rPr><w:i/></w:rPr>)"
        R"(<w:delText xml:space="preserve">cde</w:delText></w:r></w:del>)"
        R"(<w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">fg</w:t></w:r></w:p>)");
    EXPECT_EQ(accepted(paragraph), "abfg");
    EXPECT_EQ(rejected(paragraph), "abcdefg");
}

TEST(EditorRebuild, PlacesInsertionsBeforeTheChildThatStartsAtTheirPositionWithItsFormatting) {
    // "one " is in Arial, "two" in Courier; a bookmark ends the first paragraph, nothing the second.
    const std::string runs =
        R"(<w:r><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t xml:space="preserve">one </w:t></w:r>)"
        R"(<w:r><w:rPr><w:rFonts w:ascii="Courier"/></w:rPr><w:t>two</w:t></w:r>)";
    // In both paragraphs "one " covers 0-4 and "two" 4-7. The bookmark end in the first one stands
    // at 7-7, so a child does start at position 7 there, while in the second none does.
    const std::string main = R"(<w:p><w:pPr><w:jc w:val="both"/></w:pPr>)" + runs +
                             R"(<w:bookmarkEnd w:id="0"/></w:p>)" + "<w:p>" + runs + "</w:p>";
    const std::string x =
        R"(<w:ins w:id="2" {Ann}><w:r><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t>X</w:t></w:r></w:ins>)";
    const std::string x_courier =
        R"(<w:ins w:id="2" {Ann}><w:r><w:rPr><w:rFonts w:ascii="Courier"/></w:rPr><w:t>X</w:t></w:r></w:ins>)";
    // The id is 3 because this insertion is the second one written; ids are given out in the order
    // the pieces are made.
    const std::string y_arial =
        R"(<w:ins w:id="3" {Ann}><w:r><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t>Y</w:t></w:r></w:ins>)";
    const std::string one =
        R"(<w:r><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t xml:space="preserve">one </w:t></w:r>)";
    const std::string two = R"(<w:r><w:rPr><w:rFonts w:ascii="Courier"/></w:rPr><w:t>two</w:t></w:r>)";
    // At 0 there is no earlier text, so the formatting is looked up forwards and Arial is found.
    // At 4 the last run with text is "one ", so both insertions are Arial although they stand next
    // to Courier text. At 7 the last text is "two", hence Courier. The last case goes through the
    // leftover step after the loop, which must choose the same formatting as the loop does.
    const struct {
        const char* what;
        int paragraph;
        std::vector<int> positions;  // one insertion each, X then Y
        std::string expected_children;
    } cases[] = {
        {"at the start: after the properties, formatted like the text after it",
         0,
         {0},
         R"(<w:pPr><w:jc w:val="both"/></w:pPr>)" + x + one + two + R"(<w:bookmarkEnd w:id="0"/>)"},
        {"two at one position, in the order given, formatted like the text before",
         0,
         {4, 4},
         R"(<w:pPr><w:jc w:val="both"/></w:pPr>)" + one + x + y_arial + two + R"(<w:bookmarkEnd w:id="0"/>)"},
        {"between a run and a following bookmark: before the bookmark",
         0,
         {7},
         R"(<w:pPr><w:jc w:val="both"/></w:pPr>)" + one + two + x_courier + R"(<w:bookmarkEnd w:id="0"/>)"},
        {"at the full length: appended", 1, {7}, one + two + x_courier},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        Documents docs(main, "<w:p><w:r><w:t>X</w:t></w:r><w:r><w:t>Y</w:t></w:r></w:p>");
        Element paragraph = docs.paragraph(test.paragraph);
        const std::string original = rejected(paragraph);
        std::vector<Change> changes;
        for (std::size_t i = 0; i < test.positions.size(); ++i) changes.push_back(insertion({docs.rider_runs()[i]}));
        InsertionMap waiting;
        // Addresses are taken only once the vector is full. Adding more changes afterwards could
        // move them and leave the map with dangling pointers.
        for (std::size_t i = 0; i < changes.size(); ++i) waiting[test.positions[i]].push_back(&changes[i]);
        // rebuild takes the map by value and erases entries as it places them; whatever remains at
        // the end is appended to the paragraph.
        docs.editor.rebuild(paragraph, std::move(waiting), {});
        EXPECT_EQ(xml(paragraph), "<w:p>" + test.expected_children + "</w:p>");
        EXPECT_EQ(rejected(paragraph), original);
    }
}

TEST(EditorRebuild, ReadsAReplacementAsTheDeletedTextFollowedByTheInsertedText) {
    Documents docs(R"(<w:p><w:r><w:t xml:space="preserve">pay two pounds</w:t></w:r></w:p>)",
                   R"(<w:p><w:r><w:t>three</w:t></w:r></w:p>)");
    Element paragraph = docs.paragraph();
    // Both edges of "two" are cut, so that the deletion covers a whole run and a child starts at 7
    // for the insertion to stand before.
    docs.editor.split_at(paragraph, std::vector<int>{4, 7});
    Change removed = deletion(4, 7);
    Change added = insertion(docs.rider_runs());
    InsertionMap waiting;
    waiting[7].push_back(&added);  // placed at the end of its partner
    docs.editor.rebuild(paragraph, std::move(waiting), std::vector<Change*>{&removed});
    // Deleted text still counts in positions during the rebuild: the length of "two" is taken
    // before its text is renamed, so " pounds" is still met at 7. The insertion is placed just
    // before it, and so after the deletion.
    EXPECT_EQ(xml(paragraph),
              R"(<w:p><w:r><w:t xml:space="preserve">pay </w:t></w:r>)"
              R"(<w:del w:id="2" {Ann}><w:r><w:delText xml:space="preserve">two</w:delText></w:r></w:del>)"
              R"(<w:ins w:id="3" {Ann}><w:r><w:t>three</w:t></w:r></w:ins>)"
              R"(<w:r><w:t xml:space="preserve"> pounds</w:t></w:r></w:p>)");
    EXPECT_EQ(accepted(paragraph), "pay three pounds");
    EXPECT_EQ(rejected(paragraph), "pay two pounds");
}

// A run of length 0 is never matched by range, only through field_children. Here that keeps the
// note reference out of the deletion although it stands between two deleted runs.
TEST(EditorRebuild, LeavesARunWithoutTextBetweenTwoDeletions) {
    Documents docs(
        R"(<w:p><w:r><w:t>ab</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r><w:r><w:t>cd</w:t></w:r></w:p>)");
    Element paragraph = docs.paragraph();
    Change removed = deletion(0, 4);
    docs.editor.rebuild(paragraph, {}, std::vector<Change*>{&removed});
    // Putting the undeleted run back ends the current wrapper, so "cd" opens a second one with an
    // id of its own, although both belong to the same change.
    EXPECT_EQ(xml(paragraph), R"(<w:p><w:del w:id="2" {Ann}><w:r><w:delText>ab</w:delText></w:r></w:del>)"
                              R"(<w:r><w:footnoteReference w:id="1"/></w:r>)"
                              R"(<w:del w:id="3" {Ann}><w:r><w:delText>cd</w:delText></w:r></w:del></w:p>)");
    EXPECT_EQ(rejected(paragraph), "abcd");
}

TEST(EditorRebuild, DeletesAWholeFieldWithItsMarkersAndCode) {
    Documents docs(R"(<w:p><w:r><w:t xml:space="preserve">See </w:t></w:r>)" + field_run("begin") +
                   R"(<w:r><w:instrText xml:space="preserve"> REF _Ref1 \h </w:instrText></w:r>)" +
                   field_run("separate") + R"(<w:r><w:t>clause 2</w:t></w:r>)" + field_run("end") +
                   R"(<w:r><w:t>.</w:t></w:r></w:p>)");
    Element paragraph = docs.paragraph();
    // "See " is 0-4 and the result "clause 2" is 4-12. The markers and the code have no length, so
    // this range alone would catch only the result run.
    Change removed = deletion(4, 12);
    // The field's runs are named one by one so that the empty ones go too; deleting only the
    // result would leave a bare field behind. They are matched by identity, so the list must be
    // made after any split, which replaces runs, and before rebuild, which moves the same elements
    // without copying them.
    removed.field_children = docs.editor.field_spans(paragraph).front().children;
    docs.editor.rebuild(paragraph, {}, std::vector<Change*>{&removed});
    // All five field runs belong to the same change, so they share one wrapper. The code becomes
    // deleted code and the result becomes deleted text, while the markers stay as they are.
    EXPECT_EQ(xml(paragraph), R"(<w:p><w:r><w:t xml:space="preserve">See </w:t></w:r>)"
                              R"(<w:del w:id="2" {Ann}>)" +
                                  field_run("begin") +
                                  R"(<w:r><w:delInstrText xml:space="preserve"> REF _Ref1 \h </w:delInstrText></w:r>)" +
                                  field_run("separate") + R"(<w:r><w:delText>clause 2</w:delText></w:r>)" +
                                  field_run("end") + R"(</w:del><w:r><w:t>.</w:t></w:r></w:p>)");
    EXPECT_EQ(accepted(paragraph), "See .");
    EXPECT_EQ(rejected(paragraph), "See clause 2.");
}

// Insertions are placed only while the field depth is 0, because one put between the markers would
// become part of the field's result.
TEST(EditorRebuild, AppendsAnInsertionThatOnlyAFieldCouldHold) {
    Documents docs(R"(<w:p><w:r><w:t xml:space="preserve">See </w:t></w:r>)" + field_run("begin") +
                       R"(<w:r><w:instrText> PAGE </w:instrText></w:r>)" + field_run("separate") +
                       R"(<w:r><w:t>12</w:t></w:r>)" + field_run("end") + "</w:p>",
                   "<w:p><w:r><w:t>X</w:t></w:r></w:p>");
    Element paragraph = docs.paragraph();
    // The cut turns "12" into "1" at 4-5 and "2" at 5-6, so a child does start at 5. It is the
    // open field alone that holds the insertion back.
    docs.editor.split_at(paragraph, std::vector<int>{5});
    Change added = insertion(docs.rider_runs());
    InsertionMap waiting;
    waiting[5].push_back(&added);
    docs.editor.rebuild(paragraph, std::move(waiting), {});
    // The depth is tested before a run's own markers are counted, so even the end marker is still
    // inside the field. The insertion waits until the loop is over and lands after the whole
    // field.
    EXPECT_TRUE(paragraph.last_child().is(w("ins")));
    EXPECT_EQ(accepted(paragraph), "See 12X");
    EXPECT_EQ(rejected(paragraph), "See 12");
}

TEST(EditorRebuild, WritesInThePartItEditsWithThatPartsOwnPrefix) {
    // Every pool goes through one editor, so a header's edits must be made in the header's tree,
    // speaking its prefix, not in the body part the editor was built over.
    Documents docs("<w:p/>", R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve"> text</w:t></w:r></w:p>)");
    // The header binds another prefix to the same namespace. Names still match when looked up, so
    // only the written output shows which tree the new elements were made for.
    const Document header =
        Document::parse(R"(<x:hdr xmlns:x="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                        R"(<x:p><x:r><x:t>Header</x:t></x:r></x:p></x:hdr>)",
                        "word/header1.xml");
    Element paragraph = header.root().child(w("p"));
    Change added = insertion(docs.rider_runs());
    InsertionMap waiting;
    // "Header" is six positions long, so no child starts at 6 and the insertion is appended.
    waiting[6].push_back(&added);
    docs.editor.rebuild(paragraph, std::move(waiting), {});
    // Without a date, the deletion mark is written with no date attribute.
    docs.editor.mark_paragraph_deleted(paragraph, ANN, std::nullopt);
    // The search skips the start of the file and the root element. The mark has id 3 though it
    // stands first, because the insertion was made before it. The rider's bold, written with
    // another prefix, comes out with the header's own.
    EXPECT_EQ(header.serialise().substr(header.serialise().find("<x:p>")),
              R"(<x:p><x:pPr><x:rPr><x:del x:id="3" x:author="Ann"/></x:rPr></x:pPr><x:r><x:t>Header</x:t></x:r>)"
              R"(<x:ins x:id="2" x:author="Ann" x:date="2024-03-01T10:00:00Z"><x:r><x:rPr><x:b/></x:rPr>)"
              R"(<x:t xml:space="preserve"> text</x:t></x:r></x:ins></x:p></x:hdr>)"
              "\n");
}

TEST(EditorMakeInsertion, CopiesTheRiderRunsFittedToTheMainTextWithTheirFieldsAndPictures) {
    const std::string rider =
        R"(<w:p><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">Base </w:t></w:r><w:ins w:id="5" w:author="Ann">)"
        R"(<w:r><w:rPr><w:rStyle w:val="RiderStrong"/></w:rPr><w:t xml:space="preserve">see </w:t></w:r>)" +
        field_run("begin") + R"(<w:r><w:instrText xml:space="preserve"> REF _Ref7 \h </w:instrText></w:r>)" +
        field_run("separate") + R"(<w:del w:id="6" w:author="Bob"><w:r><w:delText>2</w:delText></w:r></w:del>)" +
        field_run("end") + R"(<w:r><w:commentReference w:id="0"/></w:r></w:ins></w:p>)";
    Documents docs(R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t>Base</w:t></w:r></w:p>)", rider);
    FakeMedia media;
    // Must be attached before the insertion is made, since copies are reported to the bridge only
    // if there is one at that moment.
    docs.editor.attach_media(&media);
    const std::vector<Element> rider_runs = docs.rider_runs();
    // The first rider run, "Base ", is not inserted. It serves as the context: the rider
    // formatting that the inserted runs are compared with.
    Change added = insertion(std::vector<Element>(rider_runs.begin() + 1, rider_runs.end()), rider_runs[0]);
    Element paragraph = docs.paragraph();
    const Element base = paragraph.child(w("r")).child(w("rPr"));
    std::vector<Detached> pieces = docs.editor.make_insertion(added, base);
    // None of the rider runs stands in a hyperlink, so one insertion holds them all. Another link,
    // or leaving one, would start a new piece.
    ASSERT_EQ(pieces.size(), 1u);
    Element ins = paragraph.append(std::move(pieces.front()));

    // The rider text around it is italic and the insertion is not, so italic is switched off.
    const std::string props = R"(<w:rPr><w:rFonts w:ascii="Arial"/><w:i w:val="0"/></w:rPr>)";
    // Bob's deletion around "2" is not copied, only the run within it, and its deleted text is
    // turned back into plain text. The comment reference is dropped, which leaves a run with
    // nothing but properties. The begin marker gains the dirty flag, which marks the field's
    // result as out of date.
    EXPECT_EQ(xml(ins), R"(<w:ins w:id="2" {Ann}><w:r>)" + props + R"(<w:t xml:space="preserve">see </w:t></w:r>)" +
                            "<w:r>" + props + R"(<w:fldChar w:fldCharType="begin" w:dirty="true"/></w:r>)" + "<w:r>" +
                            props + R"(<w:instrText xml:space="preserve"> REF _Ref7 \h </w:instrText></w:r>)" +
                            "<w:r>" + props + R"(<w:fldChar w:fldCharType="separate"/></w:r>)" + "<w:r>" + props +
                            "<w:t>2</w:t></w:r>" + "<w:r>" + props + R"(<w:fldChar w:fldCharType="end"/></w:r>)" +
                            "<w:r>" + props + "</w:r></w:ins>");
    EXPECT_EQ(accepted(paragraph), "Basesee 2");
    EXPECT_EQ(rejected(paragraph), "Base");
    EXPECT_EQ(added.note, "character style \"Rider strong\" isn't in the main document, so it was left off");
    // The field code is read for its target, and the entry points back to the change that brought
    // it in.
    ASSERT_EQ(docs.editor.crossrefs().size(), 1u);
    EXPECT_EQ(docs.editor.crossrefs()[0].bookmark, "_Ref7");
    EXPECT_EQ(docs.editor.crossrefs()[0].change, &added);
    // Every copy reaches the media bridge with the rider run it was made from.
    std::vector<std::pair<Element, Element>> expected_tracks;
    for (std::size_t i = 0; i < added.runs.size(); ++i)
        expected_tracks.emplace_back(ins.child_elements()[i], added.runs[i]);
    // The pairs are compared by identity and in order. The handles taken from the tree match the
    // tracked ones because each copy is moved into place, not copied again.
    EXPECT_EQ(media.tracked, expected_tracks);
}

// Ann is the selected author here and Bob is not. Undoing Bob means removing what he inserted and
// bringing back what he deleted, even where his records stand inside one of Ann's.
TEST(EditorPrepareClone, KeepsTheSelectedAuthorsRevisionsAndUndoesEveryoneElses) {
    const std::string rider =
        R"(<w:tbl><w:tblPr><w:tblStyle w:val="RiderTable"/></w:tblPr><w:tr w14:paraId="11" w14:textId="22">)"
        R"(<w:trPr><w:ins w:id="3" w:author="Ann"/></w:trPr><w:tc><w:p w14:paraId="AB" w14:textId="CD">)"
        R"(<w:pPr><w:pStyle w:val="Kop1"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="3"/></w:numPr>)"
        R"(<w:rPr><w:ins w:id="9" w:author="Bob"/></w:rPr></w:pPr><w:bookmarkStart w:id="0" w:name="_Ref1"/>)"
        R"(<w:ins w:id="4" w:author="Ann"><w:r><w:t xml:space="preserve">kept </w:t></w:r>)"
        R"(<w:ins w:id="5" w:author="Bob"><w:r><w:t>dropped</w:t></w:r></w:ins>)"
        R"(<w:del w:id="6" w:author="Bob"><w:r><w:delText>restored</w:delText></w:r></w:del>)"
        R"(<w:r><w:footnoteReference w:id="2"/></w:r></w:ins><w:bookmarkEnd w:id="0"/>)"
        R"(<w:commentRangeStart w:id="1"/><w:r><w:commentReference w:id="1"/></w:r></w:p></w:tc></w:tr></w:tbl>)";
    // Both numbering modes expect the same copy apart from numPr. Ann's two records get the fresh
    // ids 2 and 3 in document order. "dropped" goes with its insertion, "restored" loses its
    // wrapper, and Bob's record on the paragraph mark goes, leaving an empty rPr. Bookmarks,
    // comment anchors and the Word 2010 ids disappear. Kop1 is mapped to Heading1, while the table
    // style has no counterpart and is removed.
    const auto expected = [](const char* numbering) {
        return R"(<w:tbl><w:tblPr/><w:tr><w:trPr><w:ins w:id="2" w:author="Ann"/></w:trPr><w:tc><w:p><w:pPr>)"
               R"(<w:pStyle w:val="Heading1"/>)" +
               std::string(numbering) +
               R"(<w:rPr/></w:pPr>)"
               R"(<w:ins w:id="3" w:author="Ann"><w:r><w:t xml:space="preserve">kept </w:t></w:r>)"
               R"(<w:r><w:t>restored</w:t></w:r>)"
               R"(<w:r><w:footnoteReference w:id="99"/></w:r></w:ins><w:r/></w:p></w:tc></w:tr></w:tbl>)";
    };
    const struct {
        Numbering numbering;
        std::string expected;
    } cases[] = {
        {Numbering::remove, expected("")},
        {Numbering::keep, expected(R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="3"/></w:numPr>)")},
    };
    for (const auto& [numbering, expected_copy] : cases) {
        SCOPED_TRACE(expected_copy);
        Documents docs("<w:p/>", rider);
        FakeNotes notes;
        // The copy holds a note reference, so a bridge is required; this one rewrites the
        // reference's id from 2 to 99.
        docs.editor.attach_bridge(&notes);
        Element table = docs.body().append(import_copy(docs.rider_paragraph().ancestor(w("tbl")), docs.body()));
        const std::vector<std::string> remarks = docs.editor.prepare_clone(table, numbering, false);
        EXPECT_EQ(xml(table), expected_copy);
        // Only the lost style is reported. The mapped paragraph style and the removed numbering
        // leave no remark.
        EXPECT_EQ(remarks, (std::vector<std::string>{
                               "style \"Rider table\" isn't in the main document, so its normal formatting was used"}));
    }
}

TEST(EditorPrepareClone, RecomposesRunsAgainstTheBaseAndClearsTheCopysOwnParagraphIds) {
    Documents docs(
        R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t>base</w:t></w:r></w:p>)",
        R"(<w:p w14:paraId="1A2B3C4D" w14:textId="77777777" w:rsidR="00AB"><w:pPr><w:pStyle w:val="RiderOnly"/>)"
        R"(</w:pPr><w:r><w:rPr><w:rStyle w:val="RiderStrong"/><w:b/></w:rPr><w:t xml:space="preserve">one </w:t></w:r>)"
        R"(<w:r><w:rPr><w:rStyle w:val="RiderStrong"/></w:rPr><w:t>two</w:t></w:r></w:p>)");
    Element copy = docs.body().append(import_copy(docs.rider_paragraph(), docs.body()));
    // The copy was appended to the end of the body, so paragraph 0 is still the main document's
    // own, and its Arial run gives the base formatting.
    const std::vector<std::string> remarks =
        docs.editor.prepare_clone(copy, Numbering::remove, true, docs.paragraph(0).child(w("r")).child(w("rPr")));
    // The run's own bold survives on top of the base, but the unknown character style does not.
    // The rsidR attribute stays, because only attributes in the Word 2010 namespace are removed.
    EXPECT_EQ(xml(copy),
              R"(<w:p w:rsidR="00AB"><w:pPr/>)"
              R"(<w:r><w:rPr><w:rFonts w:ascii="Arial"/><w:b/></w:rPr><w:t xml:space="preserve">one </w:t></w:r>)"
              R"(<w:r><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t>two</w:t></w:r></w:p>)");
    // Both runs used the missing character style, yet it is reported once. It comes first because
    // runs are formatted before the style references are mapped.
    EXPECT_EQ(remarks, (std::vector<std::string>{
                           "character style \"Rider strong\" isn't in the main document, so it was left off",
                           "style \"Rider only\" isn't in the main document, so its normal formatting was used"}));
}

TEST(EditorPrepareClone, RefusesANoteReferenceWithoutANotesBridge) {
    Documents docs("<w:p/>", R"(<w:p><w:r><w:footnoteReference w:id="2"/></w:r></w:p>)");
    Element copy = docs.body().append(import_copy(docs.rider_paragraph(), docs.body()));
    // Notes are handled in the last step, so by the time this throws the copy has already been
    // changed in place.
    EXPECT_THAT([&] { docs.editor.prepare_clone(copy); }, ::testing::ThrowsMessage<CannotCopy>("footnote"));
}

TEST(EditorMarkParagraphDeleted, MarksTheParagraphMarkOnceAfterAnyInsertionMark) {
    const std::string del = R"(<w:del w:id="2" {Ann}/>)";
    // Missing properties are created at the front of the paragraph. A new rPr goes before sectPr
    // and pPrChange, as the schema's order demands, and the deletion goes after an insertion mark
    // but before other formatting such as bold. In the last case Bob's mark already deletes the
    // paragraph, so it stays as it is and no second one is added for Ann.
    const struct {
        const char* paragraph;
        std::string expected;
    } cases[] = {
        {"<w:p><w:r><w:t>a</w:t></w:r></w:p>",
         "<w:p><w:pPr><w:rPr>" + del + "</w:rPr></w:pPr><w:r><w:t>a</w:t></w:r></w:p>"},
        {R"(<w:p><w:pPr><w:jc w:val="left"/><w:sectPr/></w:pPr></w:p>)",
         R"(<w:p><w:pPr><w:jc w:val="left"/><w:rPr>)" + del + "</w:rPr><w:sectPr/></w:pPr></w:p>"},
        {R"(<w:p><w:pPr><w:pPrChange w:id="1" w:author="Bob"><w:pPr/></w:pPrChange></w:pPr></w:p>)",
         "<w:p><w:pPr><w:rPr>" + del +
             R"(</w:rPr><w:pPrChange w:id="1" w:author="Bob"><w:pPr/></w:pPrChange></w:pPr></w:p>)"},
        {R"(<w:p><w:pPr><w:rPr><w:ins w:id="1" w:author="Ann"/><w:b/></w:rPr></w:pPr></w:p>)",
         R"(<w:p><w:pPr><w:rPr><w:ins w:id="1" w:author="Ann"/>)" + del + "<w:b/></w:rPr></w:pPr></w:p>"},
        {R"(<w:p><w:pPr><w:rPr><w:del w:id="1" w:author="Bob"/></w:rPr></w:pPr></w:p>)",
         R"(<w:p><w:pPr><w:rPr><w:del w:id="1" w:author="Bob"/></w:rPr></w:pPr></w:p>)"},
    };
    for (const auto& [paragraph, expected] : cases) {
        SCOPED_TRACE(paragraph);
        Documents docs(paragraph);
        docs.editor.mark_paragraph_deleted(docs.paragraph(), ANN, testing::ANN_DATE);
        EXPECT_EQ(xml(docs.paragraph()), expected);
    }
}

// Runs the operations together on one document, so that ids drawn by splits, insertions, deletions
// and paragraph marks can be checked against each other and against the ids 7 and 8 already there.
TEST(EditorTextEdits, SaveAsValidMarkupWithDistinctRevisionIds) {
    Documents docs(
        R"(<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id="7" w:author="Bob"><w:rPr/></w:rPrChange></w:rPr>)"
        R"(<w:t xml:space="preserve">pay two pounds</w:t></w:r></w:p>)"
        R"(<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r><w:fldSimple w:instr=" PAGE "><w:r><w:t>3</w:t></w:r>)"
        R"(</w:fldSimple></w:p>)"
        R"(<w:p><w:pPr><w:rPr><w:ins w:id="8" w:author="Ann"/></w:rPr></w:pPr><w:r><w:t>joined</w:t></w:r></w:p>)",
        R"(<w:p><w:r><w:t>three</w:t></w:r></w:p><w:p><w:r><w:t xml:space="preserve">, see </w:t></w:r>)" +
            field_run("begin") + R"(<w:r><w:instrText xml:space="preserve"> REF _Ref3 \h </w:instrText></w:r>)" +
            field_run("separate") + "<w:r><w:t>clause 3</w:t></w:r>" + field_run("end") + "</w:p>",
        true, 9);
    // Taken before the first edit, since every step below changes the paragraphs in place.
    const std::vector<std::string> original = {rejected(docs.paragraph(0)), rejected(docs.paragraph(1)),
                                               rejected(docs.paragraph(2))};
    // A replacement inside a run that carries someone's formatting change, and a cross-reference
    // added at the end.
    docs.editor.split_at(docs.paragraph(0), std::vector<int>{4, 7});
    Change removed = deletion(4, 7);
    Change added = insertion(docs.rider_runs(0));
    Change reference = insertion(docs.rider_runs(1));
    InsertionMap waiting;
    // Unlike the earlier replacement test, the new text waits at the start of the deleted range,
    // so it is placed before the deletion. The accepted text reads the same either way.
    waiting[4].push_back(&added);
    // "pay two pounds" is 14 long, so the cross-reference is appended at the end.
    waiting[14].push_back(&reference);
    docs.editor.rebuild(docs.paragraph(0), std::move(waiting), std::vector<Change*>{&removed});
    // A simple field deleted whole.
    docs.editor.convert_simple_field(docs.paragraph(1).child(w("fldSimple")));
    Change field = deletion(5, 6);
    field.field_children = docs.editor.field_spans(docs.paragraph(1)).front().children;
    docs.editor.rebuild(docs.paragraph(1), {}, std::vector<Change*>{&field});
    // A paragraph mark inserted and then deleted.
    docs.editor.mark_paragraph_deleted(docs.paragraph(2), ANN, testing::ANN_DATE);

    EXPECT_EQ(accepted(docs.paragraph(0)), "pay three pounds, see clause 3");
    EXPECT_EQ(accepted(docs.paragraph(1)), "Page ");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rejected(docs.paragraph(i)), original[static_cast<std::size_t>(i)]);
    std::set<std::string> ids;
    int revisions = 0;
    for (Element record : docs.body().descendants_any(REVISION_TAGS)) {
        ids.insert(record.attribute_or(w("id"), ""));
        ++revisions;
    }
    // The set drops repeats, so two records with the same id would make it smaller than the count.
    EXPECT_EQ(static_cast<int>(ids.size()), revisions);

    // The markup is checked only where the validator could run; elsewhere the test rests on the
    // checks above.
    if (const testing::Validation validation = docs.validate(); validation.ran) {
        EXPECT_EQ(validation.status, 0) << validation.output;
    }
}

}  // namespace
}  // namespace engine
