// The command line end to end: parsing, listing authors, stops and their exit statuses.
#include "cli/run_test_support.h"

#include <fstream>
#include <map>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/authors.h"
#include "engine/package/package.h"
#include "engine/package/test_docx.h"

namespace cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using engine::testing::TempDir;
using engine::testing::TestPackage;

using testing::Outcome;
using testing::run;

// The report written beside an output, as text.
std::string report_beside(const std::string& output) {
    // Only the last extension is cut and the folder stays in front, so "drafts/result.docx" gives
    // the stem "drafts/result" and the report "drafts/result - report.txt". A name with no
    // extension loses nothing.
    const std::string stem = output.substr(0, output.size() - std::filesystem::path(output).extension().string().size());
    std::ifstream report(stem + " - report.txt");
    // A report that was never written reads as an empty string, since the iterators of an unopened
    // stream meet at once; a test looking for some text in it then fails on its own expectation.
    return {std::istreambuf_iterator<char>(report), std::istreambuf_iterator<char>()};
}

// Every test starts from its own folder holding three small packages: a rider with one insertion
// by ann and two deletions by Ben, a document whose only trace of an author is a comment by Cleo,
// and one with neither changes nor comments. The tests pass these paths to run() and judge the
// exit status, the two streams and the files left in the folder.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        TestPackage::word(R"(<w:p><w:ins w:id="1" w:author="ann"><w:r><w:t>x</w:t></w:r></w:ins>)"
                          R"(<w:del w:id="2" w:author="Ben"><w:r><w:delText>y</w:delText></w:r></w:del>)"
                          R"(<w:del w:id="3" w:author="Ben"><w:r><w:delText>z</w:delText></w:r></w:del></w:p>)")
            .write(rider_);
        TestPackage::word("<w:p/>")
            .add("word/comments.xml", std::string("<w:comments ") + engine::testing::WORD_NAMESPACES +
                                          R"(><w:comment w:id="0" w:author="Cleo"/></w:comments>)")
            .write(commented_);
        TestPackage::word("<w:p/>").write(plain_);
    }
    // Members are initialised in the order they are declared, so the folder has to stay above the
    // paths built from it.
    TempDir folder_;
    std::string rider_ = (folder_ / "rider.docx").string();
    std::string commented_ = (folder_ / "commented.docx").string();
    std::string plain_ = (folder_ / "plain.docx").string();
};

TEST_F(CommandLine, ListsAuthorsInCodePointOrderWithoutTheMainDocument) {
    // The second document doesn't exist and the listing still ends with status 0: with
    // --list-authors no main document is needed.
    const Outcome outcome = run({"--list-authors", rider_, (folder_ / "absent.docx").string()});
    EXPECT_EQ(outcome.status, 0);
    // "B" (U+0042) sorts before "a" (U+0061), so Ben leads; an order that ignored case would put
    // ann first. The counts are revisions: two deletions for Ben, one insertion for ann.
    EXPECT_EQ(outcome.out, "Ben  (2)\nann  (1)\n");
    // Here the option follows the document, and a comment alone is enough to make its author
    // count.
    EXPECT_EQ(run({commented_, "--list-authors"}).out, "Cleo  (1)\n");
}

TEST_F(CommandLine, StopsWhenTheRiderHasNoAuthors) {
    // The first document named is the rider. In the second pair the main document has tracked
    // changes and the rider has none, so the same stop shows that the roles go by position.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{plain_, "--list-authors"}, std::vector<std::string>{plain_, rider_}}) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "The rider doesn't contain any tracked changes.\n");
    }
}

TEST_F(CommandLine, ReportsUsageErrorsWithStatusTwo) {
    // The cases are a rider with no main document, no arguments at all, and an option the program
    // doesn't know. Only the first pins the wording of the message.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{rider_}, "corvalen: error: please give the main document as well\n"},
        {{}, "corvalen: error: "},
        {{rider_, "--colour"}, "corvalen: error: "},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments.size());
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_THAT(outcome.err, StartsWith("usage: corvalen "));
        EXPECT_THAT(outcome.err, HasSubstr(message));
        EXPECT_EQ(outcome.out, "");
    }
}

TEST_F(CommandLine, PrintsHelpAndVersionOnStandardOutput) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // Each text has to stand unbroken in the help, so a change to the wording or to where the
    // lines wrap fails here.
    for (const char* text :
         {"Transfer tracked changes from a rider document into a main document.", "-o,--output OUTPUT",
          "where to save the result (default: alongside the main document)", "--authors AUTHORS",
          "comma-separated author names, e.g. \"Ann Example,Ben Sample\"", "just list the rider's authors and stop",
          "don't add review comments to the output document", "remove unused list templates from the output document",
          "--folder FOLDER", "save the result in this folder (default: beside the main document)", "--ignore IGNORE",
          "drafting notes to leave out, by how they start, e.g. \"[DP, [NTD\"",
          "use the rider's definitions of the styles the reviewer applied",
          "copy inserted text's formatting exactly as it is in the rider",
          "the Word document containing the tracked changes", "the Word document to receive them"})
        EXPECT_THAT(help.out, HasSubstr(text));
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "corvalen 0.9.22\n");
}

TEST_F(CommandLine, EndsOnUnusableRidersWithOneSentence) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before run() opens it. Its name looks right and only its content is wrong, which takes it
    // past the check for a missing file.
    std::ofstream(folder_ / "notes.docx") << "plain text";
    const struct {
        std::string rider;
        const char* message;
    } cases[] = {
        {(folder_ / "missing.docx").string(), "doesn't exist.\n"},
        {(folder_ / "notes.docx").string(), "notes.docx is not a Word document: it isn't a ZIP archive.\n"},
    };
    for (const auto& [rider, message] : cases) {
        SCOPED_TRACE(rider);
        const Outcome outcome = run({rider, "--list-authors"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_THAT(outcome.err, HasSubstr(message));
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);
    }
}

// With the authors named, the main document is read while the rider's authors are counted; what is
// wrong is still told in the order the steps come: the names first, then the main document.
TEST_F(CommandLine, TellsTheFirstProblemFirstWhenReadingAhead) {
    const std::filesystem::path examples = std::filesystem::path(CORVALEN_SOURCE_DIR) / "examples";
    std::ofstream(folder_ / "notes.docx") << "plain text";
    // In the first case both the name and the main document are wrong, and the message has to be
    // about the name. The other two name an author the rider has, so the trouble with the main
    // document comes through: a missing file, then one that isn't a ZIP archive.
    const struct {
        const char* authors;
        std::string main;
        const char* message;
    } cases[] = {
        {"Nobody", (folder_ / "missing.docx").string(), "Not found in the rider: Nobody."},
        {"Ann Example", (folder_ / "missing.docx").string(), "doesn't exist.\n"},
        {"Ann Example", (folder_ / "notes.docx").string(), "notes.docx is not a Word document: it isn't a ZIP archive.\n"},
    };
    for (const auto& [authors, main, message] : cases) {
        SCOPED_TRACE(std::string(authors) + " into " + main);
        const Outcome outcome =
            run({(examples / "rider.docx").string(), main, "--authors", authors, "-o", (folder_ / "out.docx").string()});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_THAT(outcome.err, HasSubstr(message));
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);
        EXPECT_FALSE(std::filesystem::exists(folder_ / "out.docx"));
    }
}

TEST_F(CommandLine, RunsTheTransferAndWritesTheReportBesideTheOutput) {
    const std::filesystem::path examples = std::filesystem::path(CORVALEN_SOURCE_DIR) / "examples";
    const std::string output = (folder_ / "result.docx").string();
    // Both -o and --folder are given: the result goes to the path in -o, and the other folder
    // isn't even created.
    const Outcome outcome = run({(examples / "rider.docx").string(), (examples / "main.docx").string(), "--authors",
                                 "Ann Example,Ben Sample", "-o", output, "--folder", (folder_ / "ignored").string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // MatchesRegex has to match the whole output, so the order of the five lines and the blank
    // line before them are fixed, while the time, the self-check's details and the folders are
    // left open.
    EXPECT_THAT(outcome.out, ::testing::MatchesRegex(
                                 "\nDone in .+ seconds\\. 10 applied, 0 need review, 0 not transferred\\.\n"
                                 "Self-check: PASSED \\(.*\\)\n"
                                 "Lists: The main document has 3 list templates .*\n"
                                 "Output: .*result\\.docx\n"
                                 "Report: .*result - report\\.txt\n"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "ignored"));
    // The report is worded after the run has let go of its trees, the formatting deltas' copies with
    // them; it still says what the formatting change did.
    EXPECT_THAT(report_beside(output), HasSubstr("Ben Sample formatted \"\u201cCommencement Date\u201d\" (bold)\n"));
}

TEST_F(CommandLine, RefusesAResultThatWouldOverwriteAnInput) {
    engine::testing::make_link(commented_, folder_ / "link.docx");
    const struct {
        // The four outputs are the rider itself, the main document under the link's name, the
        // rider's path spelled with an extra ".", and the file the link leads to. Each one is an
        // input on disk, though comparing the paths as text would miss the last two.
        std::string output;
    } cases[] = {{rider_}, {(folder_ / "link.docx").string()}, {(folder_ / "." / "rider.docx").string()},
                 {(folder_ / "commented.docx").string()}};
    for (const auto& [output] : cases) {
        SCOPED_TRACE(output);
        const Outcome outcome = run({rider_, (folder_ / "link.docx").string(), "--authors", "Ben", "-o", output});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "The result can't overwrite your originals. Choose a different name to save it as.\n");
    }
    // So is a result whose report would land on the rider.
    std::filesystem::copy_file(rider_, folder_ / "res - report.txt");
    // The output res.docx is a free name, but its report would be "res - report.txt", which is the
    // rider here. The run has to stop before it writes either file; the last check sees that no
    // result was saved.
    const Outcome report = run({(folder_ / "res - report.txt").string(), plain_, "--authors", "Ben", "-o",
                                (folder_ / "res.docx").string()});
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.err, "The result can't overwrite your originals. Choose a different name to save it as.\n");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "res.docx"));
}

TEST_F(CommandLine, WritesNoReportWhenTheSaveFails) {
    const std::filesystem::path examples = std::filesystem::path(CORVALEN_SOURCE_DIR) / "examples";
    const std::string output = (folder_ / "missing folder" / "result").string();
    const Outcome outcome = run({(examples / "rider.docx").string(), (examples / "main.docx").string(), "--authors",
                                 "Ann Example", "--no-comments", "-o", output});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, StartsWith("The result couldn't be saved in "));
    // The report could exist only if the run had created the missing folder, so this checks that
    // it didn't do that either.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing folder" / "result - report.txt"));
}

// "Seeley, Jason" stopped with "Not found in the rider: Seeley, Jason. Authors available: Seeley,
// Jason": the option was cut at every comma. Given once, a name with commas is read whole; given more
// than once, before the documents too, each --authors is one name.
TEST_F(CommandLine, ChoosesAuthorsWhoseNamesHoldCommas) {
    const std::string rider = (folder_ / "directory.docx").string();
    const std::string main = (folder_ / "main.docx").string();
    const std::string output = (folder_ / "result.docx").string();
    TestPackage::word(R"(<w:p><w:r><w:t>The rent is due</w:t></w:r>)"
                      R"(<w:ins w:id="1" w:author="Seeley, Jason"><w:r><w:t> monthly</w:t></w:r></w:ins>)"
                      R"(<w:ins w:id="2" w:author="Allison, Timothy B."><w:r><w:t> in advance</w:t></w:r></w:ins>)"
                      R"(<w:ins w:id="3" w:author="Ann"><w:r><w:t>.</w:t></w:r></w:ins></w:p>)")
        .write(rider);
    TestPackage::word(R"(<w:p><w:r><w:t>The rent is due</w:t></w:r></w:p>)").write(main);
    // The middle case joins a plain name and one with a comma in a single option: "Ann,Allison,
    // Timothy B." holds two commas, and only the first separates names. The report gives the names
    // in sorted order, so Ann moves behind Allison.
    const struct {
        std::vector<std::string> arguments;
        const char* included;
    } cases[] = {
        {{rider, main, "--authors", "Seeley, Jason", "-o", output}, "Seeley, Jason\nAuthors left out:  Allison"},
        {{rider, main, "--authors", "Ann,Allison, Timothy B.", "-o", output}, "Allison, Timothy B., Ann\n"},
        {{"--authors", "Seeley, Jason", "--authors", "Allison, Timothy B.", rider, main, "-o", output},
         "Allison, Timothy B., Seeley, Jason\nAuthors left out:  Ann\n"},
    };
    for (const auto& [arguments, included] : cases) {
        SCOPED_TRACE(included);
        const Outcome outcome = run(arguments);
        // An assertion ends the test here, because after a failed run the report on disk could
        // still be the one from the case before.
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_THAT(report_beside(output), HasSubstr(std::string("Authors included: ") + included));
    }
    EXPECT_THAT(run({"--help"}).out, HasSubstr("(\"Seeley, Jason\"); given more than once, each --authors is"));
}

// Word writes w:author="" for changes made before a user name was set: such a name was listed as a
// blank line that no --authors value could choose. It is "Unknown", as a missing name is, in the
// listing, the choice, the report and every revision the run writes, copied rows included.
TEST_F(CommandLine, TreatsABlankAuthorNameAsUnknown) {
    const std::string rider = (folder_ / "blank.docx").string();
    const std::string main = (folder_ / "main.docx").string();
    const std::string output = (folder_ / "result.docx").string();
    const std::string row = R"(<w:tr><w:tc><w:p><w:r><w:t>Apples</w:t></w:r></w:p></w:tc></w:tr>)";
    // Blank names come in two forms, an empty string and two spaces, spread over an insertion, a
    // deletion, a row's own mark, the text in that row and a comment.
    TestPackage::word(R"(<w:p><w:r><w:t>The rent is due.</w:t></w:r>)"
                      R"(<w:ins w:id="1" w:author=""><w:r><w:t> Monthly.</w:t></w:r></w:ins></w:p>)"
                      R"(<w:p><w:r><w:t>The second clause </w:t></w:r>)"
                      R"(<w:del w:id="2" w:author="  "><w:r><w:delText>stands</w:delText></w:r></w:del></w:p><w:tbl>)" +
                      row +
                      R"(<w:tr><w:trPr><w:ins w:id="3" w:author=""/></w:trPr><w:tc><w:p>)"
                      R"(<w:ins w:id="4" w:author=""><w:r><w:t>Plums</w:t></w:r></w:ins></w:p></w:tc></w:tr></w:tbl>)")
        .add("word/comments.xml", std::string("<w:comments ") + engine::testing::WORD_NAMESPACES +
                                      R"(><w:comment w:id="0" w:author=""/></w:comments>)")
        .write(rider);
    TestPackage::word(R"(<w:p><w:r><w:t>The rent is due.</w:t></w:r></w:p>)"
                      R"(<w:p><w:r><w:t>The second clause stands</w:t></w:r></w:p><w:tbl>)" +
                      row + "</w:tbl>")
        .write(main);

    // Four revisions and one comment make five, all under one name; had the two-space name been
    // kept apart, there would be a second line.
    EXPECT_EQ(run({rider, "--list-authors"}).out, "Unknown  (5)\n");
    const Outcome outcome = run({rider, main, "--authors", "Unknown", "--no-comments", "-o", output});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string written = engine::load_parts(output).find("word/document.xml")->serialise();
    EXPECT_THAT(written, Not(HasSubstr(R"(w:author="")")));
    EXPECT_THAT(written, Not(HasSubstr(R"(w:author="  ")")));
    int unknown = 0;
    for (std::size_t at = written.find(R"(w:author="Unknown")"); at != std::string::npos;
         at = written.find(R"(w:author="Unknown")", at + 1))
        ++unknown;
    EXPECT_EQ(unknown, 4);  // the insertion, the deletion, the new row and the text in it
    const std::string reported = report_beside(output);
    EXPECT_THAT(reported, HasSubstr("Authors included: Unknown\n"));
    EXPECT_THAT(reported, HasSubstr("Main text: Unknown inserted \"Monthly.\""));
    EXPECT_THAT(reported, HasSubstr("Main text: Unknown deleted \"stands\""));
}

// Every real document's listing adds changes and comments per author, as counted independently, and
// its authors can all be named in one --authors, directory-style names with commas included.
TEST(CommandLineCorpus, ListsTheCensusOfEveryRealDocument) {
    const std::filesystem::path real = engine::testing::corpus_dir() / "real";
    std::ifstream manifest(real / "MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);
    int listed = 0;
    while (std::getline(manifest, line)) {
        const std::string file = line.substr(0, line.find('\t'));
        // The first column is the file name and the last the census, one entry per author as
        // name=changes+comments, split by semicolons. "Ann=3+2;Ben=1+0" gives the expected lines
        // "Ann  (5)" and "Ben  (1)", so the entries have to stand in the listing's order already.
        const std::string census = line.substr(line.rfind('\t') + 1);
        SCOPED_TRACE(file);
        std::string expected;
        std::map<std::string, int> counts;
        std::string everyone;
        std::stringstream entries(census);
        for (std::string entry; std::getline(entries, entry, ';');) {
            // Both signs are sought from the right, so a name may contain them: "A=B+C=3+2" gives
            // the name "A=B+C" and the total 3 + 2 = 5.
            const std::size_t equals = entry.rfind('=');
            const std::size_t plus = entry.rfind('+');
            const int total = std::stoi(entry.substr(equals + 1, plus - equals - 1)) + std::stoi(entry.substr(plus + 1));
            expected += entry.substr(0, equals) + "  (" + std::to_string(total) + ")\n";
            counts[entry.substr(0, equals)] = total;
            everyone += (everyone.empty() ? "" : ",") + entry.substr(0, equals);
        }
        const Outcome outcome = run({(real / file).string(), "--list-authors"});
        // An empty census means there is nobody to list, and such a document has to stop with a
        // message rather than print nothing with status 0.
        if (census.empty()) {
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err, "The rider doesn't contain any tracked changes.\n");
        } else {
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(outcome.out, expected);
            std::istringstream in;
            std::ostringstream out;
            // All names are joined by bare commas, and choosing has to return as many authors as
            // there are; fewer would mean that a name holding a comma was cut or lost. The input
            // stream is empty, so no typed answer can help.
            EXPECT_EQ(choose_authors(counts, {everyone}, in, out).size(), counts.size());
        }
        ++listed;
    }
    // A manifest that is missing or cut short would leave the loop little or nothing to check and
    // the test green; this floor on the count prevents that.
    EXPECT_GT(listed, 100);
}

}  // namespace
}  // namespace cli
