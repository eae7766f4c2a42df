// Untracked differences between a rider and its main document.
#include "engine/results/untracked.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/test_docx.h"
#include "engine/results/self_check.h"

namespace engine {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// UntrackedExample; inside the unnamed namespace below it would not be found, and failures would
// not print the two texts in this form.
void PrintTo(const UntrackedExample& example, std::ostream* out) {
    *out << '{' << example.main_text << " | " << example.rider_text << '}';
}

namespace {

using ::testing::HasSubstr;

// Puts each text in a paragraph with a single run. The text goes into the XML unescaped, so it
// must not hold a bare & or <.
PartsMap parts_of(const std::vector<std::string>& paragraphs, testing::TempDir& folder, const std::string& name) {
    std::string body;
    for (const std::string& text : paragraphs) body += "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
    testing::TestPackage::word(body).write(folder / name);
    return load_parts(folder / name);
}

// The tests rely on position and count: "Tenant" stands in entries 0, 2 and 4, and the seven
// entries give the "7 of its 7" expected further down.
const std::vector<std::string> CLAUSES = {
    "The Tenant shall pay the rent monthly.",       "The Landlord shall repair the roof.",
    "The Tenant shall insure the premises.",        "Notices shall be given in writing.",
    "The Tenant shall not assign this lease.",      "The Landlord may enter to inspect.",
    "This lease is governed by the law of England.",
};

TEST(UntrackedDifferences, AreAbsentForOnlyTrackedChanges) {
    testing::TempDir folder;
    // With the insertion rejected, "The " and "lease" join to "The lease", the main text. The
    // preserved space at the end of the first run is what keeps the two words apart.
    testing::TestPackage::word(
        R"(<w:p><w:r><w:t xml:space="preserve">The </w:t></w:r><w:ins w:id="1" w:author="A"><w:r><w:t>new </w:t></w:r></w:ins>)"
        R"(<w:r><w:t>lease</w:t></w:r></w:p>)")
        .write(folder / "rider.docx");
    EXPECT_EQ(untracked_differences(load_parts(folder / "rider.docx"), parts_of({"The lease"}, folder, "main.docx")),
              std::nullopt);
    EXPECT_EQ(describe_untracked(std::nullopt), "");
}

TEST(UntrackedDifferences, ReadTheMainTextFromItsRejectedView) {
    testing::TempDir folder;
    std::vector<std::string> rider = CLAUSES;
    rider[2] = "The Tenant shall insure the building.";
    const PartsMap rider_parts = parts_of(rider, folder, "rider.docx");
    const PartsMap main_parts = parts_of(CLAUSES, folder, "main.docx");
    const std::vector<std::u32string> view = reject_view(main_parts.find("word/document.xml")->root());
    // The rider comes first here and in the PartsMap overload, but second in the one taking two
    // UntrackedSide values.
    const std::optional<UntrackedSummary> summary = untracked_differences(rider_parts, view);
    ASSERT_TRUE(summary.has_value());
    // Compares every field, examples and repeated pairs included, so the two ways of reading the
    // main text cannot drift apart.
    EXPECT_EQ(summary, untracked_differences(rider_parts, main_parts));
    EXPECT_EQ(untracked_differences(rider_parts, std::span<const std::u32string>()), std::nullopt);  // no main text
}

TEST(UntrackedDifferences, CountRecurringReplacementsWithoutPunctuation) {
    testing::TempDir folder;
    std::vector<std::string> rider = CLAUSES;
    // The 6 is the length of "Tenant". A clause without that word would make find return npos and
    // replace throw.
    for (int i : {0, 2, 4}) rider[static_cast<std::size_t>(i)].replace(rider[static_cast<std::size_t>(i)].find("Tenant"), 6, "Lessee");
    // Identical on both sides, this clause separates the change in clause 0 from those in 2 to 4,
    // which gives two places. Its unchanged uses of "Tenant" must not add to the count.
    rider[1] = "The Landlord shall repair the roof, the Tenant, the Tenant.";
    // Here the replaced word carries the full stop, "Tenant." against "Lessee.". It has to count
    // as the same pair as the three bare ones, so 3 + 1 = 4.
    rider[3] = "Notices shall be given in writing to the Lessee.";
    std::vector<std::string> main = CLAUSES;
    main[1] = "The Landlord shall repair the roof, the Tenant, the Tenant.";
    main[3] = "Notices shall be given in writing to the Tenant.";
    const std::optional<UntrackedSummary> summary =
        untracked_differences(parts_of(rider, folder, "rider.docx"), parts_of(main, folder, "main.docx"));
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->places, 2);  // the first clause, and the third to fifth in a row
    EXPECT_FALSE(summary->different);
    EXPECT_EQ(summary->repeated, (std::vector<RepeatedReplacement>{{"Tenant", "Lessee", 4}}));
    EXPECT_THAT(describe_untracked(summary),
                HasSubstr("that AREN'T tracked changes, so they were made with Track Changes off, or the rider began "
                          "from a different version. These differences are not in the result. For example: "
                          "\"Tenant\" replaced by \"Lessee\" 4 times. Compare the two documents in Word"));
}

TEST(UntrackedDifferences, LeaveOutPairsSeenTwice) {
    testing::TempDir folder;
    std::vector<std::string> rider = CLAUSES;
    // Two replacements stay below the minimum of three for a repeated pair.
    for (int i : {0, 4}) rider[static_cast<std::size_t>(i)].replace(rider[static_cast<std::size_t>(i)].find("Tenant"), 6, "Lessee");
    const std::optional<UntrackedSummary> summary =
        untracked_differences(parts_of(rider, folder, "rider.docx"), parts_of(CLAUSES, folder, "main.docx"));
    ASSERT_TRUE(summary.has_value());
    EXPECT_TRUE(summary->repeated.empty());
    // Two separate stretches of one paragraph each give 2 places and 1 + 1 = 2 paragraphs. With no
    // repeated pair the "For example" sentence drops out, although the summary still holds
    // examples.
    EXPECT_EQ(describe_untracked(summary),
              "The rider differs from the main document in 2 places (about 2 paragraphs) that AREN'T tracked changes, "
              "so they were made with Track Changes off, or the rider began from a different version. These "
              "differences are not in the result. Compare the two documents in Word (Review > Compare) before relying "
              "on the result. Where these differences got in the way, changes are listed under Needs review.");
    // The excerpt ends four words after the differing one, so even the single word left over,
    // "monthly.", becomes an ellipsis. Nothing is cut in front, so no ellipsis stands there.
    EXPECT_EQ(summary->examples.front(),
              (UntrackedExample{"The Tenant shall pay the rent \u2026", "The Lessee shall pay the rent \u2026"}));
}

TEST(UntrackedDifferences, ShowNothingForAMissingParagraph) {
    testing::TempDir folder;
    std::vector<std::string> rider = CLAUSES;
    rider.erase(rider.begin() + 3);
    const std::optional<UntrackedSummary> summary =
        untracked_differences(parts_of(rider, folder, "rider.docx"), parts_of(CLAUSES, folder, "main.docx"));
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->examples, (std::vector<UntrackedExample>{{"Notices shall be given in writing.", "(nothing)"}}));
    // The stretch has one main paragraph against none in the rider, and the larger side counts, so
    // this is 1 and both nouns turn singular.
    EXPECT_THAT(describe_untracked(summary), HasSubstr("in 1 place (about 1 paragraph)"));
}

TEST(UntrackedDifferences, RecogniseAnotherDocument) {
    testing::TempDir folder;
    const std::optional<UntrackedSummary> summary = untracked_differences(
        parts_of({"Minutes of the board meeting", "Present: all directors", "Apologies: none"}, folder, "rider.docx"),
        parts_of(CLAUSES, folder, "main.docx"));
    ASSERT_TRUE(summary.has_value());
    EXPECT_TRUE(summary->different);
    // Nothing matches, so the stretch is 7 paragraphs against 3 and counts as 7. The total is also
    // the larger count, which is why the text says 7 though the rider has only 3.
    EXPECT_EQ(describe_untracked(summary),
              "The rider looks like a different document, or a very different version: about 7 of its 7 paragraphs "
              "don't match the main document, even before its tracked changes. Check you chose the right files.");
}

TEST(UntrackedDifferences, ShowWordsAroundTheFirstDifference) {
    testing::TempDir folder;
    const std::string long_main = "one two three four five six seven eight nine ten eleven twelve thirteen";
    // Only the case of one word changes, which must still count as a difference.
    const std::string long_rider = "one two three four five six SEVEN eight nine ten eleven twelve thirteen";
    const std::optional<UntrackedSummary> summary =
        untracked_differences(parts_of({long_rider}, folder, "rider.docx"), parts_of({long_main}, folder, "main.docx"));
    ASSERT_TRUE(summary.has_value());
    // The excerpt keeps five words before the difference and four after it: "two" to "six", then
    // "seven", then "eight" to "eleven". Words are dropped at both ends, hence two ellipses.
    EXPECT_EQ(summary->examples.front(),
              (UntrackedExample{"\u2026 two three four five six seven eight nine ten eleven \u2026",
                                "\u2026 two three four five six SEVEN eight nine ten eleven \u2026"}));
}

}  // namespace
}  // namespace engine
