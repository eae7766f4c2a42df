// Rows added and deleted, and tables inserted whole, through whole runs on small documents.
#include "engine/transfer/transfer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/tables.h"
#include "engine/package/text.h"
#include "engine/transfer/transfer_test_fixture.h"

namespace engine {
namespace {

using ::testing::StartsWith;
using testing::del;
using testing::ins;
using testing::mark_deleted;
using testing::mark_inserted;
using testing::p;
using testing::TransferRun;

// INTRO and CLOSE stand around the tables in most of the documents below and are the same text on
// both sides. That matters for placement: a new table is placed by walking back from it to the
// nearest block with a counterpart in the main document, so a paragraph both documents share gives
// it an anchor.
constexpr const char* INTRO = "The Tenant shall pay the rent on the first day of each month.";
constexpr const char* CLOSE = "This lease is governed by the law of England and Wales.";
// A row counts as inserted only when its trPr holds an ins. The author matters as well as the
// mark: a table counts as already there only if its first row was inserted by the same author.
constexpr const char* ROW_INSERTED = R"(<w:trPr><w:ins w:id="80" w:author="Ann" w:date="2026-11-03T10:15:00Z"/></w:trPr>)";
constexpr const char* ROW_DELETED = R"(<w:trPr><w:del w:id="81" w:author="Ann" w:date="2026-11-03T10:15:00Z"/></w:trPr>)";

// One cell per text, each with a single paragraph. Row text joins the cells with a bar, so "Rent"
// and "GBP 1,000 a month" read as "Rent | GBP 1,000 a month".
std::string cells(std::initializer_list<const char*> texts) {
    std::string out;
    for (const char* text : texts) out += "<w:tc>" + p(text) + "</w:tc>";
    return out;
}
std::string row(std::initializer_list<const char*> texts) { return "<w:tr>" + cells(texts) + "</w:tr>"; }
// A row as Word records one typed in with tracking on: the row, its text and its marks inserted.
std::string new_row(std::initializer_list<const char*> texts) {
    std::string out = "<w:tr>" + std::string(ROW_INSERTED);
    for (const char* text : texts) out += "<w:tc><w:p>" + mark_inserted() + ins(text) + "</w:p></w:tc>";
    return out + "</w:tr>";
}
// The struck text stays in the row. With the changes accepted, a two-cell row reads as " | ", two
// empty cells and the separator; with them rejected it reads as the original, which is how it
// finds its counterpart.
std::string deleted_row(std::initializer_list<const char*> texts) {
    std::string out = "<w:tr>" + std::string(ROW_DELETED);
    for (const char* text : texts) out += "<w:tc><w:p>" + mark_deleted() + del(text) + "</w:p></w:tc>";
    return out + "</w:tr>";
}
// The grid declares two columns, so the rows passed in should have two cells each.
std::string table(const std::string& rows) {
    return R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="4000"/>)"
           R"(<w:gridCol w:w="4000"/></w:tblGrid>)" +
           rows + "</w:tbl>";
}

const std::string RENT = row({"Rent", "GBP 1,000 a month"});
const std::string DEPOSIT = row({"Deposit", "Two months of rent"});

// Main and rider differ only in the rows of one table. In the case with new rows at the top, Term
// has no row above it, so the search goes down past Break, counts one new row between, and puts
// Term before Rent. Break then finds Term above it among the rows already placed and goes in after
// that copy, which keeps the order.
TEST(TransferRows, AddsAndStrikesOutRowsWhereTheRiderHasThem) {
    const struct {
        const char* what;
        std::string main_rows;
        std::string rider_rows;
        std::vector<std::u32string> rows;  // the result's rows, every change accepted
        Kind kind;
        // One status and one reason per record of `kind`, in the order the run reports them.
        std::vector<Status> statuses;
        std::vector<std::string> reasons;
    } cases[] = {
        {"two new rows below a row keep their order", RENT + DEPOSIT,
         RENT + new_row({"Service charge", "Quarterly"}) + new_row({"Insurance", "Yearly"}) + DEPOSIT,
         {U"Rent | GBP 1,000 a month", U"Service charge | Quarterly", U"Insurance | Yearly",
          U"Deposit | Two months of rent"},
         Kind::new_row, {Status::applied, Status::applied}, {"", ""}},
        {"new rows at the top go before the first row that follows", RENT + DEPOSIT,
         new_row({"Term", "Five years"}) + new_row({"Break", "Year three"}) + RENT + DEPOSIT,
         {U"Term | Five years", U"Break | Year three", U"Rent | GBP 1,000 a month", U"Deposit | Two months of rent"},
         Kind::new_row, {Status::applied, Status::applied}, {"", ""}},
        {"a new row the main table already has", RENT + new_row({"Service charge", "Quarterly"}) + DEPOSIT,
         RENT + new_row({"Service charge", "Quarterly"}) + DEPOSIT,
         {U"Rent | GBP 1,000 a month", U"Service charge | Quarterly", U"Deposit | Two months of rent"}, Kind::new_row,
         {Status::already}, {ROW_THERE_REASON}},
        {"a deleted row", RENT + DEPOSIT, deleted_row({"Rent", "GBP 1,000 a month"}) + DEPOSIT,
         {U" | ", U"Deposit | Two months of rent"}, Kind::del_row, {Status::applied}, {""}},
        {"a deleted row the main table lacks", DEPOSIT, deleted_row({"Parking", "One space"}) + DEPOSIT,
         {U"Deposit | Two months of rent"}, Kind::del_row, {Status::review}, {NO_ROW_MATCH_REASON}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const TransferRun run(p(INTRO) + table(test.main_rows) + p(CLOSE),
                              p(INTRO) + table(test.rider_rows) + p(CLOSE));
        EXPECT_EQ(run.rows(), test.rows);
        // The main document is compared with its own changes rejected too, because one case starts
        // from a table that already holds a tracked row. A transfer may add tracked changes but
        // must leave the text beneath them alone.
        EXPECT_EQ(run.rejected(), run.main_rejected());
        EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));
        const TransferRun::SecondRun rerun = run.again();
        // A repeat must not double anything. For Term and Break at the top, the check starts at
        // the row above Rent, steps up once for the one new row between, and finds Term already
        // there. A struck row is recognised by the same author's deletion mark. Only what went to
        // review comes up again.
        EXPECT_EQ(rerun.applied, 0);
        EXPECT_EQ(rerun.review, run.count(Status::review));
        const std::vector<const Change*> results = run.records(test.kind);
        // Stops the test here on a mismatch, since the loop below indexes all three lists by the
        // same number.
        ASSERT_EQ(results.size(), test.statuses.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i]->status, test.statuses[i]);
            EXPECT_EQ(results[i]->reason, test.reasons[i]);
            EXPECT_EQ(results[i]->where, "Table");
            EXPECT_EQ(results[i]->author, "Ann");
        }
    }
}

// A document that repeats a paragraph and a table: the rider's changes belong to the copies whose
// neighbours are the rider's on both sides, not to the first copy, which shares only the paragraph
// before it.
TEST(TransferRows, ChangesTheCopyOfARepeatedParagraphAndTableThatItsNeighboursPointTo) {
    const std::string repeated = "Video provides a powerful way to help you prove your point.";
    const std::string save = "Save time with new buttons that show up where you need them.";
    // Both documents have the same layout, and only the second copy of the paragraph and of the
    // table can vary. The Rent row then has two equal candidates in the main document, and the
    // paragraph before the rider's table has to settle which table is meant.
    auto body = [&](const std::string& second_copy, const std::string& second_rows) {
        return p(save) + p(repeated) + p(INTRO) + table(RENT + DEPOSIT) + p(save) + second_copy +
               table(second_rows) + p(CLOSE);
    };
    const std::string edited = "<w:p>" + testing::r("Video provides a powerful way") + del(" to help you", 5) +
                               testing::r(" prove your point.") + "</w:p>";
    const TransferRun run(body(p(repeated), RENT + DEPOSIT), body(edited, deleted_row({"Rent", "GBP 1,000 a month"}) + DEPOSIT));
    const std::vector<std::u32string> texts = run.texts();
    // Cell paragraphs count in this list. Save, the repeated paragraph and INTRO are 0 to 2, the
    // first table's four cells 3 to 6, and the second save 7, so the second copy is at 8.
    EXPECT_EQ(texts[1], to_utf32(repeated));
    EXPECT_EQ(texts[8], U"Video provides a powerful way prove your point.");
    EXPECT_EQ(run.rows(), (std::vector<std::u32string>{U"Rent | GBP 1,000 a month", U"Deposit | Two months of rent",
                                                       U" | ", U"Deposit | Two months of rent"}));
    EXPECT_EQ(run.rejected(), run.main_rejected());
    EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));
    // One is the deletion inside the paragraph, the other the struck row.
    EXPECT_EQ(run.count(Status::applied), 2);
    EXPECT_EQ(run.again().applied, 0);
}

TEST(TransferRows, StrikesOutEveryPartOfADeletedRow) {
    const TransferRun run(p(INTRO) + table(RENT + DEPOSIT) + p(CLOSE),
                          p(INTRO) + table(deleted_row({"Rent", "GBP 1,000 a month"}) + DEPOSIT) + p(CLOSE));
    const Element struck = run.body().child(w("tbl")).child(w("tr"));
    EXPECT_TRUE(struck.child(w("trPr")).child(w("del")));
    // Striking out the row mark alone is not enough: each paragraph's own mark and its text must
    // be struck as well.
    for (Element paragraph : struck.descendants(w("p"))) {
        EXPECT_TRUE(paragraph.child(w("pPr")).child(w("rPr")).child(w("del")));
        EXPECT_FALSE(paragraph.child(w("r")));  // every run with text stands inside a deletion
    }
    // The record keeps the row's original text from the rider, not the " | " it reads as once
    // struck.
    EXPECT_EQ(run.records(Kind::del_row).front()->text, U"Rent | GBP 1,000 a month");
    EXPECT_EQ(run.schema_failures(), "");
}

TEST(TransferRows, AddsARowToAHeaderTableInTheHeadersOwnMarkup) {
    // The main document's header names the main namespace "x": a row made in the body's part would
    // speak of "w" there.
    auto header = [](const char* prefix, const std::string& rows) {
        std::string markup = table(rows);
        // The search resumes one character further on, so replacing "w:" with itself for the
        // rider's header does not loop forever. The replacement is purely textual, so the row
        // texts must not contain "w:" themselves.
        for (std::size_t at = markup.find("w:"); at != std::string::npos; at = markup.find("w:", at + 1))
            markup.replace(at, 2, std::string(prefix) + ":");
        return std::string("<") + prefix + ":hdr xmlns:" + prefix +
               R"(="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)" + markup + "</" + prefix + ":hdr>";
    };
    // The bodies are identical, so the one new row can only come from the header.
    const TransferRun run(p(INTRO), p(INTRO), header("x", RENT + DEPOSIT),
                          header("w", RENT + new_row({"Service charge", "Quarterly"}) + DEPOSIT));
    const std::vector<const Change*> rows = run.records(Kind::new_row);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->status, Status::applied);
    EXPECT_EQ(rows[0]->where, "Header table");
    const Element part = run.output.find("word/header1.xml")->root();
    std::vector<std::u32string> texts;
    // Rows are looked up by namespace, not by prefix, so this finds them although the part writes
    // them with "x".
    for (Element row : part.descendants(w("tr"))) texts.push_back(main_row_text(row));
    EXPECT_EQ(texts, (std::vector<std::u32string>{U"Rent | GBP 1,000 a month", U"Service charge | Quarterly",
                                                  U"Deposit | Two months of rent"}));
    const std::string written = run.output.find("word/header1.xml")->serialise();
    EXPECT_THAT(written, ::testing::HasSubstr("<x:trPr><x:ins x:id="));
    // A single leftover "w:" would mean that part of the copied row kept the rider's prefix, which
    // this header does not declare.
    EXPECT_THAT(written, ::testing::Not(::testing::HasSubstr("w:")));
    EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));
}

// A table the rider inserted whole.
std::string new_table(const char* first = "Service charge") {
    // Only the first cell varies. The check for a table that is already there compares first rows,
    // so a different first cell tells two new tables apart.
    return table(new_row({first, "Quarterly"}) + new_row({"Insurance", "Yearly"}));
}

// For two new tables in a row, the second finds the first as its nearest block. The first table's
// rows were recorded as placed when it went in, so its last row leads to the copy, and the second
// table goes after that.
TEST(TransferTables, InsertsANewTableRightAfterWhatPrecedesIt) {
    const std::string blank = "<w:p/>";
    const std::string typed_after = "<w:p>" + mark_inserted() + ins("The tenant pays both.") + "</w:p>";
    // One entry per cell, row by row, since the result's paragraphs are listed flat with no trace
    // of the table around them.
    const std::vector<std::u32string> table_texts = {U"Service charge", U"Quarterly", U"Insurance", U"Yearly"};
    auto texts = [&](std::vector<std::vector<std::u32string>> parts) {
        std::vector<std::u32string> out;
        for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    const std::u32string intro = to_utf32(INTRO);
    const std::u32string close = to_utf32(CLOSE);
    const struct {
        const char* what;
        std::string main;
        std::string rider;
        std::vector<std::u32string> texts;  // the result's paragraphs, every change accepted
        std::size_t new_tables;
    } cases[] = {
        // Blank lines between the paragraph and the table stay before it, as in the rider.
        {"after a paragraph and blank lines", p(INTRO) + blank + blank + p(CLOSE),
         p(INTRO) + blank + blank + new_table() + p(CLOSE), texts({{intro, U"", U""}, table_texts, {close}}), 1},
        {"a paragraph typed after a new table follows it", p(INTRO) + p(CLOSE),
         p(INTRO) + p(CLOSE) + new_table() + typed_after,
         texts({{intro, close}, table_texts, {U"The tenant pays both."}}), 1},
        {"a new table after a new table", p(INTRO) + p(CLOSE), p(INTRO) + new_table() + new_table("Parking") + p(CLOSE),
         texts({{intro}, table_texts, {U"Parking", U"Quarterly", U"Insurance", U"Yearly"}, {close}}), 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const TransferRun run(test.main, test.rider);
        EXPECT_EQ(run.texts(), test.texts);
        EXPECT_EQ(run.rejected(), run.main_rejected());
        EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));
        const std::vector<const Change*> tables = run.records(Kind::new_table);
        ASSERT_EQ(tables.size(), test.new_tables);
        // A new table is reported by the text of its first row only.
        EXPECT_EQ(tables[0]->text, U"Service charge | Quarterly");
        EXPECT_EQ(tables[0]->where, "Table");
        // Covers records of other kinds too, such as the paragraph typed after the table.
        for (const Change* record : run.records()) EXPECT_EQ(record->status, Status::applied) << record->reason;
        const TransferRun::SecondRun rerun = run.again();
        EXPECT_EQ(rerun.applied, 0);
        EXPECT_EQ(rerun.review, run.count(Status::review));
        EXPECT_EQ(run.schema_failures(), "");
    }
}

TEST(TransferTables, ReportsATableItCannotCarryAndChangesNothing) {
    // The picture refers to rId99, which the rider does not have. That is checked before a place
    // is looked for, so the table is refused although INTRO would have given it one.
    const std::string picture = R"(<w:tbl><w:tr>)" + std::string(ROW_INSERTED) + "<w:tc><w:p>" + mark_inserted() +
                                R"(<w:ins w:id="5" w:author="Ann"><w:r><w:drawing><a:blip )"
                                R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" r:embed="rId99"/>)"
                                R"(</w:drawing></w:r></w:ins></w:p></w:tc></w:tr></w:tbl>)";
    const struct {
        const char* what;
        std::string rider;
        std::string reason;
    } cases[] = {
        {"nothing before it", new_table() + p(INTRO) + p(CLOSE), NO_TABLE_PLACE_REASON},
        {"a picture the rider lacks", p(INTRO) + picture + p(CLOSE),
         "Contains a picture or object that couldn't be found in the rider."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const TransferRun run(p(INTRO) + p(CLOSE), test.rider);
        const std::vector<const Change*> tables = run.records(Kind::new_table);
        // A refused table still leaves exactly one record, so the reader learns of it.
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0]->status, Status::review);
        EXPECT_EQ(tables[0]->reason, test.reason);
        // Both refusals come before the table is copied, so no part of it may show up in the
        // result.
        EXPECT_EQ(run.texts(), (std::vector<std::u32string>{to_utf32(INTRO), to_utf32(CLOSE)}));
    }
}

}  // namespace
}  // namespace engine
