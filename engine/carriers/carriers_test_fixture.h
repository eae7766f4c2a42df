// What the carriers' tests share: rider comments in markup, and a whole run between two packages
// built in code with the result read back.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/package/package.h"
#include "engine/package/test_docx.h"
#include "engine/transfer/driver.h"

namespace engine::testing {

// A comment of one paragraph; `para_id` is its w14:paraId, left out when empty.
std::string comment(int id, const std::string& author, const std::string& text, const std::string& para_id = "",
                    const std::string& more = "");
std::string comments_part(const std::string& comments);
// A comments-extended part around w15:commentEx entries.
std::string extended_part(const std::string& entries);
std::string comment_ex(const std::string& para_id, const std::string& done, const std::string& parent = "");
// The three markers of a comment in the story text.
std::string range_start(int id);
std::string range_end(int id);
std::string mark(int id);

// The two packages saved, the rider transferred into the main document, the result read back.
struct CommentRun {
    TempDir folder;
    TransferOutcome outcome;
    PartsMap output;
    std::optional<Document> comments;
    std::optional<Document> extended;

    CommentRun(const TestPackage& main, const TestPackage& rider, const std::set<std::string>& selected = {"Ann"},
               TransferOptions options = {});

    std::vector<const Change*> records(Kind kind) const;
    Element body() const;
    // The visible text between the comment's range markers in the result's body, and whether the
    // comment mark follows its end marker (or the insertion holding it); no value when not.
    std::optional<std::u32string> covered(const std::string& id) const;
    // The copied comments' ids in the result's comments part, in order.
    std::vector<std::string> comment_ids() const;
    // What the schema validator says of the result: empty when every part passes.
    std::string schema_failures() const;
};

}  // namespace engine::testing
