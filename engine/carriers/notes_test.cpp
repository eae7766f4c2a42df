// New footnotes and endnotes carried into the main document, through whole transfers.
#include "engine/carriers/notes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/carriers/media_test_fixture.h"
#include "engine/package/text.h"

namespace engine {
namespace {

using ::testing::StartsWith;
using testing::CarrierRun;
using testing::FixtureDocument;
using testing::part_xml;

std::string note(const char* tag, const std::string& id, const std::string& text, const std::string& type = "") {
    return "<w:" + std::string(tag) + " w:id=\"" + id + "\"" + (type.empty() ? "" : " w:type=\"" + type + "\"") +
           "><w:p><w:r><w:" + tag + "Ref/></w:r><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p></w:" +
           tag + ">";
}

std::string separators(const char* tag, const std::string& first, const std::string& second) {
    return "<w:" + std::string(tag) + " w:id=\"" + first + "\" w:type=\"separator\"><w:p><w:r><w:separator/></w:r></w:p></w:" +
           tag + ">" + "<w:" + tag + " w:id=\"" + second +
           "\" w:type=\"continuationSeparator\"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:" + tag + ">";
}

std::string reference(const char* tag, const std::string& id) {
    return "<w:r><w:" + std::string(tag) + "Reference w:id=\"" + id + "\"/></w:r>";
}

std::string text_run(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
std::string inserted(const std::string& content) {
    return R"(<w:ins w:id="50" w:author="Ann" w:date="2026-11-03T10:15:00Z">)" + content + "</w:ins>";
}

struct NoteView {
    std::string id;
    std::u32string text;
    friend bool operator==(const NoteView&, const NoteView&) = default;
};
std::vector<NoteView> notes_of(const CarrierRun& run, const char* part, const char* tag) {
    std::vector<NoteView> found;
    for (Element item : run.output.find(part)->root().children(w(tag)))
        found.push_back({item.attribute_or(w("id"), ""), visible_text(item)});
    return found;
}
std::vector<std::string> reference_ids(const CarrierRun& run, const char* tag) {
    std::vector<std::string> ids;
    for (Element item : run.output.find("word/document.xml")->root().descendants(w(tag)))
        ids.push_back(item.attribute_or(w("id"), ""));
    return ids;
}

// A new footnote between two existing ones takes its place in reading order, in the part and in the
// references; the ordinary notes are numbered above the separators' ids, whichever those are.
TEST(NotesBridge, RenumbersANewFootnoteIntoReadingOrderAboveTheSeparators) {
    const struct {
        std::string first_separator, second_separator, first_id, second_id, ids[3];
    } cases[] = {
        {"-1", "0", "1", "2", {"1", "2", "3"}},
        {"0", "1", "2", "3", {"2", "3", "4"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.second_separator);
        const std::string body_start = "<w:p>" + text_run("First.") + reference("footnote", test.first_id) + "</w:p>";
        const std::string body_end = "<w:p>" + text_run("Third.") + reference("footnote", test.second_id) + "</w:p>";
        const std::string shared = separators("footnote", test.first_separator, test.second_separator) +
                                   note("footnote", test.first_id, "one") + note("footnote", test.second_id, "three");
        FixtureDocument main{body_start + "<w:p>" + text_run("Second.") + "</w:p>" + body_end, "", "",
                         {{"word/footnotes.xml", part_xml("footnotes", shared)}}};
        FixtureDocument rider{body_start + "<w:p>" + text_run("Second.") + inserted(reference("footnote", "7")) + "</w:p>" + body_end,
                          "", "", {{"word/footnotes.xml", part_xml("footnotes", shared + note("footnote", "7", "two"))}}};
        const CarrierRun run(main, rider);
        EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));
        EXPECT_EQ(run.count(Status::applied), 1);
        const std::vector<NoteView> expected = {{test.first_separator, U""},
                                                {test.second_separator, U""},
                                                {test.ids[0], U"one"},
                                                {test.ids[1], U"two"},
                                                {test.ids[2], U"three"}};
        EXPECT_EQ(notes_of(run, "word/footnotes.xml", "footnote"), expected);
        EXPECT_EQ(reference_ids(run, "footnoteReference"),
                  (std::vector<std::string>{test.ids[0], test.ids[1], test.ids[2]}));
        EXPECT_EQ(run.rejected(), run.main_rejected());
    }
}

// Without a footnotes part the main document takes no new footnote, but an endnote is judged by the
// endnotes part alone; a drafting note in the new endnote is cut out and reported as the endnote's.
TEST(NotesBridge, JudgesEachKindByItsOwnPartAndCutsDraftingNotes) {
    const std::string endnotes = separators("endnote", "-1", "0");
    FixtureDocument main{"<w:p>" + text_run("Alpha.") + "</w:p><w:p>" + text_run("Beta.") + "</w:p>", "", "",
                     {{"word/endnotes.xml", part_xml("endnotes", endnotes)}}};
    FixtureDocument rider{"<w:p>" + text_run("Alpha.") + inserted(reference("endnote", "3")) + "</w:p><w:p>" + text_run("Beta.") +
                          inserted(reference("footnote", "2")) + "</w:p>",
                      "", "",
                      {{"word/endnotes.xml",
                        part_xml("endnotes", endnotes + R"(<w:endnote w:id="3"><w:p>)" +
                                                 inserted(text_run("Explained [DP check this] here.")) + "</w:p></w:endnote>")},
                       {"word/footnotes.xml", part_xml("footnotes", separators("footnote", "-1", "0") + note("footnote", "2", "x"))}}};
    TransferOptions options;
    options.ignore_labels = {U"DP"};
    const CarrierRun run(main, rider, options);
    EXPECT_THAT(run.outcome.check, StartsWith("PASSED"));
    EXPECT_FALSE(run.output.contains("word/footnotes.xml"));
    const std::vector<NoteView> expected = {{"-1", U""}, {"0", U""}, {"1", U"Explained here."}};
    EXPECT_EQ(notes_of(run, "word/endnotes.xml", "endnote"), expected);
    EXPECT_EQ(reference_ids(run, "endnoteReference"), std::vector<std::string>{"1"});
    EXPECT_TRUE(reference_ids(run, "footnoteReference").empty());
    int skipped = 0;
    for (const Change& record : run.outcome.records) {
        if (record.status == Status::skipped) {
            ++skipped;
            EXPECT_EQ(record.where, "Endnote");
            EXPECT_EQ(record.author, "Ann");
        } else if (record.status == Status::review) {
            EXPECT_EQ(record.reason, "Contains a footnote that can't be copied (the main document may have no footnotes yet).");
        }
    }
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(run.count(Status::review), 1);
    EXPECT_EQ(run.rejected(), run.main_rejected());
}

}  // namespace
}  // namespace engine
