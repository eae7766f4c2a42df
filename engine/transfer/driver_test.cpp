// Whole transfers: the examples, the stops, and every rider-and-main pair of real documents.
#include "engine/transfer/driver.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/census.h"
#include "engine/package/errors.h"
#include "engine/package/package.h"
#include "engine/package/test_docx.h"
#include "engine/package/text.h"
#include "engine/package/zip.h"
#include "engine/package/tables.h"
#include "engine/rename/rename.h"
#include "engine/results/self_check.h"
#include "engine/transfer/transfer.h"

namespace engine {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::TempDir;
using testing::TestPackage;

std::filesystem::path examples() { return std::filesystem::path(CORVALEN_SOURCE_DIR) / "examples"; }

std::set<std::string> everyone(const std::filesystem::path& rider) {
    std::set<std::string> authors;
    for (const auto& [author, activity] : author_activity(Package::open(rider))) authors.insert(author);
    return authors;
}

// The body as a reader sees it with every change accepted: a paragraph whose mark is deleted runs into
// the next one, and blank paragraphs (which a transfer never adds on their own) are left out.
std::vector<std::u32string> paragraphs(const std::filesystem::path& path) {
    std::vector<std::u32string> texts;
    const PartsMap parts = load_parts(path);
    std::u32string pending;
    for (Element paragraph : parts.find("word/document.xml")->root().descendants(w("p"))) {
        pending += visible_text(paragraph);
        bool joins = false;
        for (Element mark = paragraph.child(w("pPr")).child(w("rPr")).first_element(); mark; mark = mark.next_element())
            if (mark.is(w("del")) || mark.is(w("moveFrom"))) joins = true;
        if (joins) continue;
        if (std::u32string text = normalise(pending); !text.empty()) texts.push_back(std::move(text));
        pending.clear();
    }
    return texts;
}

// The validator's verdict on every part of one package: the failing parts, none when it passes.
std::string schema_failures(const std::filesystem::path& package) {
    if (!testing::VALIDATOR_RUNS) return "";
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
    // Eight changes and the two authors' comments.
    EXPECT_EQ(outcome.sections.find("applied")->size(), 10u);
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

TEST(TransferDocuments, CopiesTheRiderCommentsWithReviewCommentsTurnedOff) {
    TempDir folder;
    TransferOptions options;
    options.comments = false;
    const TransferOutcome outcome = transfer_documents(examples() / "rider.docx", examples() / "main.docx",
                                                       folder / "out.docx", {"Ben Sample"}, options);
    int copied = 0;
    for (const Item& item : *outcome.sections.find("applied"))
        copied += item.front()->kind == Kind::comment && item.front()->author == "Ben Sample";
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(outcome.comments_added, 0);
    const std::optional<Document> comments = read_part(Package::open(folder / "out.docx"), "word/comments.xml");
    ASSERT_TRUE(comments.has_value());
    EXPECT_EQ(comments->root().child(w("comment")).attribute(w("author")), "Ben Sample");
}

// The desktop runs the engine on worker threads, several at once. Two transfers saving to one name in
// one folder and a rename beside them must each end as they would alone; `make tsan` runs this
// under ThreadSanitizer.
TEST(TransferDocuments, RunsBesideOthersOnWorkerThreads) {
    TempDir folder;
    std::vector<TransferOutcome> outcomes(2);
    RenameResult renamed;
    std::vector<std::thread> workers;
    // Each result has its own name: on Windows a file being replaced by one run cannot be replaced by
    // another at the same moment.
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        workers.emplace_back([&, i] {
            outcomes[i] = transfer_documents(examples() / "rider.docx", examples() / "main.docx",
                                             folder / ("out" + std::to_string(i) + ".docx"), {"Ann Example", "Ben Sample"});
        });
    workers.emplace_back([&] {
        renamed = rename_authors(examples() / "rider.docx", folder / "renamed.docx", {"Ann Example"}, "Ann", std::nullopt);
    });
    for (std::thread& worker : workers) worker.join();
    for (const TransferOutcome& outcome : outcomes) EXPECT_THAT(outcome.check, StartsWith("PASSED"));
    EXPECT_THAT(renamed.check, StartsWith("PASSED"));
    for (const char* out : {"out0.docx", "out1.docx"})
        EXPECT_EQ(paragraphs(folder / out), paragraphs(examples() / "rider.docx"));
    EXPECT_GT(document_authors(Package::open(folder / "renamed.docx")).count("Ann"), 0u);
}

TEST(TransferDocuments, TellsItsStagesInOrderWithTheShareOfEachPool) {
    TempDir folder;
    std::vector<std::string> told;
    std::map<std::string, std::pair<std::size_t, std::size_t>> last;  // pool: (done, total)
    TransferOptions options;
    options.progress = [&](const TransferProgress& progress) {
        switch (progress.stage) {
            case TransferProgress::Stage::reading: told.push_back("reading"); return;
            case TransferProgress::Stage::checking: told.push_back("checking"); return;
            case TransferProgress::Stage::saving: told.push_back("saving"); return;
            case TransferProgress::Stage::transferring:
                if (told.back() != progress.pool) told.push_back(progress.pool);
                EXPECT_LT(progress.done, progress.total);
                last[progress.pool] = {progress.done, progress.total};
                return;
        }
    };
    transfer_documents(examples() / "rider.docx", examples() / "main.docx", folder / "out.docx", {"Ann Example"}, options);
    EXPECT_EQ(told, (std::vector<std::string>{"reading", "Main text", "Header", "Footer", "Footnote", "checking", "saving"}));
    EXPECT_GT(last["Main text"].second, 10u);
    for (const auto& [pool, share] : last) {
        SCOPED_TRACE(pool);
        EXPECT_EQ(share.first, share.second - 1);  // told before each paragraph, the last one included
    }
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
    testing::make_link(folder / "main.docx", folder / "link.docx");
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

// A document may hold ids at Word's limit, or past it with up to twelve digits: new revisions and
// review comments then take the smallest ids nothing uses, never one past 2147483647.
TEST(TransferDocuments, KeepsNewIdsWithinWhatWordReads) {
    TempDir folder;
    TestPackage::word(R"(<w:p><w:bookmarkStart w:id="2147483647" w:name="x"/><w:bookmarkEnd w:id="999999999999"/>)"
                      R"(<w:commentRangeStart w:id="2147483647"/><w:r><w:t>The lease</w:t></w:r>)"
                      R"(<w:commentRangeEnd w:id="2147483647"/></w:p>)"
                      R"(<w:p><w:ins w:id="1" w:author="Ben"><w:r><w:t>Signed.</w:t></w:r></w:ins></w:p>)")
        .add("word/comments.xml", std::string("<w:comments ") + testing::WORD_NAMESPACES +
                                      R"(><w:comment w:id="2147483647" w:author="Ben"><w:p/></w:comment>)"
                                      R"(<w:comment w:id="1" w:author="Ben"><w:p/></w:comment></w:comments>)")
        .write(folder / "main.docx");
    TestPackage::word(R"(<w:p><w:r><w:t xml:space="preserve">The </w:t></w:r>)"
                      R"(<w:ins w:id="1" w:author="Ann"><w:r><w:t xml:space="preserve">new </w:t></w:r></w:ins>)"
                      R"(<w:r><w:t>lease</w:t></w:r></w:p>)"
                      R"(<w:p><w:r><w:t xml:space="preserve">Nowhere in the main document </w:t></w:r>)"
                      R"(<w:ins w:id="3" w:author="Ann"><w:r><w:t>at all</w:t></w:r></w:ins></w:p>)")
        .write(folder / "rider.docx");
    const TransferOutcome outcome = transfer_documents(folder / "rider.docx", folder / "main.docx", folder / "out.docx", {"Ann"});
    EXPECT_GT(outcome.comments_added, 0);
    const PartsMap out = load_parts(folder / "out.docx");
    std::vector<std::string> revisions = out.find("word/document.xml")->xpath_strings("//w:ins[@w:author='Ann']/@w:id");
    ASSERT_FALSE(revisions.empty());
    std::sort(revisions.begin(), revisions.end());
    EXPECT_EQ(revisions.front(), "2");  // 1 is Ben's
    EXPECT_EQ(std::adjacent_find(revisions.begin(), revisions.end()), revisions.end());
    for (const std::string& id : revisions) EXPECT_LE(std::stoll(id), 2147483647);
    const Document comments = *read_part(Package::open(folder / "out.docx"), "word/comments.xml");
    EXPECT_EQ(comments.xpath_strings("//w:comment/@w:id"), (std::vector<std::string>{"2147483647", "1", "2"}));
}

TEST(TransferDocuments, CleansUpUnusedListsOnlyWhenAsked) {
    TempDir folder;
    const std::string numbering = std::string("<w:numbering ") + testing::WORD_NAMESPACES +
                                  R"(><w:abstractNum w:abstractNumId="0"/><w:abstractNum w:abstractNumId="1"/>)"
                                  R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)"
                                  R"(<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num></w:numbering>)";
    const std::string body = R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>)"
                             R"(<w:r><w:t>The lease</w:t></w:r></w:p>)";
    TestPackage::word(body).add("word/numbering.xml", numbering).write(folder / "main.docx");
    TestPackage::word(body).write(folder / "plain.docx");
    TestPackage::word(R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>)"
                      R"(<w:r><w:t xml:space="preserve">The </w:t></w:r><w:ins w:id="1" w:author="Ann"><w:r>)"
                      R"(<w:t xml:space="preserve">new </w:t></w:r></w:ins><w:r><w:t>lease</w:t></w:r></w:p>)")
        .write(folder / "rider.docx");
    TransferOptions clean;
    clean.clean_lists = true;

    const TransferOutcome kept = transfer_documents(folder / "rider.docx", folder / "main.docx", folder / "kept.docx", {"Ann"});
    EXPECT_FALSE(kept.health.removed.has_value());
    EXPECT_EQ(kept.health.before, (ListStats{2, 1, 2, 1}));

    const TransferOutcome cleaned =
        transfer_documents(folder / "rider.docx", folder / "main.docx", folder / "cleaned.docx", {"Ann"}, clean);
    EXPECT_EQ(cleaned.health.removed, (RemovalCounts{1, 1}));
    const std::string written = *ZipReader::open(folder / "cleaned.docx").read("word/numbering.xml");
    EXPECT_THAT(written, HasSubstr(R"(<w:num w:numId="1">)"));
    EXPECT_THAT(written, ::testing::Not(HasSubstr(R"(w:numId="2")")));

    // Without a numbering part there is nothing to count or clean.
    const TransferOutcome plain =
        transfer_documents(folder / "rider.docx", folder / "plain.docx", folder / "plain out.docx", {"Ann"}, clean);
    EXPECT_FALSE(plain.health.before.has_value());
    EXPECT_FALSE(plain.health.removed.has_value());
    EXPECT_FALSE(ZipReader::open(folder / "plain out.docx").find("word/numbering.xml").has_value());
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Word saves by writing a new file and renaming it over the old one. Each input here is replaced by
// such a second version, every part of which says so, once the run has read it; nothing of the
// second versions may reach the result.
TEST(TransferDocuments, BuildsTheResultWhollyFromTheInputsAsFirstRead) {
    TempDir folder;
    auto main_version = [](const std::string& mark) {
        const std::string numbered = R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>)";
        return TestPackage::word(numbered + "<w:r><w:t>The lease " + mark + "</w:t></w:r></w:p>")
            .add("word/styles.xml", std::string("<w:styles ") + testing::WORD_NAMESPACES + R"(><w:style w:styleId=")" +
                                        mark + R"("><w:name w:val=")" + mark + R"("/></w:style></w:styles>)")
            .add("word/numbering.xml", std::string("<w:numbering ") + testing::WORD_NAMESPACES +
                                           R"(><w:abstractNum w:abstractNumId="0"><w:name w:val=")" + mark +
                                           R"("/></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/>)"
                                           R"(</w:num><w:num w:numId="2"><w:abstractNumId w:val="0"/></w:num></w:numbering>)")
            .add("word/_rels/document.xml.rels",
                 R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                 R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
                 R"(<Relationship Id="rId9" Type="urn:)" + mark + R"(" Target=")" + mark + R"(.xml"/></Relationships>)")
            .add("word/settings.xml", std::string("<w:settings ") + testing::WORD_NAMESPACES + "><!--" + mark + "--></w:settings>");
    };
    auto rider_version = [](const std::string& mark) {
        return TestPackage::word(R"(<w:p><w:r><w:t xml:space="preserve">The lease </w:t></w:r>)"
                                 R"(<w:ins w:id="1" w:author="Ann"><w:r><w:t>renewed</w:t></w:r></w:ins></w:p>)"
                                 R"(<w:p><w:ins w:id="2" w:author="Ann"><w:r><w:t>Nowhere in the main document )" +
                                 mark + "</w:t></w:r></w:ins></w:p>")
            .add("word/styles.xml", std::string("<w:styles ") + testing::WORD_NAMESPACES + "><!--" + mark + "--></w:styles>")
            .add("word/comments.xml", std::string("<w:comments ") + testing::WORD_NAMESPACES +
                                          R"(><w:comment w:id="0" w:author="Ann"><w:p><w:r><w:t>)" + mark +
                                          "</w:t></w:r></w:p></w:comment></w:comments>");
    };
    main_version("first").write(folder / "main.docx");
    rider_version("first").write(folder / "rider.docx");

    TransferOptions options;
    options.clean_lists = true;  // reads the numbering and every other word/ part again at the end
    options.after_reading = [&] {
        main_version("second").write(folder / "saved by Word.docx");
        std::filesystem::rename(folder / "saved by Word.docx", folder / "main.docx");
        rider_version("second").write(folder / "saved by Word.docx");
        std::filesystem::rename(folder / "saved by Word.docx", folder / "rider.docx");
    };
    const TransferOutcome outcome =
        transfer_documents(folder / "rider.docx", folder / "main.docx", folder / "out.docx", {"Ann"}, options);

    EXPECT_THAT(outcome.check, StartsWith("PASSED"));
    EXPECT_GT(outcome.comments_added, 0);  // the comments part, its relationship and content type were built
    const ZipReader result = ZipReader::open(folder / "out.docx");
    for (const std::string& name : result.names()) {
        SCOPED_TRACE(name);
        EXPECT_THAT(*result.read(name), ::testing::Not(HasSubstr("second")));
    }
    EXPECT_THAT(*result.read("word/styles.xml"), HasSubstr(R"(w:styleId="first")"));
    EXPECT_THAT(*result.read("word/document.xml"), HasSubstr("The lease first"));
}

// Parts the validator failed, by package file name, from one run of the validator over a folder.
std::map<std::string, std::set<std::string>> schema_failures_in(const std::filesystem::path& folder) {
    const std::string command = "python3 '" + (testing::shared_dir() / "tools" / "ooxml_validate.py").string() +
                                "' --json '" + folder.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[65536];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    std::map<std::string, std::set<std::string>> failures;
    std::stringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // One JSON object a package: its file name, then its parts with their statuses.
        const std::size_t file = line.find("\"file\": \"");
        if (file == std::string::npos) continue;
        const std::size_t from = file + 9;
        const std::string name = std::filesystem::path(line.substr(from, line.find('"', from) - from)).filename().string();
        std::set<std::string>& failed = failures[name];
        for (std::size_t at = line.find("\"part\": \""); at != std::string::npos; at = line.find("\"part\": \"", at + 1)) {
            const std::size_t part_from = at + 9;
            const std::string part = line.substr(part_from, line.find('"', part_from) - part_from);
            const std::size_t status = line.find("\"status\": \"", part_from);
            if (line.compare(status + 11, 4, "FAIL") == 0) failed.insert(part);
        }
    }
    return failures;
}

struct Pair {
    std::string main;
    std::string rider;
};

std::vector<Pair> corpus_pairs() {
    std::ifstream table(testing::corpus_dir() / "pairs" / "PAIRS.tsv");
    std::vector<Pair> pairs;
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::stringstream fields(line);
        Pair pair;
        std::getline(fields, pair.main, '\t');
        std::getline(fields, pair.rider, '\t');
        pairs.push_back(pair);
    }
    return pairs;
}

int count_in(const TransferOutcome& outcome, const char* section) {
    int count = 0;
    for (const Item& item : *outcome.sections.find(section)) count += static_cast<int>(item.size());
    return count;
}

// Every real rider with tracked changes against its main document (the rider with every change
// rejected), all authors selected: whatever is applied must reject back to the main document, the
// result must read as the rider where everything was applied, what the schema accepted before it
// must accept after, the inputs stay as they were, and a second run over the result adds nothing.
TEST(TransferDocumentsCorpus, EveryPairKeepsThePromises) {
    TempDir out;
    TempDir again;
    const std::filesystem::path pairs = testing::corpus_dir() / "pairs";
    int transferred = 0;
    for (const Pair& pair : corpus_pairs()) {
        SCOPED_TRACE(pair.rider);
        const std::filesystem::path rider = testing::corpus_dir() / "real" / pair.rider;
        const std::string rider_before = file_bytes(rider);
        const std::string main_before = file_bytes(pairs / pair.main);
        const std::filesystem::path output = out / pair.rider;
        const TransferOutcome outcome = transfer_documents(rider, pairs / pair.main, output, everyone(rider));
        EXPECT_THAT(outcome.check, StartsWith("PASSED"));
        for (const auto& [section, items] : outcome.sections)
            for (const Item& item : items)
                for (const Change* record : item) EXPECT_NE(record->status, Status::pending);
        EXPECT_TRUE(file_bytes(rider) == rider_before);
        EXPECT_TRUE(file_bytes(pairs / pair.main) == main_before);

        // Every XML part of the result is well-formed.
        const ZipReader result = ZipReader::open(output);
        for (std::size_t i = 0; i < result.names().size(); ++i) {
            if (result.names()[i].ends_with(".xml") || result.names()[i].ends_with(".rels")) {
                EXPECT_NO_THROW(Document::parse(result.read(i), result.names()[i]));
            }
        }
        if (count_in(outcome, "review") == 0 && count_in(outcome, "not-transferred") == 0) {
            EXPECT_EQ(paragraphs(output), paragraphs(rider));
        }

        const TransferOutcome second = transfer_documents(rider, output, again / pair.rider, everyone(rider));
        EXPECT_THAT(second.check, StartsWith("PASSED"));
        EXPECT_EQ(count_in(second, "applied"), 0);
        EXPECT_EQ(second.comments_added, 0);
        ++transferred;
    }
    EXPECT_GT(transferred, 60);

    if (!testing::VALIDATOR_RUNS) return;
    const auto failed_before = schema_failures_in(pairs);
    const auto failed_after = schema_failures_in(out.path());
    for (const Pair& pair : corpus_pairs()) {
        SCOPED_TRACE(pair.rider);
        const auto before = failed_before.find(pair.main);
        const auto after = failed_after.find(pair.rider);
        ASSERT_NE(after, failed_after.end());
        for (const std::string& part : after->second)
            EXPECT_TRUE(before != failed_before.end() && before->second.count(part) != 0) << part << " fails only after";
    }
}

// The real riders whose tracked changes add and delete rows, insert tables whole or split paragraphs:
// each such result is applied, or waits for review with the reason the user is given; and a table
// the rider inserted at a break of a split paragraph stands between the pieces.
TEST(TransferDocumentsCorpus, CarriesRowsTablesAndSplits) {
    const std::set<std::string> reasons = {NO_ROW_MATCH_REASON,   NO_ROW_PLACE_REASON,     NO_TABLE_PLACE_REASON,
                                           SPLIT_NO_MATCH_REASON, SPLIT_NOT_PLACED_REASON, SPLIT_UNSAFE_REASON};
    const struct {
        const char* rider;
        std::map<Kind, int> applied;  // by kind of result
    } cases[] = {
        {"ptools__RP011-deleted-rows.docx", {{Kind::del_row, 6}}},
        {"ptools__RP012-inserted-rows.docx", {{Kind::new_row, 4}}},
        {"aspose__cell-revisions.docx", {{Kind::new_row, 1}}},
        {"ptools__RP001-tracked-revisions.docx", {{Kind::del_row, 5}, {Kind::new_table, 1}, {Kind::para_split, 2}}},
        // LibreOffice marks the text and paragraphs of its new table inserted, not its rows: the text
        // travels paragraph by paragraph.
        {"docxrs__libreoffice-insert-table.docx", {}},
    };
    TempDir out;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.rider);
        std::string main;
        for (const Pair& pair : corpus_pairs())
            if (pair.rider == test.rider) main = pair.main;
        ASSERT_FALSE(main.empty());
        const std::filesystem::path rider = testing::corpus_dir() / "real" / test.rider;
        const TransferOutcome outcome =
            transfer_documents(rider, testing::corpus_dir() / "pairs" / main, out / test.rider, everyone(rider));
        EXPECT_THAT(outcome.check, StartsWith("PASSED"));
        std::map<Kind, int> applied;
        for (const Change& record : outcome.records) {
            if (record.kind != Kind::new_row && record.kind != Kind::del_row && record.kind != Kind::new_table &&
                record.kind != Kind::para_split)
                continue;
            if (record.status == Status::applied) {
                ++applied[record.kind];
            } else {
                EXPECT_EQ(record.status, Status::review);
                EXPECT_TRUE(reasons.count(record.reason) != 0 || record.reason.starts_with("Contains ")) << record.reason;
            }
        }
        EXPECT_EQ(applied, test.applied);
    }

    // "Order of injection:" and the table after it were typed at a break of a blank line.
    const PartsMap result = load_parts(out / "ptools__RP001-tracked-revisions.docx");
    auto inserted_mark = [](Element paragraph) {
        return paragraph.is(w("p")) && paragraph.child(w("pPr")).child(w("rPr")).child(w("ins"));
    };
    int found = 0;
    for (Element table : result.find("word/document.xml")->root().descendants(w("tbl"))) {
        const Element first = rows_of(table).front();
        if (main_row_text(first) != U"Name of the preparations | No. of injections | Purpose" ||
            !first.child(w("trPr")).child(w("ins")))
            continue;
        ++found;
        EXPECT_TRUE(inserted_mark(table.previous_element()));
        EXPECT_EQ(visible_text(table.previous_element()), U"Order of injection:");
        EXPECT_TRUE(inserted_mark(table.next_element()));
    }
    EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace engine
