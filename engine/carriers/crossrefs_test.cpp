// Cross-references in inserted text, linked to their clauses in saved outputs.
#include "engine/carriers/crossrefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/comments_part.h"
#include "engine/package/text.h"
#include "engine/transfer/transfer_test_fixture.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using testing::ins;
using testing::p;
using testing::r;
using testing::TransferRun;

// Runs whole transfers on small documents built from XML strings and checks the cross-references
// in the result. The helpers build paragraphs with bookmarks or with Ann's inserted field, and
// TransferRun takes the main document's body first and the rider's second. The tests then read
// back field codes, bookmark names and change records. They cover a shared bookmark, a reused one,
// name clashes, a newly inserted clause and references that can't be linked.
const std::string DEFINITIONS = "Definitions apply throughout this agreement.";
// pays and delivers split this sentence and the next around the insertion, so the rider's
// paragraph differs from the main document's only by the inserted text. Change the wording in both
// places together.
const std::string PAYMENT = "The Buyer shall pay every invoice within fourteen days.";
const std::string DELIVERY = "The Supplier shall deliver the goods within thirty days.";

// The start and end markers carry the same id, which is what pairs them. Bodies with several
// bookmarks pass different ids; the default 0 serves a single one.
std::string bookmarked(const std::string& name, const std::string& text, int id = 0) {
    return "<w:p><w:bookmarkStart w:id=\"" + std::to_string(id) + "\" w:name=\"" + name + "\"/>" + r(text) +
           "<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"/></w:p>";
}

// A paragraph whose first words are followed by Ann's insertion of "(see clause N)" as a field.
std::string referring(const std::string& first, const std::string& rest, const std::string& code, int id) {
    // A field is spread over sibling runs: begin, code, separate, result, end. The code sits in
    // one instrText, so codes() returns one entry per field, and xml:space="preserve" keeps the
    // outer spaces that the tests compare.
    const auto run = [](const std::string& inside) { return "<w:r>" + inside + "</w:r>"; };
    return "<w:p>" + r(first) + "<w:ins w:id=\"" + std::to_string(id) +
           R"(" w:author="Ann" w:date="2026-11-03T10:15:00Z">)" + r(" (see clause ") +
           run(R"(<w:fldChar w:fldCharType="begin"/>)") +
           run("<w:instrText xml:space=\"preserve\">" + code + "</w:instrText>") +
           run(R"(<w:fldChar w:fldCharType="separate"/>)") + r("1") + run(R"(<w:fldChar w:fldCharType="end"/>)") +
           r(")") + "</w:ins>" + r(rest) + "</w:p>";
}
// The default ids here and in delivers differ, so one rider can hold both insertions without
// repeating a revision id.
std::string pays(const std::string& code, int id = 11) {
    return referring("The Buyer shall pay every invoice", " within fourteen days.", code, id);
}
std::string delivers(const std::string& code, int id = 12) {
    return referring("The Supplier shall deliver the goods", " within thirty days.", code, id);
}

// Codes come back in document order. The main documents in these tests have no fields of their
// own, so each entry is a copy from the rider.
std::vector<std::string> codes(const TransferRun& run) {
    std::vector<std::string> out;
    for (Element code : run.body().descendants(w("instrText"))) out.push_back(code.content());
    return out;
}

// The bookmark names on the output paragraph that reads `text`.
std::vector<std::string> bookmarks_on(const TransferRun& run, const std::string& text) {
    // The whole visible text must match, so a paragraph that received an insertion isn't found by
    // its old wording. The result is empty both when no paragraph matches and when the match has
    // no bookmark.
    std::vector<std::string> names;
    for (Element paragraph : run.body().descendants(w("p")))
        if (visible_text(paragraph) == to_utf32(text))
            for (Element bookmark : paragraph.descendants(w("bookmarkStart")))
                names.push_back(bookmark.attribute_or(w("name"), ""));
    return names;
}

TEST(CrossReferences, ToOneClauseShareTheOneBookmarkAddedAndKeepTheirSwitches) {
    const TransferRun run(p(DEFINITIONS) + p(PAYMENT) + p(DELIVERY),
                          bookmarked("_Ref100", DEFINITIONS) + pays(" REF _Ref100 \\h ") +
                              delivers(" PAGEREF  _Ref100 \\p \\h "));
    // The main document has no bookmarks, so the rider's name is free and both codes come out
    // unchanged, including the double space after PAGEREF.
    EXPECT_THAT(codes(run), ElementsAre(" REF _Ref100 \\h ", " PAGEREF  _Ref100 \\p \\h "));
    EXPECT_THAT(bookmarks_on(run, DEFINITIONS), ElementsAre("_Ref100"));
    // The second field finds _Ref100 already linked, so no second bookmark is added.
    EXPECT_EQ(run.body().descendants(w("bookmarkStart")).size(), 1u);
    for (Element marker : run.body().descendants(w("fldChar")))
        if (marker.attribute(w("fldCharType")) == "begin") {
            // A dirty field asks Word to recompute its result, since the copied "1" is the rider's
            // clause number.
            EXPECT_EQ(marker.attribute(w("dirty")), "true");
        }
    // A field that failed to link would turn its insertion to review and lower this count.
    EXPECT_EQ(run.count(Status::applied), 2);
    EXPECT_EQ(run.schema_failures(), "");
    EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));
}

TEST(CrossReferences, ReuseTheRefBookmarkTheClauseAlreadyHas) {
    const TransferRun run(bookmarked("_Ref555", DEFINITIONS, 3) + p(PAYMENT),
                          bookmarked("_Ref100", DEFINITIONS) + pays(" REF _Ref100 \\h "));
    // The bookmark already on the clause wins although the name _Ref100 is free, and nothing is
    // added beside it.
    EXPECT_THAT(codes(run), ElementsAre(" REF _Ref555 \\h "));
    EXPECT_THAT(bookmarks_on(run, DEFINITIONS), ElementsAre("_Ref555"));
}

TEST(CrossReferences, TakeTheNextFreeNameWhenTheMainDocumentUsesTheirs) {
    // The main document uses _Ref100 on another clause, and _Ref200 and _RefZL2_Ref200 too.
    const TransferRun run(bookmarked("_Ref100", "Scope of the agreement.", 4) + bookmarked("_Ref200", "Term.", 8) +
                              bookmarked("_RefZL2_Ref200", "Termination.", 9) + p(DEFINITIONS) + p(PAYMENT) +
                              p(DELIVERY),
                          bookmarked("_Ref100", DEFINITIONS) + pays(" REF _Ref100 \\h ") +
                              delivers(" REF _Ref200 \\r ") + bookmarked("_Ref200", "Schedules form part of it.", 1));
    // _Ref100 is taken, so k = 2 gives _RefZL2_Ref100. The other field keeps its code because
    // "Schedules form part of it." has no counterpart in the main document; had it been linked, it
    // would read _RefZL3_Ref200.
    EXPECT_THAT(codes(run), ElementsAre(" REF _RefZL2_Ref100 \\h ", " REF _Ref200 \\r "));
    EXPECT_THAT(bookmarks_on(run, DEFINITIONS), ElementsAre("_RefZL2_Ref100"));
    // The new bookmark takes the id after the largest one there.
    for (Element bookmark : run.body().descendants(w("bookmarkStart")))
        if (bookmark.attribute(w("name")) == "_RefZL2_Ref100") {
            EXPECT_EQ(bookmark.attribute(w("id")), "10");
        }
}

TEST(CrossReferences, ThirdClashOfOneNameTakesTheNumberAfter) {
    const TransferRun run(bookmarked("_Ref100", "Scope of the agreement.", 4) +
                              bookmarked("_RefZL2_Ref100", "Term.", 5) + p(DEFINITIONS) + p(PAYMENT),
                          bookmarked("_Ref100", DEFINITIONS) + pays(" REF _Ref100 \\h "));
    // _Ref100 and the name for k = 2 are both taken, so the loop stops at k = 3.
    EXPECT_THAT(codes(run), ElementsAre(" REF _RefZL3_Ref100 \\h "));
}

TEST(CrossReferences, ToANewClauseLinkToThePlacedParagraph) {
    // An insertion mark in the paragraph mark's own properties makes the whole paragraph new, not
    // just its text.
    const std::string mark_inserted =
        R"(<w:pPr><w:rPr><w:ins w:id="90" w:author="Ann" w:date="2026-11-03T10:15:00Z"/></w:rPr></w:pPr>)";
    const TransferRun run(p(DEFINITIONS) + p(PAYMENT),
                          p(DEFINITIONS) + "<w:p>" + mark_inserted + R"(<w:bookmarkStart w:id="0" w:name="_Ref300"/>)" +
                              ins("Interest runs on late payments.", "Ann", 20) + R"(<w:bookmarkEnd w:id="0"/></w:p>)" +
                              pays(" REF _Ref300 \\h "));
    EXPECT_THAT(codes(run), ElementsAre(" REF _Ref300 \\h "));
    // The clause exists in the main document only once the transfer has placed it, so the link
    // depends on where that paragraph landed.
    EXPECT_THAT(bookmarks_on(run, "Interest runs on late payments."), ElementsAre("_Ref300"));
    EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));
}

TEST(CrossReferences, ThatCannotBeLinkedStayAndAskForACheck) {
    struct Case {
        const char* name;
        std::string rider;
    };
    // The cases take the two failing branches in turn: a rider bookmark whose paragraph has no
    // exact place, and a name that no rider bookmark has.
    const Case cases[] = {
        {"clause not in the main document",
         bookmarked("_Ref100", "Nothing like any clause of the main document at all, really.") +
             pays(" REF _Ref100 \\h ")},
        {"bookmark not in the rider", p(DEFINITIONS) + pays(" REF _Ref404 \\h ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TransferRun run(p(DEFINITIONS) + p(PAYMENT), c.rider);
        const std::vector<const Change*> inserted = run.records(Kind::ins);
        // Asserted, not expected, because the next lines index the first record.
        ASSERT_EQ(inserted.size(), 1u);
        EXPECT_EQ(inserted[0]->status, Status::review);
        EXPECT_TRUE(inserted[0]->check);
        EXPECT_EQ(inserted[0]->reason, CROSSREF_NOT_LINKED_REASON);
        EXPECT_EQ(codes(run).size(), 1u);  // the inserted text stays, with the rider's name
        // Both branches leave before the main paragraph is touched, so no bookmark is added.
        EXPECT_TRUE(run.body().descendants(w("bookmarkStart")).empty());
        // Read from the saved package, to show that the request for a check reaches the reader as
        // a comment.
        const std::optional<Document> comments = read_part(Package::open(run.folder / "out.docx"), COMMENTS_PART);
        ASSERT_TRUE(comments.has_value());
        EXPECT_THAT(to_utf8(visible_text(comments->root())), StartsWith("PLEASE CHECK (Main text): Ann"));
    }
}

}  // namespace
}  // namespace engine
