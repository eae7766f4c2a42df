// Whole transfers: the examples, the stops, and every rider-and-main pair of real documents.
#include "engine/transfer/driver.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/census.h"
#include "engine/package/errors.h"
#include "engine/package/package.h"
#include "engine/package/test_docx.h"
#include "engine/package/text.h"
#include "engine/results/self_check.h"

namespace engine {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::TempDir;
using testing::TestPackage;

std::filesystem::path examples() { return std::filesystem::path(CORVALEN_SOURCE_DIR) / "examples"; }

std::set<std::string> everyone(const std::filesystem::path& rider) {
    std::set<std::string> authors;
    for (const auto& [author, activity] : author_activity(rider)) authors.insert(author);
    return authors;
}

std::vector<std::u32string> paragraphs(const std::filesystem::path& path) {
    std::vector<std::u32string> texts;
    const PartsMap parts = load_parts(path);
    for (Element paragraph : parts.find("word/document.xml")->root().descendants(w("p")))
        texts.push_back(normalise(visible_text(paragraph)));
    return texts;
}

// The validator's verdict on every part of one package: the failing parts, none when it passes.
std::string schema_failures(const std::filesystem::path& package) {
    const std::string command = "python3 '" + (testing::shared_dir() / "tools" / "ooxml_validate.py").string() +
                                "' --quiet '" + package.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out.find("0 failed") != std::string::npos && out.find("packages: 1 passed") != std::string::npos ? "" : out;
}

TEST(TransferDocuments, CarriesTheExampleRiderWhole) {
    TempDir folder;
    const std::filesystem::path output = folder / "main v2.docx";
    const TransferOutcome outcome = transfer_documents(examples() / "rider.docx", examples() / "main.docx", output,
                                                       {"Ann Example", "Ben Sample"});
    EXPECT_EQ(outcome.check,
              "PASSED (rejecting every transferred change gives back the original main document exactly, text and "
              "formatting)");
    EXPECT_EQ(outcome.sections.find("applied")->size(), 8u);
    EXPECT_TRUE(outcome.sections.find("review")->empty());
    // Accepting everything in the result reads as the rider does; rejecting it, as the main document.
    EXPECT_EQ(paragraphs(output), paragraphs(examples() / "rider.docx"));
    EXPECT_EQ(reject_view(load_parts(output).find("word/document.xml")->root()),
              reject_view(load_parts(examples() / "main.docx").find("word/document.xml")->root()));
    EXPECT_EQ(schema_failures(output), "");
    // Every revision travels under its own author: the result counts what the rider counts.
    for (const char* part : {"word/document.xml", "word/footnotes.xml"}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(count_authors(load_parts(output).find(part)->root()),
                  count_authors(load_parts(examples() / "rider.docx").find(part)->root()));
    }
}

TEST(TransferDocuments, ListsTheRiderCommentsItCannotCopyYet) {
    TempDir folder;
    TransferOptions options;
    options.comments = false;
    const TransferOutcome outcome = transfer_documents(examples() / "rider.docx", examples() / "main.docx",
                                                       folder / "out.docx", {"Ben Sample"}, options);
    const auto& items = *outcome.sections.find("not-transferred");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front().front()->author, "Ben Sample");
    EXPECT_EQ(outcome.comments_added, 0);
}

TEST(TransferDocuments, StopsOnAMainDocumentWithoutDocumentPart) {
    TempDir folder;
    TestPackage().add("word/styles.xml", "<styles/>").write(folder / "main.docx");
    EXPECT_THAT([&] { transfer_documents(examples() / "rider.docx", folder / "main.docx", folder / "out.docx", {"Ann Example"}); },
                ::testing::ThrowsMessage<Error>("The main document doesn't look like a Word document."));
    EXPECT_FALSE(std::filesystem::exists(folder / "out.docx"));
}

TEST(TransferDocuments, NeverSavesOverAnInput) {
    TempDir folder;
    std::filesystem::copy_file(examples() / "main.docx", folder / "main.docx");
    std::filesystem::create_symlink(folder / "main.docx", folder / "link.docx");
    std::ifstream before_stream(folder / "main.docx", std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(before_stream)), {});
    for (const char* target : {"main.docx", "link.docx"}) {
        SCOPED_TRACE(target);
        EXPECT_THROW(transfer_documents(examples() / "rider.docx", folder / "main.docx", folder / target, {"Ann Example"}), Error);
    }
    std::ifstream after_stream(folder / "main.docx", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after_stream)), {}), before);
}

TEST(TransferDocuments, NumbersNewRevisionsAboveEveryExistingId) {
    TempDir folder;
    TestPackage::word(R"(<w:p><w:bookmarkStart w:id="57" w:name="x"/><w:bookmarkEnd w:id="x7"/>)"
                      R"(<w:r><w:t>The lease</w:t></w:r></w:p>)")
        .write(folder / "main.docx");
    TestPackage::word(R"(<w:p><w:r><w:t xml:space="preserve">The </w:t></w:r>)"
                      R"(<w:ins w:id="1" w:author="Ann"><w:r><w:t xml:space="preserve">new </w:t></w:r></w:ins>)"
                      R"(<w:r><w:t>lease</w:t></w:r></w:p>)")
        .write(folder / "rider.docx");
    transfer_documents(folder / "rider.docx", folder / "main.docx", folder / "out.docx", {"Ann"});
    const PartsMap out = load_parts(folder / "out.docx");
    // The counter starts at one above the largest id and counts up before each new revision.
    EXPECT_EQ(out.find("word/document.xml")->xpath_strings("//w:ins/@w:id"), (std::vector<std::string>{"59"}));
}

// Every real rider with tracked changes against its main document (the rider with every change
// rejected), all authors selected: whatever is applied must reject back to the main document, and
// what the schema accepted before it accepts after.
TEST(TransferDocumentsCorpus, EveryPairPassesItsSelfCheck) {
    TempDir out;
    const std::filesystem::path pairs = testing::corpus_dir() / "pairs";
    std::ifstream table(pairs / "PAIRS.tsv");
    std::string line;
    std::getline(table, line);
    int transferred = 0;
    while (std::getline(table, line)) {
        std::stringstream fields(line);
        std::string main, rider;
        std::getline(fields, main, '\t');
        std::getline(fields, rider, '\t');
        SCOPED_TRACE(rider);
        const std::filesystem::path rider_path = testing::corpus_dir() / "real" / rider;
        const std::filesystem::path output = out / rider;
        const TransferOutcome outcome = transfer_documents(rider_path, pairs / main, output, everyone(rider_path));
        EXPECT_THAT(outcome.check, StartsWith("PASSED"));
        for (const auto& [section, items] : outcome.sections)
            for (const Item& item : items)
                for (const Change* record : item) EXPECT_NE(record->status, Status::pending);
        ++transferred;
    }
    EXPECT_GT(transferred, 60);
}

}  // namespace
}  // namespace engine
