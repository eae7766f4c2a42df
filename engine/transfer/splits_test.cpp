// Paragraphs the rider split with Enter, and headings the rider ran into their text, through whole
// runs on small documents.
#include "engine/transfer/transfer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/properties.h"
#include "engine/package/text.h"
#include "engine/transfer/transfer_test_fixture.h"

namespace engine {
namespace {

using ::testing::StartsWith;
using testing::del;
using testing::ins;
using testing::mark_inserted;
using testing::p;
using testing::r;
using testing::TransferRun;

constexpr const char* INTRO = "The Tenant shall pay the rent on the first day of each month.";
constexpr const char* CLAUSE = "The Tenant shall keep the premises in good repair. The Landlord shall insure the building.";
constexpr const char* CLOSE = "This lease is governed by the law of England and Wales.";

// A rider paragraph whose mark Ann inserted: the text before a break she typed.
std::string piece(const std::string& content) { return "<w:p>" + mark_inserted() + content + "</w:p>"; }
std::string numpr(const char* list) {
    return std::string(R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val=")") + list + R"("/></w:numPr>)";
}
std::string numbered(const char* list) { return "<w:pPr>" + numpr(list) + "</w:pPr>"; }

TEST(TransferSplits, SplitsTheParagraphWhereTheRiderPressedEnter) {
    const std::string first = "The Tenant shall keep the premises in good repair. ";
    const std::string second = "The Landlord shall insure the building.";
    const std::string new_table =
        R"(<w:tbl><w:tr><w:trPr><w:ins w:id="70" w:author="Ann"/></w:trPr><w:tc><w:p>)" + mark_inserted() +
        ins("Insurer") + "</w:p></w:tc></w:tr></w:tbl>";
    const struct {
        const char* what;
        std::string rider;                  // between INTRO and CLOSE
        std::vector<std::u32string> texts;  // what stands there in the result, every change accepted
        const char* breaks;
    } cases[] = {
        {"once", piece(r(first)) + p(second), {to_utf32(first), to_utf32(second)}, "1"},
        {"with a new paragraph typed at the break",
         piece(r(first)) + piece(ins("The Tenant shall pay for it.")) + p(second),
         {to_utf32(first), U"The Tenant shall pay for it.", to_utf32(second)}, "2"},
        // What was typed right at the break goes with the paragraph that holds it in the rider.
        {"with text typed at the break", piece(r(first) + ins("at all times ")) + "<w:p>" + ins("Then ") + r(second) + "</w:p>",
         {to_utf32(first) + U"at all times ", U"Then " + to_utf32(second)}, "1"},
        {"with a new table at the break", piece(r(first)) + new_table + p(second),
         {to_utf32(first), U"Insurer", to_utf32(second)}, "1"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const TransferRun run(p(INTRO) + p(CLAUSE) + p(CLOSE), p(INTRO) + test.rider + p(CLOSE));
        std::vector<std::u32string> expected{to_utf32(INTRO)};
        expected.insert(expected.end(), test.texts.begin(), test.texts.end());
        expected.push_back(to_utf32(CLOSE));
        EXPECT_EQ(run.texts(), expected);
        EXPECT_EQ(run.rejected(), run.main_rejected());
        EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));
        const std::vector<const Change*> splits = run.records(Kind::para_split);
        ASSERT_EQ(splits.size(), 1u);
        EXPECT_EQ(splits[0]->text, to_utf32(test.breaks));
        for (const Change* record : run.records()) EXPECT_EQ(record->status, Status::applied) << record->reason;
        const TransferRun::SecondRun rerun = run.again();
        EXPECT_EQ(rerun.applied, 0);
        EXPECT_EQ(rerun.review, run.count(Status::review));
        // The break is a paragraph mark Ann inserted, at the end of the first piece.
        const Element first_piece = run.body().child_elements()[1];
        EXPECT_EQ(author_date(first_piece.child(w("pPr")).child(w("rPr")).child(w("ins"))).author, "Ann");
    }
}

TEST(TransferSplits, TakesANumberOffTheLastPieceAsAFormattingChange) {
    const TransferRun run("<w:p>" + numbered("3") + r(CLAUSE) + "</w:p>" + p(CLOSE),
                          "<w:p>" + mark_inserted(numpr("3")) + r("The Tenant shall keep the premises in good repair. ") +
                              "</w:p>" + p("The Landlord shall insure the building.") + p(CLOSE));
    const std::vector<Element> pieces = run.body().children(w("p"));
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(numpr_values(paragraph_numpr(pieces[0])).num_id, "3");
    EXPECT_EQ(numpr_values(paragraph_numpr(pieces[1])).num_id, "0");
    const Element change = pieces[1].child(w("pPr")).child(w("pPrChange"));
    EXPECT_EQ(author_date(change).author, "Ann");
    EXPECT_EQ(numpr_values(change.child(w("pPr")).child(w("numPr"))).num_id, "3");
    EXPECT_EQ(run.rejected(), run.main_rejected());
    EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));  // the formatting too
    const TransferRun::SecondRun rerun = run.again();
    EXPECT_EQ(rerun.applied, 0);
    EXPECT_EQ(rerun.review, run.count(Status::review));
    EXPECT_EQ(run.schema_failures(), "");
}

TEST(TransferSplits, ChangesNothingWhenASplitCannotBeMade) {
    const std::string linked = "<w:p>" + r("See the ") + R"(<w:hyperlink w:anchor="s">)" + r("schedule attached") +
                               "</w:hyperlink>" + r(" for the full list of fixtures and fittings.") + "</w:p>";
    const struct {
        const char* what;
        std::string main;
        std::string rider;
        std::string reason;
        std::size_t paragraphs;
    } cases[] = {
        {"no paragraph to split", p(INTRO) + p(CLOSE),
         p(INTRO) + piece(r("The Tenant may assign this lease. ")) + p("The Landlord may sell the reversion.") + p(CLOSE),
         SPLIT_NO_MATCH_REASON, 2},
        {"the words around the break differ", p(INTRO) + p(CLAUSE) + p(CLOSE),
         p(INTRO) + piece(r("The Tenant shall keep the premises in good order. ") + ins("Also: ")) +
             p("Whoever is Landlord shall insure the building.") + p(CLOSE),
         SPLIT_NOT_PLACED_REASON, 3},
        {"a break inside a link", p(INTRO) + linked + p(CLOSE),
         p(INTRO) + piece(r("See the schedule ")) + "<w:p>" + ins("Namely the ") +
             r("attached for the full list of fixtures and fittings.") + "</w:p>" + p(CLOSE),
         SPLIT_UNSAFE_REASON, 3},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const TransferRun run(test.main, test.rider);
        const std::vector<const Change*> splits = run.records(Kind::para_split);
        ASSERT_EQ(splits.size(), 1u);
        EXPECT_EQ(splits[0]->status, Status::review);
        EXPECT_EQ(splits[0]->reason, test.reason);
        for (const Change* record : run.records(Kind::ins)) EXPECT_EQ(record->reason, test.reason);
        EXPECT_EQ(run.rejected(), run.main_rejected());
        EXPECT_EQ(run.body().children(w("p")).size(), test.paragraphs);
        for (Element paragraph : run.body().children(w("p"))) EXPECT_EQ(visible_text(paragraph), _reject_text(paragraph));
    }
}

// A heading the main document numbers itself, and the clause after it.
const std::string HEADING = "<w:p>" + numbered("4") + r("Definitions and interpretation") + "</w:p>";
constexpr const char* BODY = "In this lease the following terms apply to the whole of the agreement.";

// A damaged main document holds a paragraph inside another's properties. It is no paragraph of the
// document: nothing may be placed in it, and splitting the paragraph around it (which frees the old
// properties with it) must leave no record pointing into it.
TEST(TransferSplits, PassesOverAParagraphInsideAnothersProperties) {
    const std::string hidden = "The Tenant shall not keep animals on the premises at any time.";
    const TransferRun run("<w:p><w:pPr><w:p>" + r(hidden) + "</w:p></w:pPr>" + r(CLAUSE) + "</w:p>" + p(CLOSE),
                          piece(r("The Tenant shall keep the premises in good repair. ")) +
                              p("The Landlord shall insure the building.") +
                              "<w:p>" + r("The Tenant shall not keep ") + ins("any ") +
                              r("animals on the premises at any time.") + "</w:p>" + p(CLOSE));
    // Both pieces carry a copy of the properties, the hidden paragraph with them; rejecting the new
    // mark joins the pieces under the last one's properties, which are the paragraph's own, so the
    // self-check passes.
    EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));
    EXPECT_EQ(run.rejected(), run.main_rejected());
    ASSERT_EQ(run.records(Kind::para_split).size(), 1u);
    EXPECT_EQ(run.records(Kind::para_split)[0]->status, Status::applied);
    for (const Change* record : run.records())
        if (record->text == U"any ") {
            EXPECT_NE(record->status, Status::applied);
        }
}

TEST(TransferMergedHeadings, GivesTheHeadingItsOwnChanges) {
    // The rider reads "4.1 Definitions and interpretation: In this lease ..." in one paragraph.
    const std::string rider = "<w:p>" + del("4.1 ", 11) + r("Definitions ") + del("and ", 12) + r("interpretat") +
                              del("ion: In", 13) + r(" this lease the following ") + ins("defined ", "Ann", 14) +
                              r("terms apply to the whole of the agreement.") + "</w:p>";
    const TransferRun run(p(INTRO) + HEADING + p(BODY) + p(CLOSE), p(INTRO) + rider + p(CLOSE));
    const std::vector<const Change*> records = run.records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0]->status, Status::already);
    EXPECT_EQ(records[0]->reason, HEADING_NUMBERED_REASON);
    EXPECT_EQ(records[1]->status, Status::applied) << records[1]->reason;  // inside the heading
    EXPECT_EQ(records[2]->status, Status::review);
    EXPECT_EQ(records[2]->reason, ACROSS_HEADING_REASON);
    EXPECT_EQ(records[3]->status, Status::applied) << records[3]->reason;  // in the clause
    EXPECT_EQ(run.texts(), (std::vector<std::u32string>{
                               to_utf32(INTRO), U"Definitions interpretation",
                               U"In this lease the following defined terms apply to the whole of the agreement.",
                               to_utf32(CLOSE)}));
    EXPECT_EQ(run.rejected(), run.main_rejected());
    EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));
    const TransferRun::SecondRun rerun = run.again();
    EXPECT_EQ(rerun.applied, 0);
    EXPECT_EQ(rerun.review, run.count(Status::review));
}

TEST(TransferMergedHeadings, LeavesAloneAHeadingTooShortOrStillOfItsOwn) {
    const struct {
        const char* what;
        std::string heading;  // the main paragraph before the clause
        std::string rider;    // between INTRO and CLOSE
        Status status;
    } cases[] = {
        {"three characters are a heading", p("Use"), "<w:p>" + r("U") + del("s", 11) + r("e: " + std::string(BODY)) + "</w:p>",
         Status::applied},
        {"two are not", p("Us"), "<w:p>" + r("U") + del("s", 11) + r(": " + std::string(BODY)) + "</w:p>", Status::review},
        // The rider keeps the heading as a paragraph of its own, so its first words are the clause's.
        {"the rider still has it", p("Use"),
         p("Use") + "<w:p>" + r("U") + del("s", 11) + r("e: " + std::string(BODY)) + "</w:p>", Status::review},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const TransferRun run(p(INTRO) + test.heading + p(BODY) + p(CLOSE), p(INTRO) + test.rider + p(CLOSE));
        const std::vector<const Change*> deletions = run.records(Kind::del);
        ASSERT_EQ(deletions.size(), 1u);
        EXPECT_EQ(deletions[0]->status, test.status) << deletions[0]->reason;
        EXPECT_EQ(run.rejected(), run.main_rejected());
    }
}

}  // namespace
}  // namespace engine
