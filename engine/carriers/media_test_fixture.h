// What the media and notes tests share: small packages with pictures, charts and notes, and a whole run of
// one rider into one main document with the result read back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/package/package.h"
#include "engine/package/test_docx.h"
#include "engine/transfer/driver.h"

namespace engine::testing {

// A package around a document body with further entries; `types` are extra children of the content
// types' root, `document_rels` the relationships of the document part.
struct FixtureDocument {
    std::string body;
    std::string types;
    std::string document_rels;
    std::vector<std::pair<std::string, std::string>> entries;
};
TestPackage package_of(const FixtureDocument& document);
// A relationships part holding these relationships.
std::string rels_xml(const std::string& relationships);
// A story part of another kind (w:hdr, w:footnotes, ...) around its content.
std::string part_xml(const std::string& root, const std::string& content);
// An inline picture whose blip names `id`, with a drawing id.
std::string picture_run(const std::string& id, int drawing_id = 1);

// The rider transferred into the main document with Ann selected, the result read back.
struct CarrierRun {
    TempDir folder;
    TransferOutcome outcome;
    PartsMap output;

    CarrierRun(const FixtureDocument& main, const FixtureDocument& rider, const TransferOptions& options = {});
    // An entry of the result as bytes; empty when it has none.
    std::string entry(const std::string& name) const;
    // The records of the run's changes, by status.
    int count(Status status) const;
    // The result's document part with every change rejected, and the main document's.
    std::vector<std::u32string> rejected(const std::string& part = "word/document.xml") const;
    std::vector<std::u32string> main_rejected(const std::string& part = "word/document.xml") const;
    // What the schema validator says of the result: empty when every part passes.
    std::string schema_failures() const;
};

}  // namespace engine::testing
