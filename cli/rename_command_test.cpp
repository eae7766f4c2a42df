// The rename subcommand through the command line's entry.
#include "cli/rename_command.h"

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/run_test_support.h"
#include "engine/package/test_docx.h"

namespace cli {
namespace {

using engine::testing::TempDir;
using engine::testing::TestPackage;

using testing::Outcome;
using testing::run;

// Runs `rename` through the command line's entry and checks the exit status with the text on `out`
// or `err`. Tests that need a document write a small Word package into a temporary folder, so its
// authors are just the w:author values in the markup. Messages worded by this program are compared
// whole, while help and usage errors, which CLI11 helps to word, are matched in part.
TEST(RenameCommand, WritesTheCopyBesideTheInputAndPrintsThreeLines) {
    TempDir folder;
    TestPackage::word(R"(<w:p><w:ins w:id="1" w:author="Ann"><w:r><w:t>x</w:t></w:r></w:ins></w:p>)")
        .write(folder / "DOC.docx");
    const std::string document = (folder / "DOC.docx").string();
    const Outcome outcome = run({"rename", document, "Ann", "Ann Example"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "Renamed 1 tracked change(s) and 0 comment(s) from \"Ann\" to \"Ann Example\".\n"
                           "Check: PASSED (only the author names changed; all text and tracked changes are as before)\n"
                           "Saved as: " + (folder / "DOC - renamed.docx").string() + "\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "DOC - renamed.docx"));
}

TEST(RenameCommand, NamesTheAuthorsFoundWhenTheOldNameIsNotThere) {
    TempDir folder;
    // Ben comes first in the document but Ann first in the message, which shows that the names are
    // sorted. Insertions and deletions both supply authors, even when they hold no text.
    TestPackage::word(R"(<w:p><w:ins w:id="1" w:author="Ben"/><w:del w:id="2" w:author="Ann"/></w:p>)").write(folder / "a.docx");
    TestPackage::word("<w:p/>").write(folder / "b.docx");
    // "ann" differs from the author "Ann" only in case, and that is enough to be refused.
    const Outcome some = run({"rename", (folder / "a.docx").string(), "ann", "Ann"});
    EXPECT_EQ(some.status, 1);
    EXPECT_EQ(some.err, "\"ann\" isn't an author in this document. Authors found: Ann, Ben\n");
    EXPECT_EQ(run({"rename", (folder / "b.docx").string(), "Ann", "B"}).err,
              "\"Ann\" isn't an author in this document. Authors found: (none)\n");
}

TEST(RenameCommand, RefusesTheInputAsOutputAndReportsUsageErrors) {
    TempDir folder;
    TestPackage::word(R"(<w:p><w:ins w:id="1" w:author="Ann"/></w:p>)").write(folder / "a.docx");
    const std::string document = (folder / "a.docx").string();
    // These arguments parse correctly, so the refusal comes from the renaming step, with status 1
    // where a usage error has 2.
    const Outcome same = run({"rename", document, "Ann", "B", "-o", document});
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, "The corrected copy can't overwrite the original. Choose a different name.\n");
    // NEW_NAME is left out, and as a required argument it fails in the parser.
    const Outcome usage = run({"rename", document, "Ann"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_THAT(usage.err, ::testing::StartsWith("usage: corvalen rename"));
    // Help is answered although all the required arguments are absent.
    const Outcome help = run({"rename", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, ::testing::HasSubstr("Correct the author name on tracked changes and comments."));
    EXPECT_THAT(help.out, ::testing::HasSubstr("the name to replace (as shown in Word)"));
    EXPECT_THAT(help.out, ::testing::HasSubstr("new initials for comments"));
    EXPECT_THAT(help.out, ::testing::HasSubstr("where to save the corrected copy"));
}

// The help listed DOCUMENT and NEW_NAME with no words at all.
TEST(RenameCommand, DescribesEveryPositionalArgument) {
    const Outcome help = run({"rename", "--help"});
    // Stops the test at once on failure, since the rows below would only search a help text that
    // isn't there.
    ASSERT_EQ(help.status, 0);
    const struct {
        const char* argument;
        const char* words;
    } cases[] = {
        {"document DOCUMENT REQUIRED", "the Word document to correct (it stays as it is; a corrected copy is saved)"},
        {"old_name OLD_NAME REQUIRED", "the name to replace (as shown in Word)"},
        {"new_name NEW_NAME REQUIRED", "the correct name to put in its place"},
    };
    for (const auto& [argument, words] : cases) {
        SCOPED_TRACE(argument);
        // Matches a whole help line, so the words must stand beside their argument with nothing
        // after them. Each argument text here is 26 characters long; with the indent of two it
        // fills 28 of CLI11's default 30 columns, which leaves the two spaces expected before the
        // words. A longer name or another column width would change that gap.
        EXPECT_THAT(help.out, ::testing::HasSubstr(std::string("\n  ") + argument + "  " + words + "\n"));
    }
}

}  // namespace
}  // namespace cli
