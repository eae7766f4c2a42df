// Tests of the aligner: where changes land in the main text, and where it refuses to guess.
#include "engine/matching/aligner.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/package/text.h"

namespace engine {
namespace {

struct Case {
    const char* name;
    std::u32string a, b;
    int a0, a1;  // a0 == a1 for an insertion
    std::optional<Place> expected;
};

void _expect_places(std::span<const Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Aligner aligner(c.a, c.b);
        if (c.a0 == c.a1) {
            EXPECT_EQ(aligner.place_insertion(c.a0), c.expected);
        } else {
            EXPECT_EQ(aligner.place_deletion(c.a0, c.a1), c.expected);
        }
    }
}

TEST(WordChar, CoversLettersAndNumeralsOfEveryScript) {
    const struct {
        char32_t c;
        bool expected;
    } cases[] = {
        {U'a', true},       {U'\u00E9', true},  {U'\u0416', true},  {U'\u4E2D', true},      // a, é, Ж, 中
        {U'7', true},       {U'\u0663', true},  {U'\u00B2', true},  {U'\u216B', true},      // 7, ٣, ², Ⅻ
        {U'_', true},       {U'\'', true},      {U'\u2019', true},  {U'\U0001D400', true},  // 𝐀
        {U' ', false},      {U'-', false},      {U'.', false},      {U'\u00A0', false},
        {U'\u2018', false}, {U'\u0301', false}, {U'\uFFFC', false}, {U'\u2011', false},
    };
    for (const auto& [c, expected] : cases) {
        SCOPED_TRACE(to_utf8(std::u32string(1, c)));
        EXPECT_EQ(word_char(c), expected);
    }
}

TEST(Aligner, SplitsAWordOnlyWhereTheRiderDoes) {
    const Case cases[] = {
        {"lease out of underlease, as in the rider", U"the underlease is void", U"the underlease is void", 9, 14,
         Place{9, 14}},
        {"lease, which the main text has as part of underlease", U"the lease is void", U"the underlease is void", 4, 9,
         std::nullopt},
        {"an insertion inside a word the rider keeps whole", U"the lease is void", U"the underlease is void", 4, 4,
         std::nullopt},
    };
    _expect_places(cases);
}

TEST(Aligner, NeedsAgreementOnlyOnSidesThatHaveContext) {
    const Case cases[] = {
        {"at the start, the right side agrees", U"Rent is due on Monday", U"Rent is due on Friday", 0, 0, Place{0, 0}},
        {"at the end, the left side agrees", U"Old words here. The rent is due", U"New words here. The rent is due", 31,
         31, Place{31, 31}},
        {"a whole paragraph deleted", U"Rent is due", U"Rent is due", 0, 11, Place{0, 11}},
    };
    _expect_places(cases);
}

TEST(Aligner, TrustsOneSideFromSixCharactersAndAllTenBeyond) {
    // The left context agrees and the right does not; a0 is the left context's length.
    const Case cases[] = {
        {"3 characters", U"ab wxyz wxyz", U"ab qrst qrst", 3, 3, std::nullopt},
        {"6 characters", U"abcde wxyz wxyz", U"abcde qrst qrst", 6, 6, Place{6, 6}},
        {"9 characters", U"abcdefgh wxyz wxyz", U"abcdefgh qrst qrst", 9, 9, Place{9, 9}},
        {"10 characters", U"abcdefghi wxyz wxyz", U"abcdefghi qrst qrst", 10, 10, Place{10, 10}},
        {"9 of the 10 nearest agree", U"zzabcdefgh wxyz wxyz", U"yyabcdefgh qrst qrst", 11, 11, std::nullopt},
    };
    _expect_places(cases);
}

TEST(Aligner, TrustsOneSideOfAnyLengthForDeletionsOfTwelveOrMore) {
    const Case cases[] = {
        {"12 characters", U"ab abcdefghijkl wxyz", U"ab abcdefghijkl qrst", 3, 15, Place{3, 15}},
        {"11 characters", U"ab abcdefghijk wxyz", U"ab abcdefghijk qrst", 3, 14, std::nullopt},
    };
    _expect_places(cases);
}

TEST(Aligner, PrefersTheTextTheInsertionWasTypedAfter) {
    // Both places pass the context test; the one after "The rent." comes first.
    const Case cases[] = {
        {"after the text before it", U"The rent. Paid monthly", U"The rent. Extra words; Paid monthly", 9, 9,
         Place{9, 9}},
    };
    _expect_places(cases);
}

TEST(Aligner, RefusesRewordedText) {
    const Case cases[] = {
        {"deleting a word the main text changed", U"The Tenant shall pay the rent quarterly in advance.",
         U"The Tenant must pay the rent quarterly in advance.", 11, 16, std::nullopt},
        {"inserting between reworded words", U"The Tenant shall pay the rent.", U"The Lessee must settle the sum.", 16,
         16, std::nullopt},
    };
    _expect_places(cases);
}

TEST(Aligner, SearchesForTheSurroundingsOnlyWhenTheyOccurOnce) {
    // The deleted text's left context is not in the main text, so only the search can place it.
    const Case cases[] = {
        {"once", U"Notice: the rent is due", U"the rent is due; and more", 8, 23, Place{0, 15}},
        {"twice", U"Notice: the rent is due", U"the rent is due; the rent is due", 8, 23, std::nullopt},
    };
    _expect_places(cases);
}

TEST(Aligner, RejectsASearchedPlaceMoreThanThirtyCharactersAway) {
    // The rider's "Notice is given: " places the deletion at 17; the main text has `gap` characters more
    // before the deleted words.
    for (const int gap : {30, 31}) {
        SCOPED_TRACE(std::to_string(gap) + " characters away");
        const std::u32string a = U"Notice is given: the rent is due";
        const std::u32string b =
            U"Notice is given: " + std::u32string(static_cast<std::size_t>(gap - 1), U'-') + U" the rent is due";
        const Aligner aligner(a, b);
        EXPECT_EQ(aligner.place_deletion(17, 32),
                  gap <= 30 ? std::optional<Place>(Place{17 + gap, 32 + gap}) : std::nullopt);
    }
}

TEST(Aligner, CountsRepeatsWithoutOverlaps) {
    const std::u32string dots(13, U'.');
    const Case cases[] = {
        // Overlapping, fourteen dots hold thirteen twice; without overlaps, once.
        {"a run one longer", U"Intro: " + dots, U"Other: " + dots + U".", 7, 20, Place{7, 20}},
        {"a run twice as long", U"Intro: " + dots, U"Other: " + dots + dots, 7, 20, std::nullopt},
    };
    _expect_places(cases);
}

TEST(Aligner, RefusesStretchesOutsideTheRiderText) {
    const Aligner aligner(U"Rent is due", U"Rent is due");
    EXPECT_EQ(aligner.place_deletion(5, 12), std::nullopt);
    EXPECT_EQ(aligner.place_deletion(-1, 2), std::nullopt);
    EXPECT_EQ(aligner.place_insertion(12), std::nullopt);
}

// A paragraph far longer than any a person writes, where the rider changed two places: one in text
// whose words all differ (placed by the words each text has once) and one in text that only repeats
// (placed from the common ends). Character-by-character alignment of the whole would take hours.
TEST(Aligner, PlacesChangesInAHugeParagraph) {
    std::u32string numbered;
    for (int i = 0; i < 20000; ++i) numbered += U"clause" + to_utf32(std::to_string(i)) + U" ";
    std::u32string repeated;
    for (int i = 0; i < 20000; ++i) repeated += U"the rent ";
    const std::u32string main = numbered + repeated;
    const int word = static_cast<int>(numbered.find(U"clause12345 "));
    const std::u32string inserted = U"and also ";
    std::u32string rider = main;
    rider.insert(static_cast<std::size_t>(word), inserted);
    const int deleted_at = static_cast<int>(rider.size()) - 9 * 5000;
    rider.erase(static_cast<std::size_t>(deleted_at), 4);  // "the " of one "the rent " far into the repeats

    const Aligner aligner(rider, main);
    EXPECT_EQ(aligner.place_insertion(word), (Place{word, word}));
    // The inserted words are not in the main text; the rider's "rent" after the erased "the " is,
    // shifted by both changes.
    EXPECT_EQ(aligner.place_deletion(word, word + static_cast<int>(inserted.size())), std::nullopt);
    const int in_main = deleted_at - static_cast<int>(inserted.size()) + 4;
    EXPECT_EQ(aligner.place_deletion(deleted_at, deleted_at + 4), (Place{in_main, in_main + 4}));
    EXPECT_LT(aligner.blocks().size(), 10u);
}

}  // namespace
}  // namespace engine
