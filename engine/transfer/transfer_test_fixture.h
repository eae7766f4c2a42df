// What the transfer's tests share: markup snippets of tracked changes, and a whole run of a rider body
// into a main body with what the user sees of its result.
#pragma once

#include <string>
#include <vector>

#include "engine/package/package.h"
#include "engine/package/records.h"
#include "engine/package/test_docx.h"
#include "engine/transfer/driver.h"

namespace engine::testing {

// A paragraph of one plain run, a plain run, and Ann's dated insertion and deletion of some text.
std::string p(const std::string& text);
std::string r(const std::string& text);
std::string ins(const std::string& text, const std::string& author = "Ann", int id = 1);
std::string del(const std::string& text, int id = 2);

// The paragraph properties of a paragraph whose mark Ann inserted or deleted, with what goes before
// the mark properties.
std::string mark_inserted(const std::string& before_mark = "");
std::string mark_deleted(const std::string& before_mark = "");


// Both bodies saved as packages, each with its header part when one is given, the rider transferred
// into the main document with Ann selected, the result read back.
struct TransferRun {
    TempDir folder;
    TransferOutcome outcome;
    PartsMap output;

    TransferRun(const std::string& main_body, const std::string& rider_body, const std::string& main_header = "",
                const std::string& rider_header = "");

    std::vector<const Change*> records() const;
    // Of the records, those of one kind.
    std::vector<const Change*> records(Kind kind) const;
    // The result's paragraphs at any depth with every change accepted, in document order: one whose
    // mark is deleted joined to the next.
    std::vector<std::u32string> texts() const;
    // The result's table rows at any depth with every change accepted, as main_row_text reads them.
    std::vector<std::u32string> rows() const;
    // The result's body with every change rejected, and the main document's so read.
    std::vector<std::u32string> rejected() const;
    std::vector<std::u32string> main_rejected() const;
    Element body() const;
    // What the schema validator says of the result: empty when every part passes.
    std::string schema_failures() const;
    // How many results a run has with the status.
    int count(Status status) const;
    // A second run of the same rider over the result, which should find everything there: nothing to
    // apply, and nothing for review beyond what the first run left.
    struct SecondRun {
        int applied = 0;
        int review = 0;
        int comments = 0;  // review comments added
    };
    SecondRun again() const;
};

}  // namespace engine::testing
