// Renaming the first author of every real document with changes or comments.
#include <gtest/gtest.h>

#include "engine/package/package.h"
#include "engine/package/test_docx.h"
#include "engine/package/zip.h"
#include "engine/rename/rename.h"

namespace engine {
namespace {

// Renames one author per document, then tests the result three ways: the rename's own check, a
// fresh count of authors, and a comparison of the archives entry by entry.
TEST(RenameCorpus, ChangesOnlyTheNamesOfEveryRealDocument) {
    testing::TempDir out;
    int renamed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testing::corpus_dir() / "real")) {
        if (entry.path().extension() != ".docx") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::map<std::string, int> before = document_authors(Package::open(entry.path()));
        // Records without any author count as "Unknown" and cannot be renamed.
        auto first = std::find_if(before.begin(), before.end(), [](const auto& author) { return author.first != "Unknown"; });
        // Documents with no named author are skipped and do not count towards the total at the
        // end.
        if (first == before.end()) continue;
        const std::string old_name = first->first;
        const std::filesystem::path copy = out / entry.path().filename().string();
        const RenameResult result = rename_authors(entry.path(), copy, {old_name}, "Corvalen Test Author", "CT");
        EXPECT_EQ(result.check, "PASSED (only the author names changed; all text and tracked changes are as before)");

        std::map<std::string, int> expected = before;
        // Counts move from the old name to the new one: {A: 3, B: 1} becomes {B: 1, new: 3}. The
        // old count must be read before its key is erased.
        expected["Corvalen Test Author"] += expected[old_name];
        expected.erase(old_name);
        EXPECT_EQ(document_authors(Package::open(copy)), expected);

        // Entries whose content is unchanged are the input's bytes exactly, as stored.
        const ZipReader input = ZipReader::open(entry.path());
        const ZipReader output = ZipReader::open(copy);
        // Stops the test on a mismatch, because the loop below uses one index for both archives.
        ASSERT_EQ(output.names(), input.names());
        for (std::size_t i = 0; i < input.names().size(); ++i) {
            const std::string& name = input.names()[i];
            if (input.read(i) == output.read(i)) {
                EXPECT_TRUE(input.read_raw(i) == output.read_raw(i)) << name;
            } else {
                // An entry that differs must be of a kind the rename may rewrite.
                EXPECT_TRUE(name.ends_with(".xml") && (name.starts_with("word/") || name == "docProps/core.xml")) << name;
            }
        }
        ++renamed;
    }
    // Keeps the test from passing on an empty or shrunken corpus; at least 61 documents must have
    // been renamed.
    EXPECT_GT(renamed, 60);
}

}  // namespace
}  // namespace engine
