// The shared fixture of the transfer's tests.
#include "engine/transfer/transfer_test_fixture.h"

#include <utility>

#include "engine/package/tables.h"
#include "engine/package/text.h"
#include "engine/results/self_check.h"

namespace engine::testing {
namespace {

// Builds small tracked-change snippets of WordprocessingML, then lets a constructor run one whole
// transfer whose results the other methods query. The constructor writes both inputs to the run's
// folder, transfers, and reads the result back. Later methods read either the stored outcome and
// output or the files left in that folder.
constexpr const char* ANN_STAMP = R"(w:author="Ann" w:date="2026-11-03T10:15:00Z")";

}  // namespace

std::string p(const std::string& text) { return "<w:p>" + r(text) + "</w:p>"; }
// The text is spliced in unescaped, so it must already be valid XML content; the preserve
// attribute keeps leading and trailing spaces.
std::string r(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
std::string ins(const std::string& text, const std::string& author, int id) {
    return "<w:ins w:id=\"" + std::to_string(id) + "\" w:author=\"" + author +
           "\" w:date=\"2026-11-03T10:15:00Z\"><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:ins>";
}
std::string del(const std::string& text, int id) {
    return "<w:del w:id=\"" + std::to_string(id) + "\" w:author=\"Ann\"><w:r><w:delText xml:space=\"preserve\">" + text +
           "</w:delText></w:r></w:del>";
}
std::string mark_inserted(const std::string& before_mark) {
    // What the caller passes goes first because the schema puts the mark's run properties after
    // most other paragraph properties.
    return "<w:pPr>" + before_mark + R"(<w:rPr><w:ins w:id="90" )" + ANN_STAMP + "/></w:rPr></w:pPr>";
}
std::string mark_deleted(const std::string& before_mark) {
    return "<w:pPr>" + before_mark + R"(<w:rPr><w:del w:id="91" )" + ANN_STAMP + "/></w:rPr></w:pPr>";
}

TransferRun::TransferRun(const std::string& main_body, const std::string& rider_body, const std::string& main_header,
                         const std::string& rider_header) {
    TestPackage main = TestPackage::word(main_body);
    if (!main_header.empty()) main.add("word/header1.xml", main_header);
    main.write(folder / "main.docx");
    TestPackage rider = TestPackage::word(rider_body);
    if (!rider_header.empty()) rider.add("word/header1.xml", rider_header);
    rider.write(folder / "rider.docx");
    // Only Ann is selected, so a change that a test gives to another author falls outside the
    // selection.
    outcome = transfer_documents(folder / "rider.docx", folder / "main.docx", folder / "out.docx", {"Ann"});
    output = load_parts(folder / "out.docx");
}

std::vector<const Change*> TransferRun::records() const {
    std::vector<const Change*> out;
    // The pointers lead into this run's own outcome, so they must not outlive it.
    for (const Change& record : outcome.records) out.push_back(&record);
    return out;
}

std::vector<const Change*> TransferRun::records(Kind kind) const {
    std::vector<const Change*> out;
    for (const Change& record : outcome.records)
        if (record.kind == kind) out.push_back(&record);
    return out;
}

Element TransferRun::body() const { return output.find("word/document.xml")->root().child(w("body")); }

std::vector<std::u32string> TransferRun::texts() const {
    // A paragraph whose mark is deleted runs on into the next one, as a word processor shows it.
    std::vector<std::u32string> out;
    std::u32string text;
    for (Element paragraph : body().descendants(w("p"))) {
        text += visible_text(paragraph);
        // The exchange empties the accumulator for the next paragraph. With "A" under a deleted
        // mark and then "B", nothing is pushed after "A", and "AB" is pushed after "B".
        if (!paragraph.child(w("pPr")).child(w("rPr")).child(w("del"))) out.push_back(std::exchange(text, U""));
    }
    // A last paragraph with a deleted mark has no successor to join, so its leftover text is
    // pushed here, unless it is empty.
    if (!text.empty()) out.push_back(text);
    return out;
}

std::vector<std::u32string> TransferRun::rows() const {
    std::vector<std::u32string> out;
    for (Element row : body().descendants(w("tr"))) out.push_back(main_row_text(row));
    return out;
}

std::vector<std::u32string> TransferRun::rejected() const {
    return reject_view(output.find("word/document.xml")->root());
}

std::vector<std::u32string> TransferRun::main_rejected() const {
    return reject_view(load_parts(folder / "main.docx").find("word/document.xml")->root());
}

int TransferRun::count(Status status) const {
    int found = 0;
    for (const Change& record : outcome.records) found += record.status == status;
    return found;
}

TransferRun::SecondRun TransferRun::again() const {
    // The first result now serves as the main document, and the new output gets its own name so
    // that out.docx stays as the other methods expect it.
    const TransferOutcome second =
        transfer_documents(folder / "rider.docx", folder / "out.docx", folder / "again.docx", {"Ann"});
    SecondRun counts;
    counts.comments = second.comments_added;
    for (const Change& record : second.records) {
        counts.applied += record.status == Status::applied;
        counts.review += record.status == Status::review;
    }
    return counts;
}

// The qualifier is needed because the member's name hides the free function's.
std::string TransferRun::schema_failures() const { return testing::schema_failures(folder / "out.docx"); }

}  // namespace engine::testing
