// The real riders with comments: their selected comments are copied, the outputs open in LibreOffice,
// and each comment copied onto the same words stands on them there.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/carriers/comments.h"
#include "engine/package/census.h"
#include "engine/package/comments_part.h"
#include "engine/package/package.h"
#include "engine/package/test_docx.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"
#include "engine/transfer/driver.h"

namespace engine {
namespace {

// What LibreOffice lists of a document's comments: (author, folded text) to the folded commented
// words of each such comment.
using Anchors = std::map<std::pair<std::string, std::string>, std::multiset<std::string>>;

// Texts compared without their white space (a comment of two paragraphs reads with a line break in
// LibreOffice and with none in the records) and without symbol characters (LibreOffice shows a w:sym
// as its private-use code point, the records leave it out; a picture is one object character in the
// records and nothing in LibreOffice's text).
std::string folded(const std::string& text) {
    std::u32string kept;
    for (char32_t c : to_utf32(text))
        if (!is_space(c) && !(c >= 0xE000 && c <= 0xF8FF) && c != OBJECT_CHAR) kept.push_back(c);
    return to_utf8(kept);
}

Anchors read_anchors(const std::filesystem::path& json) {
    std::ifstream in(json);
    Anchors anchors;
    for (const auto& comment : nlohmann::json::parse(in))
        anchors[{comment.at("author").get<std::string>(), folded(comment.at("text").get<std::string>())}].insert(
            folded(comment.at("anchor").get<std::string>()));
    return anchors;
}

// The comments LibreOffice finds in the rider and in the result, each read with every change
// accepted, so that words deleted inside a comment's range count in neither. Both documents are
// handled at once; no value when LibreOffice cannot open one of them.
std::optional<std::pair<Anchors, Anchors>> libreoffice_comments(const std::filesystem::path& rider,
                                                                 const std::filesystem::path& result,
                                                                 const std::filesystem::path& scratch) {
    const std::string tool = "python3 '" + (testing::shared_dir() / "tools" / "lo_oracle.py").string() + "' ";
    const auto job = [&](const std::filesystem::path& docx, const std::string& name) {
        const std::filesystem::path accepted = scratch / (name + ".docx");
        return "(" + tool + "accept-all '" + docx.string() + "' '" + accepted.string() + "' && " + tool +
               "comments --json '" + accepted.string() + "' > '" + (scratch / (name + ".json")).string() + "')";
    };
    const std::string command = "(" + job(rider, "rider") + " & " + job(result, "result") +
                                " & wait %1 && wait %2) > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return std::pair{read_anchors(scratch / "rider.json"), read_anchors(scratch / "result.json")};
}

bool has_comments(const std::filesystem::path& docx) {
    const std::optional<Document> comments = read_part(Package::open(docx), COMMENTS_PART);
    return comments && comments->root().child(w("comment"));
}

TEST(RiderCommentsCorpus, AreCopiedOntoTheirWordsAndOpenInLibreOffice) {
    if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
    std::ifstream table(testing::corpus_dir() / "pairs" / "PAIRS.tsv");
    std::string line;
    std::getline(table, line);
    testing::TempDir out;
    int pairs = 0, copied = 0, on_their_words = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string main_name, rider_name;
        std::getline(fields, main_name, '\t');
        std::getline(fields, rider_name, '\t');
        const std::filesystem::path rider = testing::corpus_dir() / "real" / rider_name;
        if (!has_comments(rider)) continue;
        SCOPED_TRACE(rider_name);
        ++pairs;
        std::set<std::string> everyone;
        for (const auto& [author, activity] : author_activity(Package::open(rider))) everyone.insert(author);
        const TransferOutcome outcome =
            transfer_documents(rider, testing::corpus_dir() / "pairs" / main_name, out / rider_name, everyone);

        testing::TempDir scratch;
        const auto seen = libreoffice_comments(rider, out / rider_name, scratch.path());
        ASSERT_TRUE(seen.has_value()) << "LibreOffice cannot open the result";
        const Anchors& before = seen->first;
        Anchors left = seen->second;
        for (const Change& record : outcome.records) {
            if (record.kind != Kind::comment || record.status == Status::already) continue;
            const std::pair<std::string, std::string> key = {record.author, folded(to_utf8(record.text))};
            const bool placed = record.status == Status::applied || record.reason == COMMENT_NEAREST_REASON;
            if (!placed) continue;
            ++copied;
            if (!left.contains(key) || left[key].empty()) {
                ADD_FAILURE() << to_utf8(record.text) << " is not in the result";
                continue;
            }
            if (record.status != Status::applied || !record.note.empty()) {
                left[key].erase(left[key].begin());
                continue;
            }
            // Copied onto the same words: LibreOffice finds one comment of these words on them.
            const std::multiset<std::string>& words = before.at(key);
            const auto same = std::find_if(left[key].begin(), left[key].end(),
                                           [&](const std::string& anchor) { return words.contains(anchor); });
            EXPECT_NE(same, left[key].end()) << to_utf8(record.text);
            if (same != left[key].end()) {
                left[key].erase(same);
                ++on_their_words;
            }
        }
    }
    EXPECT_GE(pairs, 10);
    EXPECT_GE(copied, 60);
    std::printf("%d pairs with comments: %d comments copied, %d of them on their own words\n", pairs, copied,
                on_their_words);
}

}  // namespace
}  // namespace engine
