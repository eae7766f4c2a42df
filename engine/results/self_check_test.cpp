// The self-check on small documents edited the way the editor edits them.
#include "engine/results/self_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/test_docx.h"

namespace engine {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;
using testing::TestPackage;

// The SelfCheck tests write a small package to disk, change the parsed copy in memory where the
// case needs it, and ask self_check whether rejecting the tracked changes leads back to what is on
// disk. The file has to keep the original text, so load comes first and replace_body touches only
// the parts. Expected messages are compared word for word or by a fragment, so rewording one in
// the check means changing it here too. The last test calls reject_view directly, without a
// package. PASSED stops before the closing bracket because the message may continue with a count
// of existing changes.
constexpr const char* PASSED =
    "PASSED (rejecting every transferred change gives back the original main document exactly, text and formatting";

class SelfCheck : public ::testing::Test {
protected:
    // Each call overwrites main_, so the file holds the original of the latest load only. A
    // footnotes part is added only when `footnotes` is not empty.
    PartsMap load(const std::string& body, const std::string& footnotes = "") {
        TestPackage package = TestPackage::word(body);
        if (!footnotes.empty())
            package.add("word/footnotes.xml",
                        std::string("<w:footnotes ") + testing::WORD_NAMESPACES + ">" + footnotes + "</w:footnotes>");
        package.write(main_);
        return load_parts(main_);
    }
    // Replaces the body of the loaded main document with new markup, as edits would leave it.
    static void replace_body(PartsMap& parts, const std::string& body) {
        Document edited = testing::body_part(body);
        Element old_body = parts.find("word/document.xml")->root().child(w("body"));
        // The old body marks the place for the new one, so it can be removed only after the
        // insertion. The new markup belongs to another document, hence the import_copy before it
        // joins this tree.
        old_body.insert_before(import_copy(edited.root().child(w("body")), old_body));
        old_body.remove();
    }
    // Declared before main_, whose initialiser uses it; members are initialised in declaration
    // order.
    TempDir folder_;
    std::filesystem::path main_ = folder_ / "main.docx";
};

// load runs while the arguments are evaluated, so the file is written before self_check opens it.
TEST_F(SelfCheck, PassesWithoutEditsAndCountsExistingChanges) {
    EXPECT_EQ(self_check(main_, load("<w:p><w:r><w:t>lease</w:t></w:r></w:p>")), std::string(PASSED) + ")");
    std::string many;
    // A count above 999 makes the expected message show its thousands separator.
    for (int i = 0; i < 1234; ++i) many += R"(<w:ins w:id=")" + std::to_string(i) + R"(" w:author="Ann"><w:r><w:t>x</w:t></w:r></w:ins>)";
    EXPECT_EQ(self_check(main_, load("<w:p>" + many + "</w:p>")),
              std::string(PASSED) + ", and all 1,234 of its existing tracked changes are untouched)");
}

// Rejecting has to undo four kinds of edit. Dropping "new " and restoring "old " gives "The old
// lease", the added paragraph disappears together with its mark, and the empty properties inside
// rPrChange take the bold off "End".
TEST_F(SelfCheck, PassesForGenuineTrackedEdits) {
    PartsMap parts = load(R"(<w:p><w:r><w:t xml:space="preserve">The old lease</w:t></w:r></w:p><w:p><w:r><w:t>End</w:t></w:r></w:p>)");
    replace_body(parts,
                 R"(<w:p><w:r><w:t xml:space="preserve">The </w:t></w:r>)"
                 R"(<w:del w:id="1" w:author="A"><w:r><w:delText xml:space="preserve">old </w:delText></w:r></w:del>)"
                 R"(<w:ins w:id="2" w:author="A"><w:r><w:t xml:space="preserve">new </w:t></w:r></w:ins>)"
                 R"(<w:r><w:t>lease</w:t></w:r></w:p>)"
                 // a whole inserted paragraph: its mark and its text are insertions
                 R"(<w:p><w:pPr><w:rPr><w:ins w:id="3" w:author="A"/></w:rPr></w:pPr>)"
                 R"(<w:ins w:id="4" w:author="A"><w:r><w:t>Added</w:t></w:r></w:ins></w:p>)"
                 R"(<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id="5" w:author="A"><w:rPr/></w:rPrChange></w:rPr>)"
                 R"(<w:t>End</w:t></w:r></w:p>)");
    EXPECT_EQ(self_check(main_, parts), std::string(PASSED) + ")");
}

// "monthly" becomes "weekly" with no ins or del around it, so rejecting has nothing to undo. The
// message quotes the original's wording, cut after 50 characters, which is why it ends in "firs".
TEST_F(SelfCheck, FailsOnAnUntrackedTextEdit) {
    PartsMap parts = load(R"(<w:p><w:r><w:t>The rent is payable monthly in advance on the first day</w:t></w:r></w:p>)");
    replace_body(parts, R"(<w:p><w:r><w:t>The rent is payable weekly in advance on the first day</w:t></w:r></w:p>)");
    EXPECT_EQ(self_check(main_, parts),
              "FAILED in word/document.xml: rejecting the changes doesn't restore the original near \"The rent is "
              "payable monthly in advance on the firs\". Please check the output carefully.");
}

TEST_F(SelfCheck, JudgesAgainstAReferenceTakenBeforeTheEdits) {
    const std::string deletion = R"(<w:del w:id="7" w:author="Ben"><w:r><w:delText>old </w:delText></w:r></w:del>)";
    PartsMap parts = load("<w:p>" + deletion + R"(<w:r><w:t>rent is payable monthly</w:t></w:r></w:p>)");
    const SelfCheckReference original = self_check_reference(parts);
    replace_body(parts, "<w:p>" + deletion + R"(<w:r><w:t>rent is payable weekly</w:t></w:r></w:p>)");
    // The verdict a fresh load of the package gives, without that load.
    EXPECT_EQ(self_check(original, parts), self_check(main_, parts));
    // Equal verdicts could also be two passes, so this pins down that both are the failure.
    EXPECT_THAT(self_check(original, parts), HasSubstr("FAILED in word/document.xml"));
    // The same reference is used again after a second edit. It holds copies, so changing the tree
    // it was taken from does not alter it, and putting the original text back turns the verdict
    // into a pass.
    replace_body(parts, "<w:p>" + deletion + R"(<w:r><w:t>rent is payable monthly</w:t></w:r></w:p>)");
    EXPECT_EQ(self_check(original, parts),
              std::string(PASSED) + ", and all 1 of its existing tracked changes are untouched)");
}

// The text is the same before and after, so only the formatting comparison can catch this:
// rejecting the bold leaves plain characters where the original has italic ones.
TEST_F(SelfCheck, FailsOnFormattingThatRejectingDoesNotRestore) {
    PartsMap parts = load(R"(<w:p><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">Clause one. </w:t></w:r>)"
                          R"(<w:r><w:t>Clause two.</w:t></w:r></w:p>)");
    // The change record lost the italic the run had before.
    replace_body(parts, R"(<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id="1" w:author="A"><w:rPr/></w:rPrChange></w:rPr>)"
                        R"(<w:t xml:space="preserve">Clause one. </w:t></w:r><w:r><w:t>Clause two.</w:t></w:r></w:p>)");
    EXPECT_EQ(self_check(main_, parts),
              "FAILED in word/document.xml: rejecting the changes doesn't restore the original formatting near "
              "\"Clause one. Clause two.\". Please check the output carefully.");
}

// The deletion is identical down to its date, and the text does not change. Only its parent
// differs, hyperlink instead of p, and the parent is part of the fingerprint, so the original's
// one occurrence is no longer found.
TEST_F(SelfCheck, FailsWhenAnExistingChangeMoves) {
    const std::string deletion =
        R"(<w:del w:id="7" w:author="Ben" w:date="2026-01-02T03:04:05Z"><w:r><w:delText>old words</w:delText></w:r></w:del>)";
    PartsMap parts = load("<w:p>" + deletion + "</w:p>");
    replace_body(parts, R"(<w:p><w:hyperlink>)" + deletion + "</w:hyperlink></w:p>");
    EXPECT_EQ(self_check(main_, parts),
              "FAILED: 1 of the main document's existing tracked changes changed or went missing, e.g. Ben's del "
              "\"old words\" in word/document.xml. Please check the output carefully.");
}

TEST_F(SelfCheck, LeavesCopiedNotesOutAndIgnoresNoteOrder) {
    const std::string separator = R"(<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>)";
    const std::string first = R"(<w:footnote w:id="1"><w:p><w:r><w:t>First note</w:t></w:r></w:p></w:footnote>)";
    const std::string second = R"(<w:footnote w:id="2"><w:p><w:r><w:t>Second note</w:t></w:r></w:p></w:footnote>)";
    PartsMap parts = load("<w:p/>", separator + first + second);
    Element notes = parts.find("word/footnotes.xml")->root();
    // Renumbered and reordered, with a new note copied in.
    notes.child_elements()[1].set_attribute(w("id"), "5");
    // Index 1 is the first real note, because the separator is at 0. Moving it to the end leaves
    // the order separator, second, first.
    notes.append(notes.child_elements()[1].remove());
    // body_part serves only to parse the note markup. `copied` must be the element that append
    // returns, the one inside the notes tree, since that is what the skip list has to name.
    const Element copied = notes.append(import_copy(
        testing::body_part(R"(<w:footnote w:id="9"><w:p><w:ins w:id="3" w:author="A"><w:r><w:t>New</w:t></w:r></w:ins></w:p></w:footnote>)")
            .root()
            .child(w("body"))
            .first_element(),
        notes));
    const Element skip[] = {copied};
    EXPECT_EQ(self_check(main_, parts, skip), std::string(PASSED) + ")");
    // Without the skip list the new note counts as a unit the original lacks. Its inserted text is
    // rejected away, but the note itself remains.
    EXPECT_THAT(self_check(main_, parts), HasSubstr("FAILED in word/footnotes.xml"));
}

// Word cannot reject away the last mark of a story, nor the mark right before a table: a new
// paragraph carried there with its own mark inserted stays behind, empty, and that is a difference.
TEST_F(SelfCheck, FailsOnANewParagraphThatRejectingLeavesBehindEmpty) {
    const std::string lease = R"(<w:p><w:r><w:t>The lease</w:t></w:r></w:p>)";
    const std::string table = R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Rent</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)";
    const std::string added = R"(<w:p><w:pPr><w:rPr><w:ins w:id="3" w:author="A"/></w:rPr></w:pPr>)"
                              R"(<w:ins w:id="4" w:author="A"><w:r><w:t>Added</w:t></w:r></w:ins></w:p>)";
    // Each case puts the same added paragraph where no following paragraph can absorb it: last in
    // the story, before a table, or last in a cell.
    const struct {
        const char* what;
        std::string main, edited;
    } cases[] = {
        {"at the end of the story", lease, lease + added},
        {"right before a table", lease + table + lease, lease + added + table + lease},
        {"at the end of a cell", table, R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Rent</w:t></w:r></w:p>)" + added +
                                            "</w:tc></w:tr></w:tbl>"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        PartsMap parts = load(test.main);
        replace_body(parts, test.edited);
        EXPECT_THAT(self_check(main_, parts), HasSubstr("FAILED in word/document.xml: rejecting the changes doesn't "
                                                        "restore the original near"));
    }
}

// "Head" has an inserted mark, so rejecting runs it into the next paragraph and leaves one line
// feed, after "ing". The text "row" is not marked as inserted itself; it goes because its table
// row is. The body is a single unit, hence one string.
TEST(RejectView, JoinsAParagraphWhoseMarkIsInserted) {
    const Document part = testing::body_part(
        R"(<w:p><w:pPr><w:rPr><w:ins w:id="1" w:author="A"/></w:rPr></w:pPr><w:r><w:t>Head</w:t></w:r></w:p>)"
        R"(<w:p><w:r><w:t>ing</w:t></w:r></w:p>)"
        R"(<w:tbl><w:tr><w:trPr><w:ins w:id="2" w:author="A"/></w:trPr><w:tc><w:p><w:r><w:t>row</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)");
    EXPECT_EQ(reject_view(part.root()), (std::vector<std::u32string>{U"Heading\n"}));
}

}  // namespace
}  // namespace engine
