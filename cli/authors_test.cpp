// Choosing the authors to transfer, from --authors and at the prompt.
#include "cli/authors.h"

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cli {
namespace {

// Calls choose_authors with string streams in place of the console, so that a case fixes what is
// typed and checks the returned set or the text of the Stop. Where --authors values are accepted,
// the output must also stay empty, which shows that no prompt appeared. This map serves the tests
// that need no commas in names, and its sorted order matters: uppercase sorts before lowercase, so
// "Ann Example", "Ben Sample" and "ann" are numbers 1, 2 and 3 at the prompt and appear in that
// order in messages.
const std::map<std::string, int> COUNTS = {{"Ann Example", 3}, {"Ben Sample", 1}, {"ann", 2}};

TEST(ChooseAuthors, TakesExactNamesFromTheOption) {
    std::istringstream in;
    std::ostringstream out;
    // Spaces around a piece are dropped, and so is the empty piece after the last comma. The two
    // names differ in more than case, yet "ann" must not be taken as short for "Ann Example".
    EXPECT_EQ(choose_authors(COUNTS, {" Ann Example , ann,"}, in, out), (std::set<std::string>{"Ann Example", "ann"}));
    EXPECT_EQ(out.str(), "");
}

// Directory-style names hold commas ("Seeley, Jason"), and splitting the option at every comma made
// them impossible to choose. The pieces are read against the rider's names; a repeated --authors
// gives one name each, exactly as written.
TEST(ChooseAuthors, ReadsNamesThatHoldCommas) {
    // "Seeley, Jason" is also the beginning of "Seeley, Jason, Jr.", so a reader that accepted the
    // first match would leave "Jr." over as an unknown name.
    const std::map<std::string, int> counts = {
        {"Allison, Timothy B.", 30}, {"Ann", 1}, {"Seeley, Jason", 2}, {"Seeley, Jason, Jr.", 1}};
    // In the "Allison, Tim,Ann" row, "Ann" is recognised, while the two pieces before it are
    // reported together as one missing name.
    const struct {
        std::vector<std::string> given;
        std::set<std::string> expected;
        const char* missing;  // the names the stop lists, or nothing when the choice stands
    } cases[] = {
        {{"Allison, Timothy B."}, {"Allison, Timothy B."}, nullptr},
        {{" Seeley, Jason ,Ann,"}, {"Seeley, Jason", "Ann"}, nullptr},
        {{"Seeley, Jason, Jr.,Ann"}, {"Seeley, Jason, Jr.", "Ann"}, nullptr},  // the longest name first
        {{"Ann", "Seeley, Jason"}, {"Ann", "Seeley, Jason"}, nullptr},
        {{"Allison, Tim,Ann"}, {}, "Allison, Tim"},
        {{" Ann", "Ann"}, {}, " Ann"},  // a repeated value is taken as written
    };
    for (const auto& [given, expected, missing] : cases) {
        // Labels a failure with the row's first value, so every row needs at least one.
        SCOPED_TRACE(given.front());
        std::istringstream in;
        std::ostringstream out;
        if (missing == nullptr) {
            EXPECT_EQ(choose_authors(counts, given, in, out), expected);
            EXPECT_EQ(out.str(), "");
        } else {
            EXPECT_THAT([&] { choose_authors(counts, given, in, out); },
                        ::testing::ThrowsMessage<Stop>(std::string("Not found in the rider: ") + missing +
                                                       ". Authors available: Allison, Timothy B., Ann, Seeley, Jason, "
                                                       "Seeley, Jason, Jr."));
        }
    }
}

TEST(ChooseAuthors, StopsOnNamesNotInTheRider) {
    std::istringstream in;
    std::ostringstream out;
    // One unknown name stops the whole choice, although "Ben Sample" is valid. Case counts, and
    // the missing names keep the order in which they were given.
    EXPECT_THAT([&] { choose_authors(COUNTS, {"ANN EXAMPLE,Ben Sample,Cleo"}, in, out); },
                ::testing::ThrowsMessage<Stop>(
                    "Not found in the rider: ANN EXAMPLE, Cleo. Authors available: Ann Example, Ben Sample, ann"));
}

TEST(ChooseAuthors, ListsAuthorsAndReadsTheAnswer) {
    // Enter alone means everyone, but a lone comma is not an answer. In the last row 0 and 4 fall
    // outside 1 to 3, and "x", "," and "-1" are refused too, which makes five apologies before " 2
    // " is accepted.
    const struct {
        const char* answers;
        std::set<std::string> expected;
        int apologies;
    } cases[] = {
        {"\n", {"Ann Example", "Ben Sample", "ann"}, 0},
        {"1, 3\n", {"Ann Example", "ann"}, 0},
        {"1,,3\n", {"Ann Example", "ann"}, 0},
        {"+2,2\n", {"Ben Sample"}, 0},
        {"0\n4\nx\n,\n-1\n 2 \n", {"Ben Sample"}, 5},
    };
    for (const auto& [answers, expected, apologies] : cases) {
        SCOPED_TRACE(answers);
        std::istringstream in(answers);
        std::ostringstream out;
        EXPECT_EQ(choose_authors(COUNTS, {}, in, out), expected);
        const std::string shown = out.str();
        // Only the beginning is compared, because apologies may follow the first prompt.
        EXPECT_THAT(shown, ::testing::StartsWith("\nAuthors with tracked changes in the rider:\n"
                                                 "  1. Ann Example  (3 changes)\n"
                                                 "  2. Ben Sample  (1 change)\n"
                                                 "  3. ann  (2 changes)\n"
                                                 "\nWhich authors should be transferred? Enter numbers like 1,3 or "
                                                 "press Enter for all: "));
        // Each search starts one character after the last hit; starting at the hit itself would
        // find it again forever.
        int count = 0;
        for (std::size_t at = shown.find("Sorry, I didn't understand that. Please try again.\n");
             at != std::string::npos; at = shown.find("Sorry", at + 1))
            ++count;
        EXPECT_EQ(count, apologies);
    }
}

TEST(ChooseAuthors, StopsWhenTheConsoleInputEnds) {
    // 9 is out of range, so the question is asked again and meets the end of the input, which must
    // end the loop.
    std::istringstream in("9\n");
    std::ostringstream out;
    EXPECT_THAT([&] { choose_authors(COUNTS, {}, in, out); },
                ::testing::ThrowsMessage<Stop>(::testing::HasSubstr("nothing was transferred")));
}

TEST(ChooseAuthors, StopsWhenTheOptionNamesNobody) {
    std::istringstream in;
    std::ostringstream out;
    // The value is not empty, but its pieces are blank, so it stops instead of falling back to the
    // prompt.
    EXPECT_THAT([&] { choose_authors(COUNTS, {" , "}, in, out); },
                ::testing::ThrowsMessage<Stop>("--authors names no author. Authors available: Ann Example, Ben "
                                               "Sample, ann"));
}

}  // namespace
}  // namespace cli
