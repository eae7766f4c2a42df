// The paragraph transfer's decisions, through whole runs on small documents built in code.
#include "engine/transfer/transfer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/text.h"
#include "engine/transfer/transfer_test_fixture.h"

namespace engine {
namespace {

using testing::del;
using testing::ins;
using testing::p;
using testing::r;
using testing::TransferRun;

constexpr const char* INTRO = "The Tenant shall pay the rent on the first day of each month.";
constexpr const char* CLOSE = "This lease is governed by the law of England and Wales.";

TEST(Transfer, SendsBothHalvesOfAnUnplaceableReplacementToReview) {
    const TransferRun run(p(INTRO) + p(CLOSE),
                  p(INTRO) + "<w:p>" + r("This lease is governed by the law of ") + del("Scotland", 2) +
                      ins("England", "Ann", 3) + r(" and Wales.") + "</w:p>");
    const std::vector<const Change*> records = run.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->reason, DELETION_NOT_FOUND_REASON);
    EXPECT_EQ(records[1]->reason, OTHER_HALF_REASON);
    EXPECT_EQ(run.texts(), (std::vector<std::u32string>{to_utf32(INTRO), to_utf32(CLOSE)}));
    EXPECT_THAT(run.outcome.check, ::testing::StartsWith("PASSED"));
}

TEST(Transfer, CountsAnInsertionAlreadyThereOnlyOnce) {
    const std::string main =
        "<w:p>" + r("Rent is due ") + ins("promptly ", "Ann", 7) + r("on the first day and in full.") + "</w:p>" + p(CLOSE);
    const std::string rider = "<w:p>" + r("Rent is due ") + ins("promptly ", "Ann", 1) + r("on the first day and ") +
                              ins("promptly ", "Ann", 2) + r("in full.") + "</w:p>" + p(CLOSE);
    const TransferRun run(main, rider);
    const std::vector<const Change*> records = run.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->status, Status::already);
    EXPECT_EQ(records[0]->reason, ALREADY_REASON);
    EXPECT_EQ(records[1]->status, Status::applied);
    EXPECT_EQ(run.texts().front(), U"Rent is due promptly on the first day and promptly in full.");
}

TEST(Transfer, PutsANewParagraphAfterTheBlanksTheRiderSkipped) {
    const std::string blank = "<w:p/>";
    const std::string rider = p(INTRO) + blank + blank +
                              "<w:p>" + ins("A new clause.") + "</w:p>" + p(CLOSE);
    const TransferRun run(p(INTRO) + blank + blank + p(CLOSE), rider);
    EXPECT_EQ(run.texts(), (std::vector<std::u32string>{to_utf32(INTRO), U"", U"", U"A new clause.", to_utf32(CLOSE)}));
    ASSERT_EQ(run.records().size(), 1u);
    EXPECT_EQ(run.records()[0]->kind, Kind::new_para);
    EXPECT_EQ(run.records()[0]->status, Status::applied);
    EXPECT_THAT(run.outcome.check, ::testing::StartsWith("PASSED"));
}

// Word cannot remove the last paragraph mark of a story: rejecting a new last paragraph whose own
// mark was inserted would leave an empty paragraph, so the break goes on the paragraph before it.
TEST(Transfer, PutsTheBreakOfANewLastParagraphOnThePreviousOne) {
    const TransferRun run(p(INTRO) + p(CLOSE), p(INTRO) + p(CLOSE) + "<w:p>" + ins("A closing clause.") + "</w:p>");
    EXPECT_EQ(run.texts(), (std::vector<std::u32string>{to_utf32(INTRO), to_utf32(CLOSE), U"A closing clause."}));
    const std::vector<Element> paragraphs = run.body().children(w("p"));
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_TRUE(paragraphs[1].child(w("pPr")).child(w("rPr")).child(w("ins")));
    EXPECT_FALSE(paragraphs[2].child(w("pPr")).child(w("rPr")).child(w("ins")));
    EXPECT_EQ(run.rejected(), run.main_rejected());
    EXPECT_THAT(run.outcome.check, ::testing::StartsWith("PASSED"));
    EXPECT_EQ(run.schema_failures(), "");
}

// What every placing case promises: the result reads as the rider once everything is accepted and
// as the main document once everything is rejected, the self-check agrees, the markup is valid, and a
// second run over the result applies nothing.
void expect_placed(const TransferRun& run, const std::vector<std::u32string>& accepted) {
    EXPECT_EQ(run.texts(), accepted);
    EXPECT_EQ(run.rejected(), run.main_rejected());
    EXPECT_THAT(run.outcome.check, ::testing::StartsWith("PASSED"));
    EXPECT_EQ(run.schema_failures(), "");
    EXPECT_EQ(run.again().applied, 0);
}

// A new paragraph that nothing follows in its container (the last of the story, or one right before
// a table) goes in as Word records Enter at the end of the paragraph before it: the inserted mark on
// that paragraph, and, where the two are formatted differently, the earlier formatting recorded on
// the new one, so that rejecting removes it whole and restores both.
TEST(Transfer, RecordsANewParagraphThatEndsItsContainerAsABreakOnThePreviousOne) {
    const std::string heading = R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr>)" + r(CLOSE) + "</w:p>";
    const std::string table = R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>)"
                              R"(<w:gridCol w:w="4000"/></w:tblGrid><w:tr><w:tc>)" + p("Rent") + "</w:tc></w:tr></w:tbl>";
    const std::string typed = "<w:p>" + testing::mark_inserted() + ins("A new clause.") + "</w:p>";
    const struct {
        const char* what;
        std::string main, rider;
        std::vector<std::u32string> texts;  // every change accepted
        std::size_t before;                 // the paragraph that takes the inserted mark
        bool formatted_apart;
    } cases[] = {
        {"last of the story, formatted unlike the paragraph before it", p(INTRO) + heading,
         p(INTRO) + heading + typed, {to_utf32(INTRO), to_utf32(CLOSE), U"A new clause."}, 1, true},
        {"right before a table", p(INTRO) + table + p(CLOSE), p(INTRO) + typed + table + p(CLOSE),
         {to_utf32(INTRO), U"A new clause.", U"Rent", to_utf32(CLOSE)}, 0, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const TransferRun run(test.main, test.rider);
        expect_placed(run, test.texts);
        const std::vector<Element> paragraphs = run.body().children(w("p"));
        const Element before = paragraphs[test.before];
        const Element added = paragraphs[test.before + 1];
        EXPECT_TRUE(before.child(w("pPr")).child(w("rPr")).child(w("ins")));
        EXPECT_FALSE(added.child(w("pPr")).child(w("rPr")).child(w("ins")));
        const Element earlier = added.child(w("pPr")).child(w("pPrChange")).child(w("pPr"));
        EXPECT_EQ(static_cast<bool>(earlier), test.formatted_apart);
        EXPECT_EQ(earlier.child(w("pStyle")).attribute_or(w("val"), ""), test.formatted_apart ? "Heading1" : "");
    }
}

// Text the author typed into an existing empty line fills the main document's empty paragraph there
// instead of adding a paragraph before it; a paragraph that only follows an Enter at the end of the
// one before it is new, and the empty line after it stays.
TEST(Transfer, TypesTextIntoTheEmptyLineItsNeighboursPointTo) {
    const std::string empty = R"(<w:p><w:pPr><w:rPr><w:sz w:val="18"/></w:rPr></w:pPr></w:p>)";
    const std::string typed = "<w:p>" + ins("Typed into the empty line.") + "</w:p>";
    const std::string after_enter = "<w:p>" + testing::mark_inserted() + r(INTRO) + "</w:p>";
    const std::u32string intro = to_utf32(INTRO), close = to_utf32(CLOSE), text = U"Typed into the empty line.";
    const struct {
        const char* what;
        std::string main, rider;
        std::vector<std::u32string> texts;  // every change accepted
        Kind kind;
    } cases[] = {
        {"an empty line typed into", p(INTRO) + empty + p(CLOSE), p(INTRO) + typed + p(CLOSE), {intro, text, close},
         Kind::ins},
        {"an empty first line typed into", empty + p(CLOSE), typed + p(CLOSE), {text, close}, Kind::ins},
        {"after an Enter at the end of the paragraph before", p(INTRO) + empty + p(CLOSE),
         after_enter + typed + empty + p(CLOSE), {intro, text, U"", close}, Kind::new_para},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const TransferRun run(test.main, test.rider);
        expect_placed(run, test.texts);
        ASSERT_EQ(run.records().size(), 1u);
        EXPECT_EQ(run.records()[0]->kind, test.kind);
        EXPECT_EQ(run.records()[0]->status, Status::applied);
    }
}

// Empty lines the author added travel with the new paragraphs beside them, and Enter pressed at the
// end of the story or before a table is the new empty paragraph it is, not a split.
TEST(Transfer, CarriesTheEmptyLinesTheAuthorAdded) {
    const std::string table = R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>)"
                              R"(<w:gridCol w:w="4000"/></w:tblGrid><w:tr><w:tc>)" + p("Rent") + "</w:tc></w:tr></w:tbl>";
    const std::string broken = "<w:p>" + testing::mark_inserted() + r(INTRO) + "</w:p>";
    const std::string added_line = "<w:p>" + testing::mark_inserted() + "</w:p>";
    const std::string kept_mark_line = "<w:p/>";
    const std::string inserted_and_deleted = R"(<w:pPr><w:rPr><w:ins w:id="92" w:author="Ann"/>)"
                                             R"(<w:del w:id="93" w:author="Ann"/></w:rPr></w:pPr>)";
    auto typed = [](const char* text, bool mark) {
        return "<w:p>" + (mark ? testing::mark_inserted() : std::string()) + ins(text) + "</w:p>";
    };
    const std::u32string intro = to_utf32(INTRO), close = to_utf32(CLOSE);
    const struct {
        const char* what;
        std::string main, rider;
        std::vector<std::u32string> texts;  // every change accepted
        int added;                          // new paragraphs, empty ones included
    } cases[] = {
        {"an empty line between two new paragraphs", p(INTRO) + p(CLOSE),
         broken + typed("First new.", true) + added_line + typed("Second new.", false) + p(CLOSE),
         {intro, U"First new.", U"", U"Second new.", close}, 3},
        {"Enter at the end of the story", p(INTRO) + p(CLOSE),
         p(INTRO) + "<w:p>" + testing::mark_inserted() + r(CLOSE) + "</w:p>" + added_line + kept_mark_line,
         {intro, close, U"", U""}, 2},
        {"Enter before a table", p(INTRO) + table + p(CLOSE), broken + kept_mark_line + table + p(CLOSE),
         {intro, U"", U"Rent", close}, 1},
        // Accepting joins the line after a break inserted and deleted again to the paragraph before it:
        // a new one stands for both, and the line is no line of its own; a blank one is carried by
        // nothing, and the line after it is the one the author added.
        {"a new paragraph whose break was deleted again", p(INTRO) + p(CLOSE),
         broken + "<w:p>" + inserted_and_deleted + ins("This is added.") + "</w:p>" + kept_mark_line + p(CLOSE),
         {intro, U"This is added.", close}, 1},
        {"a blank line whose break was deleted again", p(INTRO) + kept_mark_line + p(CLOSE),
         p(INTRO) + "<w:p>" + inserted_and_deleted + "</w:p>" + added_line + kept_mark_line + p(CLOSE),
         {intro, U"", U"", close}, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const TransferRun run(test.main, test.rider);
        expect_placed(run, test.texts);
        EXPECT_EQ(run.records(Kind::new_para).size(), static_cast<std::size_t>(test.added));
        EXPECT_EQ(run.count(Status::applied), test.added);
        EXPECT_EQ(run.count(Status::not_transferred), 0);
    }
}

// A second run over a result finds each change where the first run put it, and so applies nothing
// and asks nothing new: the result's paragraphs read as they did before the author's changes, so a
// paragraph the first run added (or shortened) does not take the place of its counterpart; a
// deletion struck out in pieces around a bookmark is one; and a table typed after empty lines the
// author added follows them, as in the rider.
TEST(Transfer, FindsOnASecondRunEverythingTheFirstRunDid) {
    const std::string head = "18.33.030 Standards for accessory dwelling units.";
    const std::string zone = "The unit is located in an R-1, R-2, or C-G zoning district.";
    const std::string numbered = "1. The unit is located in an R-1, R-2, C-G zoning district.";
    const std::string new_table = R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>)"
                                  R"(<w:gridCol w:w="4000"/></w:tblGrid><w:tr><w:trPr><w:ins w:id="80" )"
                                  R"(w:author="Ann" w:date="2026-11-03T10:15:00Z"/></w:trPr><w:tc><w:p>)" +
                                  testing::mark_inserted() + ins("Rent") + "</w:p></w:tc></w:tr></w:tbl>";
    const std::string bookmarked = R"(<w:p><w:bookmarkStart w:id="7" w:name="_Toc1"/>)" + r("18.33.060") +
                                   R"(<w:bookmarkEnd w:id="7"/>)" + r(" Converted parking.") + "</w:p>";
    const std::u32string intro = to_utf32(INTRO), close = to_utf32(CLOSE);
    const struct {
        const char* what;
        std::string main, rider;
        std::vector<std::u32string> texts;  // every change accepted
    } cases[] = {
        {"a new paragraph more like the rider's than the paragraph it edits",
         p(head) + p("A. " + zone) + p(CLOSE),
         p(head) + "<w:p>" + r("The unit is located in an R-1, R-2, ") + del("or ") + r("C-G") +
             ins(", PUD, or PUD-X", "Ann", 3) + r(" zoning district.") + "</w:p>" + "<w:p>" + testing::mark_inserted() +
             ins(numbered, "Ann", 4) + "</w:p>" + p(CLOSE),
         {to_utf32(head), U"A. The unit is located in an R-1, R-2, C-G, PUD, or PUD-X zoning district.",
          to_utf32(numbered), close}},
        {"a deletion around a bookmark", p(INTRO) + bookmarked + p(CLOSE),
         p(INTRO) + "<w:p>" + del("18.33.060 Converted parking.") + "</w:p>" + p(CLOSE), {intro, U"", close}},
        {"a new table after an empty line added", p(INTRO) + p(CLOSE),
         "<w:p>" + testing::mark_inserted() + r(INTRO) + "</w:p><w:p/>" + new_table + p(CLOSE),
         {intro, U"", U"Rent", close}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const TransferRun run(test.main, test.rider);
        expect_placed(run, test.texts);
        EXPECT_EQ(run.count(Status::review), 0);
        const TransferRun::SecondRun again = run.again();
        EXPECT_EQ(again.review, 0);
        EXPECT_EQ(again.comments, 0);
    }
}

TEST(Transfer, TypesTextIntoTheMatchingEmptyCell) {
    auto table = [](const std::string& second_cell) {
        return "<w:tbl><w:tr><w:tc>" + p("Rent") + "</w:tc><w:tc>" + second_cell + "</w:tc></w:tr></w:tbl>";
    };
    const std::string empty_cell = "<w:p><w:pPr><w:rPr><w:sz w:val=\"18\"/></w:rPr></w:pPr></w:p>";
    const TransferRun run(p(INTRO) + table(empty_cell) + p(CLOSE),
                  p(INTRO) + table("<w:p>" + ins("GBP 1,000") + "</w:p>") + p(CLOSE));
    const std::vector<const Change*> records = run.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->kind, Kind::ins);
    EXPECT_EQ(records[0]->status, Status::applied);
    EXPECT_EQ(run.texts()[2], U"GBP 1,000");
    // Formatted like the cell's own paragraph mark.
    EXPECT_THAT(run.output.find("word/document.xml")->root().descendants(w("ins")).front().serialise(),
                ::testing::HasSubstr(R"(<w:sz w:val="18"/>)"));
}

TEST(Transfer, ListsAParagraphFormatWithoutCounterpartForReview) {
    const std::string rider = p(INTRO) +
                              "<w:p><w:pPr><w:jc w:val=\"center\"/><w:pPrChange w:id=\"3\" w:author=\"Ann\"><w:pPr/>"
                              "</w:pPrChange></w:pPr>" + r("A clause the main document never had at all.") + "</w:p>";
    const TransferRun run(p(INTRO) + p(CLOSE), rider);
    const std::vector<const Change*> records = run.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->kind, Kind::pformat);
    EXPECT_EQ(records[0]->status, Status::review);
    EXPECT_EQ(records[0]->reason, NO_MATCH_REASON);
}

TEST(Transfer, KeepsInsertionsOutOfFields) {
    auto field = [](const std::string& inside) {
        return r("See clause ") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">"
               " REF _Ref1 \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + inside +
               "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + r(" for the rent review.");
    };
    const TransferRun run("<w:p>" + field(r("4.2")) + "</w:p>" + p(CLOSE),
                  "<w:p>" + field(r("4") + ins("(a)") + r(".2")) + "</w:p>" + p(CLOSE));
    // An insertion inside a field the rider already had is refused as soon as the rider is read.
    ASSERT_EQ(run.records().size(), 1u);
    EXPECT_EQ(run.records()[0]->kind, Kind::note);
    EXPECT_EQ(run.records()[0]->status, Status::review);
    EXPECT_THAT(run.records()[0]->reason, ::testing::StartsWith("Typing over part of a cross-reference or other field breaks it"));
    EXPECT_EQ(run.texts().front(), U"See clause 4.2 for the rent review.");
}

}  // namespace
}  // namespace engine
