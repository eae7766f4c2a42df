// The report, line for line, and the list-health and style sentences.
#include "engine/results/report.h"

#include <clocale>
#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/test_docx.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

// Compares reports and sentences with expected text, so that a changed space or a moved block
// fails a test. record makes a change with a group number of its own, which keeps it a separate
// item unless a test gives two changes the same group; group_results then sorts the changes into
// the sections that build_report reads. Time, paths and seconds are passed in as fixed values, so
// the output is the same from run to run. Expected texts call describe_untracked themselves, so
// they test where its sentence stands and not how it is worded.
Change record(Kind kind, std::u32string text, Status status, std::string where = "Main text",
              std::string author = "Ann") {
    static int group = 0;
    Change made(kind, std::move(author), std::nullopt);
    made.text = std::move(text);
    made.status = status;
    made.where = std::move(where);
    made.group = ++group;
    return made;
}

// One-digit day, hour and minute, to show that the clock is padded to 09:07 and the day isn't.
const std::chrono::local_seconds WHEN = std::chrono::local_days{2026y / std::chrono::March / 5} + 9h + 7min;
const ReportPaths PATHS = {"C:/Deals/Lease rider.docx", "C:/Deals/Lease v2.docx", "C:/Deals/Lease v3.docx"};

TEST(BuildReport, WritesEveryBlockInItsOrder) {
    std::vector<Change> results;
    results.push_back(record(Kind::del, U"monthly", Status::review));
    results.push_back(record(Kind::ins, U"weekly", Status::review));
    results.back().group = results.front().group;  // one replacement
    // The context sits on the first record of the replacement and the reason on the second; the
    // report must find both.
    results[0].context = "The rent is payable monthly.";
    results[1].reason = "Couldn't find the words to replace in the main document.";

    results.push_back(record(Kind::ins, U"promptly", Status::applied));
    results.back().context = "The tenant pays.";
    results.back().reason = "Not shown for applied changes.";
    results.back().note = "formatting adjusted to match the text around it";
    results.push_back(record(Kind::new_row, U"Rent | 100", Status::applied, "Table", "Bob"));
    // Repeats the row's text. The report leaves it out, because the description already quotes the
    // row.
    results.back().context = "Rent | 100";
    results.push_back(record(Kind::skipped, U"[NTD: check]", Status::skipped));
    results.back().reason = "Matches your list of drafting notes to leave out.";
    results.push_back(record(Kind::note, U"deleted a footnote", Status::not_transferred, "Footnote"));
    results.back().reason = "Deleting a footnote isn't supported yet.";
    // Pushed last but printed third, because the report follows its own order of sections and not
    // the order of the records.
    results.push_back(record(Kind::del, U"old", Status::already));
    results.back().reason = "This change is already in the main document.";

    Health health;
    // Templates, unused templates, lists, unused lists, in the order the LISTS line below reads
    // them out.
    health.before = ListStats{3, 1, 4, 2};
    health.styles_added = {"Heading 5"};
    // The false says the rider isn't a different document, which is what lets the two examples
    // into the report.
    health.untracked =
        UntrackedSummary{2, 3, 10, false, {}, {{"The rent is monthly", "The rent is weekly"}, {"Signed", "(nothing)"}}};

    const std::string report = build_report(group_results(results), PATHS, {"Ann", "Bob"}, {"Carol"},
                                            "PASSED (all good)", 2, 12.34, health, WHEN);
    // The two review records form one item, hence "1 need review" and a single entry [1].
    // Numbering starts again at 1 in each section. The reason set on the applied insertion must be
    // missing here, while its note is shown.
    EXPECT_EQ(report,
              "PLENWICK REPORT\n"
              "===============\n"
              "\n"
              "Run on 5 March 2026 at 09:07, with Corvalen version 0.9.22\n"
              "\n"
              "Rider:   C:/Deals/Lease rider.docx\n"
              "Main:    C:/Deals/Lease v2.docx\n"
              "Output:  C:/Deals/Lease v3.docx\n"
              "\n"
              "Authors included: Ann, Bob\n"
              "Authors left out:  Carol\n"
              "\n"
              "SUMMARY: 2 applied, 1 need review, 1 not transferred (not supported yet), 1 drafting notes left out, "
              "1 already in the main document\n"
              "SELF-CHECK: PASSED (all good)\n"
              "COMMENTS: 2 added to the output document at the items below, from \"Corvalen\". Use Review > Next "
              "comment to work through them.\n"
              "LISTS: The main document has 3 list templates (1 unused) and 4 lists (2 unused). Styles copied in "
              "from the rider, because the main document hadn't got them: Heading 5.\n"
              "Time taken: 12.3 seconds\n"
              "\n"
              "PLEASE CHECK: DIFFERENCES THAT AREN'T TRACKED CHANGES\n"
              "-----------------------------------------------------\n" +
                  describe_untracked(health.untracked) +
                  "\n"
                  "First differences (main document  ->  rider):\n"
                  "  - \"The rent is monthly\"\n"
                  "    -> \"The rent is weekly\"\n"
                  "  - \"Signed\"\n"
                  "    -> \"(nothing)\"\n"
                  "\n"
                  "NEEDS REVIEW  (not applied, please handle these by hand)\n"
                  "--------------------------------------------------------\n"
                  "[1] Main text: Ann replaced \"monthly\" with \"weekly\"\n"
                  "    In the paragraph: \"The rent is payable monthly.\"\n"
                  "    Why: Couldn't find the words to replace in the main document.\n"
                  "\n"
                  "APPLIED  (now tracked changes in the output document)\n"
                  "-----------------------------------------------------\n"
                  "[1] Main text: Ann inserted \"promptly\"\n"
                  "    In the paragraph: \"The tenant pays.\"\n"
                  "    Note: formatting adjusted to match the text around it\n"
                  "[2] Table: Bob added a table row: \"Rent | 100\"\n"
                  "\n"
                  "ALREADY IN THE MAIN DOCUMENT  (not added again)\n"
                  "-----------------------------------------------\n"
                  "[1] Main text: Ann deleted \"old\"\n"
                  "    Why: This change is already in the main document.\n"
                  "\n"
                  "DRAFTING NOTES LEFT OUT  (matched your ignore list)\n"
                  "---------------------------------------------------\n"
                  "[1] Main text: Ann \"[NTD: check]\" (drafting note, left out)\n"
                  "    Why: Matches your list of drafting notes to leave out.\n"
                  "\n"
                  "NOT TRANSFERRED  (not supported in this version)\n"
                  "------------------------------------------------\n"
                  "[1] Footnote: Ann deleted a footnote\n"
                  "    Why: Deleting a footnote isn't supported yet.\n");
}

// The desktop takes its locale from the environment: under a German one the report must still say
// "0.5 seconds", not "0,5 seconds". The locale is compiled for the test, as the machine may have none.
TEST(BuildReport, WritesNumbersAlikeInEveryLocale) {
#ifdef _WIN32
    GTEST_SKIP() << "the locale is compiled with glibc's localedef";
#else
    const engine::testing::TempDir locales;
    // With -c localedef writes the locale even if it has warnings to give. The quotes keep the
    // path in one piece in the shell.
    const std::string compile = "localedef -c -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "'";
    ASSERT_EQ(std::system(compile.c_str()), 0);
    // LOCPATH tells glibc where to look for locales, so it has to be set before setlocale is
    // called.
    ASSERT_EQ(setenv("LOCPATH", locales.path().c_str(), 1), 0);
    // Null means the locale couldn't be loaded. The test must stop there, as the report would then
    // be written under the old locale and pass without showing anything.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    const std::string report =
        build_report(group_results(std::span<const Change>()), PATHS, {}, {}, "PASSED", 0, 0.46, std::nullopt, WHEN);
    // The locale and the environment belong to the whole process, so both are put back before the
    // result is tested, and later tests don't run under the German locale.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    EXPECT_THAT(report, ::testing::HasSubstr("Time taken: 0.5 seconds\n"));
#endif
}

TEST(BuildReport, HasOnlyTheHeadingBlockForNoResults) {
    const std::string report =
        build_report(group_results(std::span<const Change>()), PATHS, {}, {}, "PASSED", 0, 0.46, std::nullopt, WHEN);
    // With nothing to report, the counts of applied, review and not transferred stay at 0, while
    // the lines or phrases on authors left out, comments, drafting notes and changes already
    // present are missing. The absent health record reads as a document without lists.
    EXPECT_EQ(report,
              "PLENWICK REPORT\n"
              "===============\n"
              "\n"
              "Run on 5 March 2026 at 09:07, with Corvalen version 0.9.22\n"
              "\n"
              "Rider:   C:/Deals/Lease rider.docx\n"
              "Main:    C:/Deals/Lease v2.docx\n"
              "Output:  C:/Deals/Lease v3.docx\n"
              "\n"
              "Authors included: (none)\n"
              "\n"
              "SUMMARY: 0 applied, 0 need review, 0 not transferred (not supported yet)\n"
              "SELF-CHECK: PASSED\n"
              "LISTS: The main document has no numbered lists.\n"
              "Time taken: 0.5 seconds\n");
}

TEST(BuildReport, GivesNoExamplesWhenTheRiderIsAnotherDocument) {
    Health health;
    // The true marks the rider as another document. An example is supplied all the same, so the
    // test fails if it is printed.
    health.untracked = UntrackedSummary{5, 40, 42, true, {}, {{"The rent", "Chapter one"}}};
    const std::string report =
        build_report(group_results(std::span<const Change>()), PATHS, {"Ann"}, {}, "PASSED", 0, 1, health, WHEN);
    // The 53 dashes match the 53 characters of the title above them. The tail ends with the
    // summary sentence and one line feed, which leaves no room for examples.
    const std::string tail = "Time taken: 1.0 seconds\n\nPLEASE CHECK: DIFFERENCES THAT AREN'T TRACKED CHANGES\n" +
                             std::string(53, '-') + "\n" + describe_untracked(health.untracked) + "\n";
    // Stops a short report from making the subtraction below wrap round, which would make substr
    // throw.
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
}

TEST(DescribeHealth, GivesCountsAndTheCleanUpDoneOrAdvised) {
    // The cases with 50 and 51 unused templates fix where the advice begins. The last case has the
    // same 51 but a clean-up that removed nothing: the removal sentence appears with zeros and the
    // advice doesn't. "one of each" tests the singular and "thousands" the comma.
    const struct {
        const char* label;
        std::optional<ListStats> before;
        std::optional<RemovalCounts> removed;
        const char* expected;
    } cases[] = {
        {"no numbering part", std::nullopt, std::nullopt, "The main document has no numbered lists."},
        {"one of each", ListStats{1, 0, 1, 1}, std::nullopt,
         "The main document has 1 list template (0 unused) and 1 list (1 unused)."},
        {"thousands", ListStats{1234, 50, 2000, 1000}, std::nullopt,
         "The main document has 1,234 list templates (50 unused) and 2,000 lists (1,000 unused)."},
        {"many unused", ListStats{60, 51, 9, 0}, std::nullopt,
         "The main document has 60 list templates (51 unused) and 9 lists (0 unused). That's a lot of unused list "
         "templates; consider the clean-up option."},
        {"cleaned up", ListStats{60, 51, 9, 0}, RemovalCounts{0, 0},
         "The main document has 60 list templates (51 unused) and 9 lists (0 unused). Removed 0 unused list "
         "templates and 0 unused lists from the result."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        Health health;
        health.before = test.before;
        health.removed = test.removed;
        EXPECT_EQ(describe_health(health), test.expected);
    }
}

TEST(DescribeStyles, NamesWhatHappenedToStyles) {
    // These texts start with a space because the sentences are made to be appended to the list
    // sentence.
    const std::string renumbered =
        " Numbering taken from the rider for: Clause. In the main document these styles' own numbering wasn't in use "
        "(each paragraph was numbered by hand), so this only affects the paragraphs the reviewer changed.";
    const std::string added =
        " Styles copied in from the rider, because the main document hadn't got them: Heading 5, Schedule.";
    const std::string updated =
        " Styles updated to the rider's definitions (you chose this option): Heading 1. Every paragraph in these "
        "styles "
        "now looks as it does in the rider. Word doesn't track changes to styles, so rejecting the changes won't undo "
        "this; your original main document is unchanged.";
    const struct {
        const char* label;
        std::vector<std::string> added, updated, renumbered, notes;
        // True in the first case without effect, as no style changed. In "added with its
        // numbering" it brings the extra sentence; in the last case it brings none, because a
        // style was updated as well. That case also has Heading 1 both renumbered and updated, and
        // the text names it under updated alone.
        bool lists_copied;
        std::string expected;
    } cases[] = {
        {"nothing", {}, {}, {}, {}, true, ""},
        {"only notes", {}, {}, {}, {"kept the main document's Normal"}, false, ""},
        {"added with its numbering",
         {"Heading 5", "Schedule"},
         {},
         {},
         {},
         true,
         added + " Their numbering came too, as a list of its own."},
        {"renumbered and updated",
         {"Heading 5", "Schedule"},
         {"Heading 1"},
         {"Heading 1", "Clause"},
         {"Schedule took the rider's font", "Heading 5 is based on Heading 4"},
         true,
         renumbered + added + updated +
             " Note: Schedule took the rider's font. Note: Heading 5 is based on Heading 4."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        Health health;
        health.styles_added = test.added;
        health.styles_updated = test.updated;
        health.styles_renumbered = test.renumbered;
        health.style_notes = test.notes;
        health.lists_copied = test.lists_copied;
        EXPECT_EQ(describe_styles(health), test.expected);
    }
    // The style sentences follow the list sentence.
    Health health;
    // No list counts are set, so the short list sentence comes first. lists_copied stays false, so
    // nothing is said about numbering.
    health.styles_added = {"Heading 5", "Schedule"};
    EXPECT_EQ(describe_health(health), "The main document has no numbered lists." + added);
}

}  // namespace
}  // namespace engine
