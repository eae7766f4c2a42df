// The command line with the file names users type: names outside ASCII, the platform's separators,
// (on Windows) drive letters and network shares; and the report's line ends.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/run_test_support.h"
#include "engine/package/platform.h"
#include "engine/package/test_docx.h"
#include "engine/package/zip.h"

namespace cli {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using engine::display_path;
using engine::utf8_path;
using engine::testing::TempDir;
using engine::testing::TestPackage;
using testing::Outcome;
using testing::run;

#ifdef _WIN32
constexpr const char* SEPARATOR = "\\";
constexpr const char* LINE_END = "\r\n";
#else
constexpr const char* SEPARATOR = "/";
constexpr const char* LINE_END = "\n";
#endif

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A rider by "Zoë Ågren" with one insertion, and its main document, in `folder` (UTF-8 text).
void write_documents(const std::string& folder) {
    TestPackage::word(R"(<w:p><w:r><w:t xml:space="preserve">Price </w:t></w:r>)"
                      R"(<w:ins w:id="1" w:author="Zoë Ågren"><w:r><w:t>100 € </w:t></w:r></w:ins>)"
                      R"(<w:r><w:t>net.</w:t></w:r></w:p>)")
        .write(utf8_path(folder + SEPARATOR + "Entwurf – Zoë.docx"));
    TestPackage::word(R"(<w:p><w:r><w:t>Price net.</w:t></w:r></w:p>)")
        .write(utf8_path(folder + SEPARATOR + "Vertrag 契約.docx"));
}

// Lists the authors and runs a transfer of the documents in `folder`, checking what the user sees.
void transfer_in(const std::string& folder) {
    write_documents(folder);
    const std::string rider = folder + SEPARATOR + "Entwurf – Zoë.docx";
    const std::string main = folder + SEPARATOR + "Vertrag 契約.docx";
    EXPECT_EQ(run({"--list-authors", rider}).out, "Zoë Ågren  (1)\n");

    const Outcome outcome = run({rider, main, "--authors", "Zoë Ågren"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_THAT(outcome.out, HasSubstr("1 applied, 0 need review, 0 not transferred"));
    EXPECT_THAT(outcome.out, HasSubstr("Output: " + folder + SEPARATOR + "Vertrag 契約 v2.docx\n"));
    EXPECT_THAT(outcome.out, HasSubstr("Report: " + folder + SEPARATOR + "Vertrag 契約 v2 - report.txt\n"));
    EXPECT_THAT(engine::ZipReader::open(utf8_path(folder + SEPARATOR + "Vertrag 契約 v2.docx")).names(),
                Contains("word/document.xml"));
}

TEST(CommandLinePaths, TransfersBetweenDocumentsNamedOutsideAscii) {
    TempDir temporary;
    const std::string folder = display_path(temporary.path()) + SEPARATOR + "Akten Müller & Søn";
    std::filesystem::create_directory(utf8_path(folder));
    transfer_in(folder);
}

TEST(CommandLinePaths, WritesTheReportWithThePlatformsLineEnds) {
    TempDir temporary;
    const std::string folder = display_path(temporary.path());
    transfer_in(folder);
    const std::string report = read_file(utf8_path(folder + SEPARATOR + "Vertrag 契約 v2 - report.txt"));
    ASSERT_THAT(report, HasSubstr("Zoë Ågren"));
    std::size_t lines = 0, line_ends = 0;
    for (std::size_t at = 0; (at = report.find('\n', at)) != std::string::npos; ++at) ++lines;
    for (std::size_t at = 0; (at = report.find(LINE_END, at)) != std::string::npos; ++at) ++line_ends;
    EXPECT_GT(lines, 5u);
    EXPECT_EQ(line_ends, lines);
    EXPECT_EQ(report.find("\r\r"), std::string::npos);
}

#ifdef _WIN32
TEST(CommandLinePaths, TakesDriveLettersForwardSlashesAndRelativeNames) {
    TempDir temporary;
    const std::string folder = display_path(temporary.path());
    ASSERT_EQ(folder[1], ':') << folder;  // the temporary folder has a drive letter
    write_documents(folder);
    // The same documents reached as "C:/…/x.docx" and relative to the current folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(temporary.path());
    std::string forward = folder;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    const Outcome outcome = run({forward + "/Entwurf – Zoë.docx", "Vertrag 契約.docx", "--authors", "Zoë Ågren",
                                 "-o", "Ergebnis.docx"});
    std::filesystem::current_path(before);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_THAT(outcome.out, HasSubstr("Output: Ergebnis.docx\n"));
    EXPECT_TRUE(std::filesystem::exists(temporary / "Ergebnis - report.txt"));
}

// A network share: CORVALEN_TEST_SHARE names a writable folder on one, such as \\server\share\tests
// (tools/windows/build.sh sets one up inside Wine).
TEST(CommandLinePaths, WorksOnANetworkShare) {
    const char* share = std::getenv("CORVALEN_TEST_SHARE");
    if (share == nullptr || *share == '\0') GTEST_SKIP() << "CORVALEN_TEST_SHARE names no network share";
    const std::string folder = std::string(share) + SEPARATOR + "Akten Müller";
    std::filesystem::remove_all(utf8_path(folder));
    std::filesystem::create_directories(utf8_path(folder));
    transfer_in(folder);
    std::filesystem::remove_all(utf8_path(folder));
}
#endif

}  // namespace
}  // namespace cli
