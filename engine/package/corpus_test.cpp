// Real documents from many word processors: unchanged round trips and the author census.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/package/census.h"
#include "engine/package/package.h"
#include "engine/package/test_docx.h"
#include "engine/package/zip.h"

namespace engine {
namespace {

// Runs the package code over a folder of real documents and compares the results with tables kept
// beside them. One test loads and saves each document, compares the two archives entry by entry
// and, where the validator can run, checks the saved copies against the schema. The other turns
// each document's author census into one line of text and compares it with the manifest. Both
// demand more than a hundred documents, so a missing or nearly empty corpus fails instead of
// passing unnoticed.
std::filesystem::path real_dir() { return testing::corpus_dir() / "real"; }

std::vector<std::filesystem::path> real_documents() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(real_dir()))
        if (entry.path().extension() == ".docx") files.push_back(entry.path());
    // Directory iteration has no specified order; sorting makes runs and their failure output
    // comparable.
    std::sort(files.begin(), files.end());
    return files;
}

// Rows of a tab-separated table with a header line, as column name to value.
std::vector<std::map<std::string, std::string>> read_table(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::map<std::string, std::string>> rows;
    std::vector<std::string> header;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        for (std::string field; std::getline(stream, field, '\t');) fields.push_back(field);
        // getline yields no field after a final tab: "a\tb\t" gives only "a" and "b", so the empty
        // third column is added here.
        if (line.ends_with('\t')) fields.emplace_back();
        if (header.empty()) {
            header = fields;
            continue;
        }
        std::map<std::string, std::string> row;
        // Short rows are filled with empty text, so at() finds every header column; fields beyond
        // the header are dropped.
        for (std::size_t i = 0; i < header.size(); ++i) row[header[i]] = i < fields.size() ? fields[i] : "";
        rows.push_back(row);
    }
    return rows;
}

TEST(Corpus, RoundTripChangesNothing) {
    testing::TempDir out;
    const std::vector<std::filesystem::path> documents = real_documents();
    ASSERT_GT(documents.size(), 100u);
    for (const std::filesystem::path& input : documents) {
        SCOPED_TRACE(input.filename().string());
        const PartsMap parts = load_parts(input);
        const std::filesystem::path output = out / input.filename().string();
        save_document(Package::open(input), output, parts, {});

        const ZipReader before = ZipReader::open(input);
        const ZipReader after = ZipReader::open(output);
        // Stops the test on a mismatch, because the loop below uses one index for both archives.
        ASSERT_EQ(after.names(), before.names());
        for (std::size_t i = 0; i < before.names().size(); ++i) {
            const std::string& name = before.names()[i];
            SCOPED_TRACE(name);
            if (const Document* tree = parts.find(name)) {
                // The tree as loaded, written again, reads back to the same tree.
                const Document reread = Document::parse(after.read(i), name);
                // EXPECT_TRUE on the comparison keeps a failure from printing two whole serialised
                // parts, as EXPECT_EQ would.
                EXPECT_TRUE(reread.serialise() == tree->serialise());
            } else {
                // Parts that were not loaded as trees must be carried over as they are stored,
                // without being decompressed and compressed anew.
                EXPECT_TRUE(after.read_raw(i) == before.read_raw(i)) << "stored bytes differ";
            }
        }
    }

    // Whatever the schema accepted before, it accepts after.
    if (!testing::VALIDATOR_RUNS) return;
    std::set<std::string> passed;
    // Only documents that passed before saving are held to the schema; the others may have been
    // invalid from the start.
    for (const auto& row : read_table(real_dir() / "VALIDATION.tsv"))
        if (row.at("default") == "PASS") passed.insert(row.at("file"));
    const std::string command = "python3 '" + (testing::shared_dir() / "tools" / "ooxml_validate.py").string() +
                                "' --json '" + out.path().string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[65536];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) report.append(buffer, n);
    pclose(pipe);
    std::stringstream lines(report);
    int checked = 0;
    for (std::string line; std::getline(lines, line);) {
        // Only lines opening with a brace are taken as JSON, one package to a line; other output
        // is passed over.
        if (line.empty() || line.front() != '{') continue;
        const nlohmann::json package = nlohmann::json::parse(line);
        // The report is matched to the table by bare file name, since the validator was given the
        // temporary folder.
        const std::string file = std::filesystem::path(package.at("file").get<std::string>()).filename().string();
        if (passed.count(file) == 0) continue;
        ++checked;
        for (const auto& part : package.at("parts")) {
            SCOPED_TRACE(file + " " + part.at("part").get<std::string>());
            EXPECT_NE(part.at("status"), "FAIL");
        }
    }
    // Catches documents missing from the report: if the validator fails to start, nothing is
    // checked and the counts differ.
    EXPECT_EQ(checked, static_cast<int>(passed.size()));
}

TEST(Corpus, AuthorCensusAgreesWithTheManifest) {
    int compared = 0;
    for (const auto& row : read_table(real_dir() / "MANIFEST.tsv")) {
        SCOPED_TRACE(row.at("file"));
        std::string census;
        // Builds text such as "Ann=2+0;Cleo=0+1", changes before comments. Authors follow the
        // map's byte order, so the manifest has to list them in that order too.
        for (const auto& [author, activity] : author_activity(Package::open(real_dir() / row.at("file"))))
            census += (census.empty() ? "" : ";") + author + "=" + std::to_string(activity.changes) + "+" +
                      std::to_string(activity.comments);
        EXPECT_EQ(census, row.at("census"));
        ++compared;
    }
    EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace engine
