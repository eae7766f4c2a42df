// Tests of paragraph matching: similarity, phrases, and how the matcher chooses among the main texts.
#include "engine/matching/matcher.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/package/text.h"

namespace engine {
namespace {

// A sentence of `count` distinct words of seven characters, with one character changed in word `changed`.
std::u32string _words(int count, int changed = -1) {
    std::u32string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += U' ';
        // Numbering from 100 keeps each number at three digits for up to 900 words, so 30 words
        // come to 30 * 7 + 29 spaces = 239 characters.
        std::u32string word = U"word" + to_utf32(std::to_string(100 + i));
        // Word 4 becomes "vord104", which equals no other word of the sentence, so a change costs
        // exactly one word in the ratio over words.
        if (i == changed) word[0] = U'v';
        text += word;
    }
    return text;
}

// Each expected value is twice the matches over both lengths added. "abcd" and "abce" share 3
// characters: 6 / 8 = 0.75. One changed word leaves 29 of 30: 58 / 60. "word100" matches 7
// characters of 7 + 239: 14 / 246, where the ratio over words would have given 2 / 31.
TEST(Similarity, ComparesCharactersOfShortTextsAndWordsOfLongOnes) {
    const std::u32string long_text = _words(30);  // 239 characters
    const struct {
        const char* name;
        std::u32string a, b;
        double expected;
    } cases[] = {
        {"either empty", U"", U"abc", 0.0},
        {"short, by characters", U"abcd", U"abce", 0.75},
        {"long, one word of thirty changed", long_text, _words(30, 4), 58.0 / 60.0},
        {"the shorter decides: short against long", U"word100", long_text, 14.0 / 246.0},
    };
    for (const auto& [name, a, b, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_DOUBLE_EQ(similarity(a, b), expected);
    }
}

// The expected phrases stand in sorted order because the vectors are compared element by element.
// The five words of "The rent is the rent" give three windows, starting at "the", "rent" and "is",
// and the last of these sorts first.
TEST(Shingles, AreTheLowerCasedThreeWordPhrases) {
    const struct {
        std::u32string_view norm;
        std::vector<std::u32string> expected;
    } cases[] = {
        {U"", {}},
        {U"Rent", {U"rent"}},
        {U"Rent PAYABLE", {U"rent payable"}},
        {U"The rent is the rent", {U"is the rent", U"rent is the", U"the rent is"}},
        {U"a\u00A0b  c", {U"a b c"}},                                  // a no-break space separates words too
        {U"\u039F\u0394\u039F\u03A3", {U"\u03BF\u03B4\u03BF\u03C2"}},  // a final capital sigma lowers to a final sigma
    };
    for (const auto& [norm, expected] : cases) {
        SCOPED_TRACE(to_utf8(norm));
        EXPECT_EQ(shingles(norm), expected);
    }
}

TEST(Matcher, FindsAUniqueTextWhateverItsNeighbours) {
    const std::vector<std::u32string> texts = {U"Alpha clause one.", U"Beta  clause two.", U"Gamma clause three."};
    // The digits share no character with any of the texts, so as neighbours they resemble nothing.
    // A text that occurs once must be found all the same.
    const std::optional<MatchContext> contexts[] = {std::nullopt, MatchContext{U"0123456789", U"9876543210"}};
    for (const auto& ctx : contexts) {
        SCOPED_TRACE(ctx ? "with unrelated neighbours" : "without context");
        // Each pass needs a fresh matcher, because the match in the first pass uses item 1 up.
        Matcher matcher(texts);
        // The item has a double space, the query a tab and outer blanks; they are equal only after
        // both are normalised.
        EXPECT_EQ(matcher.match(U" Beta clause\ttwo. ", ctx), 1);
        EXPECT_TRUE(matcher.is_used(1));
        EXPECT_EQ(matcher.hint(), 1);
    }
}

// "Notices" stands twice, after different paragraphs.
const std::vector<std::u32string> REPEATED = {
    U"Definitions", U"The Tenant shall pay rent.", U"Notices", U"Interest accrues daily.",
    U"Notices",     U"The Landlord shall repair.",
};

// "Interest accrues daily." follows item 2 and precedes item 4, so the matcher must compare each
// neighbour on its own side: a search that ignored sides would find it beside both occurrences.
TEST(Matcher, TellsRepeatedTextApartByItsNeighbours) {
    const struct {
        const char* name;
        std::optional<MatchContext> ctx;
        std::optional<int> expected;
    } cases[] = {
        {"the second occurrence's neighbours", MatchContext{U"Interest accrues daily.", U"The Landlord shall repair."},
         4},
        {"the first occurrence's neighbours", MatchContext{U"The Tenant shall pay rent.", U"Interest accrues daily."},
         2},
        {"one side is enough", MatchContext{U"0123456789", U"The Landlord shall repair."}, 4},
        {"neighbours like neither", MatchContext{U"0123456789", U"9876543210"}, std::nullopt},
        {"no context: document order", std::nullopt, 2},
    };
    for (const auto& [name, ctx, expected] : cases) {
        SCOPED_TRACE(name);
        Matcher matcher(REPEATED);
        EXPECT_EQ(matcher.match(U"Notices", ctx), expected);
    }
}

TEST(Matcher, StillChecksNeighboursOnceOneOccurrenceIsUsed) {
    Matcher matcher(REPEATED);
    ASSERT_EQ(matcher.match(U"Notices", MatchContext{U"The Tenant shall pay rent.", U"Interest accrues daily."}), 2);
    // Only item 4 is left, but the text repeats, so the neighbours must still vouch for it.
    EXPECT_EQ(matcher.match(U"Notices", MatchContext{U"0123456789", U"9876543210"}), std::nullopt);
    // The failed match above used nothing, so item 4 is still free. Its preceding paragraph
    // agrees, and for a text without a twin beside it one side is enough.
    EXPECT_EQ(matcher.match(U"Notices", MatchContext{U"Interest accrues daily.", U"0123456789"}), 4);
}

// The twins are items 1 and 2, and items 5 and 6. "Whereas" as the preceding neighbour fits both 2
// and 6, so only the following paragraph, "Operative part" or "Annex", separates them; likewise
// "Schedule" separates 5 from 1.
TEST(Matcher, NextToItsTwinARepeatedTextNeedsBothNeighbours) {
    const std::vector<std::u32string> texts = {U"Recitals", U"Whereas", U"Whereas", U"Operative part",
                                               U"Schedule", U"Whereas", U"Whereas", U"Annex"};
    const struct {
        const char* name;
        MatchContext ctx;
        std::optional<int> expected;
    } cases[] = {
        {"both sides agree", {U"Whereas", U"Operative part"}, 2},
        {"the other pair", {U"Schedule", U"Whereas"}, 5},
        // Next to its twin, the twin alone proves nothing: the outer side must agree too.
        {"only the twin agrees", {U"Whereas", U"0123456789"}, std::nullopt},
    };
    for (const auto& [name, ctx, expected] : cases) {
        SCOPED_TRACE(name);
        Matcher matcher(texts);
        EXPECT_EQ(matcher.match(U"Whereas", ctx), expected);
    }
}

// Items 0 and 4 have the same text, so they score alike against any query and only the hint can
// decide. With the hint at 2, item 4 is the one after it; with the hint at 5 nothing follows, and
// 4 is taken over 0.
TEST(Matcher, PrefersTheCandidateAfterTheLastMatch) {
    const std::vector<std::u32string> texts = {U"The rent is payable monthly in advance", U"Alpha", U"Beta", U"Gamma",
                                               U"The rent is payable monthly in advance", U"Delta"};
    const struct {
        const char* name;
        std::u32string_view first, text;
        std::optional<int> expected;
    } cases[] = {
        {"exact, before any match", U"", U"The rent is payable monthly in advance", 0},
        {"exact, one on each side of the hint", U"Beta", U"The rent is payable monthly in advance", 4},
        {"exact, both before the hint", U"Delta", U"The rent is payable monthly in advance", 4},
        {"similar, before any match", U"", U"The rent is payable monthly in arrears", 0},
        {"similar, one on each side of the hint", U"Beta", U"The rent is payable monthly in arrears", 4},
        {"similar, both before the hint", U"Delta", U"The rent is payable monthly in arrears", 4},
    };
    for (const auto& [name, first, text, expected] : cases) {
        SCOPED_TRACE(name);
        Matcher matcher(texts);
        // An empty `first` leaves the hint at -1. It must not be passed to match, which returns no
        // value for blank text and would fail the assertion.
        if (!first.empty()) {
            ASSERT_TRUE(matcher.match(first));
        }
        EXPECT_EQ(matcher.match(text), expected);
    }
}

// The texts have 40 and 80 characters. One or two changes in 40 give 39 / 40 = 0.975 and 38 / 40 =
// 0.95, a gap of 0.025; in 80 they give 79 / 80 = 0.9875 and 78 / 80 = 0.975, a gap of 0.0125,
// which is under 0.02.
TEST(Matcher, TreatsScoresWithinTwoHundredthsOfTheBestAsEqual) {
    // Item 0 differs from the text in one character, item 4 in two; the hint lies between them.
    const struct {
        const char* name;
        std::u32string text, one_off, two_off;
        std::optional<int> expected;
    } cases[] = {
        {"0.975 against 0.95: the better wins", U"The rent is payable monthly in advance!!",
         U"The r#nt is payable monthly in advance!!", U"The r#nt is #ayable monthly in advance!!", 0},
        {"0.9875 against 0.975: the one after the hint wins",
         U"The Tenant shall pay the rent monthly in advance on the first day of each month.",
         U"The T#nant shall pay the rent monthly in advance on the first day of each month.",
         U"The T#nant s#all pay the rent monthly in advance on the first day of each month.", 4},
    };
    for (const auto& [name, text, one_off, two_off, expected] : cases) {
        SCOPED_TRACE(name);
        Matcher matcher(std::vector<std::u32string>{one_off, U"Alpha", U"Beta", U"Gamma", two_off});
        // With the hint at 2, document order alone favours item 4, so getting item 0 in the first
        // case shows that a large enough gap in score outweighs order.
        ASSERT_EQ(matcher.match(U"Beta"), 2);
        EXPECT_EQ(matcher.match(text), expected);
    }
}

TEST(Matcher, LooksNearTheLastMatchOnlyForTextsUnderSixtyCharacters) {
    // The rider's text is one long word, so it shares no phrase with the main text it resembles: only
    // the look around the last match (item 20: items 15 to 80) can find it.
    for (const int length : {59, 60}) {
        std::u32string main_text(static_cast<std::size_t>(length), U'x');
        // A space at every fifth place leaves words of four x's. At length 59 that is 11 spaces
        // and 48 x's, all found in the rider's run of x's: 2 * 48 / 118, about 0.81.
        for (std::size_t i = 4; i < main_text.size(); i += 5) main_text[i] = U' ';
        const std::u32string rider_text(static_cast<std::size_t>(length), U'x');
        // These positions stand on either side of each end of the window: 20 - 5 = 15 is the first
        // item inside it and 20 + 60 = 80 the last.
        for (const int position : {14, 15, 80, 81}) {
            SCOPED_TRACE(std::to_string(length) + " characters, main text at item " + std::to_string(position));
            std::vector<std::u32string> texts;
            for (int item = 0; item < 120; ++item)
                texts.push_back(item == position ? main_text : U"Clause " + to_utf32(std::to_string(item)) + U".");
            Matcher matcher(texts);
            // This match only sets the hint. No tested position is 20, so the clause is there in
            // each run.
            ASSERT_EQ(matcher.match(U"Clause 20."), 20);
            const bool in_window = length < 60 && position >= 15 && position <= 80;
            EXPECT_EQ(matcher.match(rider_text), in_window ? std::optional<int>(position) : std::nullopt);
        }
    }
}

TEST(Matcher, FindsSimilarLongTextsThroughTheirPhrases) {
    // Far from the last match and long: only the phrases it shares can shortlist it.
    std::vector<std::u32string> texts;
    for (int item = 0; item < 300; ++item) texts.push_back(U"Clause " + to_utf32(std::to_string(item)) + U".");
    texts[250] = _words(30);
    Matcher matcher(texts);
    // Changing word 7 spoils the three phrases that contain it and leaves 25 of the 28 shared,
    // enough to bring item 250 into the shortlist.
    EXPECT_EQ(matcher.match(_words(30, 7)), 250);
}

TEST(Matcher, IgnoresPhrasesFoundInMoreThanThreeHundredParagraphs) {
    // The rider's text shares only "alpha beta gamma" with the main text it resembles (item 0), and
    // is too long for the look around the last match: the common phrase is its only way in.
    const std::u32string tail(60, U'x');
    std::u32string main_tail = tail;
    for (std::size_t i = 4; i < main_tail.size(); i += 5) main_tail[i] = U' ';
    std::u32string rider_tail = tail;
    // Hyphens do not separate words, so the rider's tail is a single word and shares no phrase
    // with the main tail. The characters still agree well: the 17 of "alpha beta gamma " and 48
    // x's.
    for (std::size_t i = 4; i < rider_tail.size(); i += 5) rider_tail[i] = U'-';
    for (const int holders : {300, 301}) {
        SCOPED_TRACE(std::to_string(holders) + " paragraphs hold the phrase");
        std::vector<std::u32string> texts = {U"alpha beta gamma " + main_tail};
        // Counting starts at 1 because item 0 holds the phrase as well, which makes the total
        // exactly `holders`.
        for (int item = 1; item < holders; ++item)
            texts.push_back(U"alpha beta gamma clause " + to_utf32(std::to_string(item)) + U".");
        Matcher matcher(texts);
        EXPECT_EQ(matcher.match(U"alpha beta gamma " + rider_tail),
                  holders <= 300 ? std::optional<int>(0) : std::nullopt);
    }
}

// Items 0 and 1 are blank rows themselves, so some of these queries equal an item's text and must
// still find nothing.
TEST(Matcher, NeverMatchesABlankRow) {
    Matcher matcher(std::vector<std::u32string>{U"|", U"| |", U"Rent | 100"});
    for (const std::u32string_view text : {U"", U"  ", U"|", U" | | ", U"\u00A0|\t"}) {
        SCOPED_TRACE(to_utf8(text));
        EXPECT_EQ(matcher.match(text), std::nullopt);
    }
    EXPECT_EQ(matcher.match(U"Rent |  100"), 2);
}

// Item 0 is marked without a match, and then asked for by its exact text and by a similar one, so
// both ways of searching must skip it.
TEST(Matcher, OffersAUsedItemToNoOne) {
    Matcher matcher(std::vector<std::u32string>{U"The rent is payable monthly in advance", U"Alpha"});
    matcher.use(0);
    EXPECT_EQ(matcher.match(U"The rent is payable monthly in advance"), std::nullopt);
    EXPECT_EQ(matcher.match(U"The rent is payable monthly in arrears"), std::nullopt);
    EXPECT_EQ(matcher.used(), std::vector<int>{0});
    // Neither use nor a failed match moves the hint.
    EXPECT_EQ(matcher.hint(), -1);
}

}  // namespace
}  // namespace engine
