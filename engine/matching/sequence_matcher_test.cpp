// Tests of the sequence matcher: difflib's own results on generated pairs, and the rules callers rely on.
#include "engine/matching/sequence_matcher.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

// The JSON reader gives UTF-8; the vectors hold well-formed text only.
std::u32string _from_utf8(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(code);
        i += extra + 1;
    }
    return out;
}

std::vector<MatchBlock> _blocks(const nlohmann::json& list) {
    std::vector<MatchBlock> blocks;
    for (const auto& triple : list) blocks.push_back({triple[0].get<int>(), triple[1].get<int>(), triple[2].get<int>()});
    return blocks;
}

// float.hex() text, read back to the identical double.
double _hex_double(const nlohmann::json& value) { return std::strtod(value.get<std::string>().c_str(), nullptr); }

template <typename Sequence>
void _expect_difflib_results(const nlohmann::json& vector, const Sequence& a, const Sequence& b) {
    for (const bool popularity_rule : {false, true}) {
        SCOPED_TRACE(popularity_rule ? "popularity rule on" : "popularity rule off");
        const nlohmann::json& expected = vector[popularity_rule ? "popular" : "plain"];
        const std::vector<MatchBlock> blocks = _blocks(expected["blocks"]);
        int count = 0;
        for (const MatchBlock& block : blocks) count += block.size;
        const double ratio = _hex_double(expected["ratio"]);

        EXPECT_EQ(matching_blocks(a, b, popularity_rule), blocks);
        EXPECT_EQ(matching_count(a, b, popularity_rule), count);
        EXPECT_EQ(similarity_ratio(a, b, popularity_rule), ratio);
        EXPECT_LE(ratio, quick_ratio_bound(a, b));
    }
    EXPECT_EQ(quick_ratio_bound(a, b), _hex_double(vector["quick"]));
    EXPECT_EQ(real_quick_ratio_bound(a, b), _hex_double(vector["real_quick"]));
}

TEST(SequenceMatcher, ReproducesDifflibOnGeneratedPairs) {
    std::ifstream file(CORVALEN_MATCHING_TESTDATA "/difflib_vectors.json");
    ASSERT_TRUE(file) << "regenerate with tools/gen_difflib_vectors.py";
    const nlohmann::json vectors = nlohmann::json::parse(file)["cases"];
    ASSERT_GT(vectors.size(), 100u);
    for (std::size_t index = 0; index < vectors.size(); ++index) {
        const nlohmann::json& vector = vectors[index];
        SCOPED_TRACE("case " + std::to_string(index) + " (" + vector["name"].get<std::string>() + ")");
        if (vector["kind"] == "words") {
            const auto a = vector["a"].get<std::vector<int>>();
            const auto b = vector["b"].get<std::vector<int>>();
            _expect_difflib_results(vector, std::span<const int>(a), std::span<const int>(b));
        } else {
            const std::u32string a = _from_utf8(vector["a"].get<std::string>());
            const std::u32string b = _from_utf8(vector["b"].get<std::string>());
            _expect_difflib_results(vector, std::u32string_view(a), std::u32string_view(b));
        }
    }
}

TEST(SimilarityRatio, IsOneForTwoEmptySequencesAndZeroForOne) {
    EXPECT_EQ(similarity_ratio(U"", U""), 1.0);
    EXPECT_EQ(similarity_ratio(U"", U"abc"), 0.0);
    EXPECT_EQ(similarity_ratio(U"abc", U"", true), 0.0);
}

TEST(MatchingBlocks, PrefersTheEarliestLongestBlockInAThenInB) {
    const struct {
        std::u32string_view a, b;
        std::vector<MatchBlock> expected;
    } cases[] = {
        {U"ba", U"ab", {{0, 1, 1}}},        // "b" starts earlier in A than "a" does
        {U"ab", U"xabab", {{0, 1, 2}}},     // same start in A: the earlier of the two in B
        {U"abab", U"ab", {{0, 0, 2}}},
        {U"abxcd", U"abcd", {{0, 0, 2}, {3, 2, 2}}},
    };
    for (const auto& [a, b, expected] : cases) {
        SCOPED_TRACE(std::string(a.begin(), a.end()) + " / " + std::string(b.begin(), b.end()));
        EXPECT_EQ(matching_blocks(a, b), expected);
    }
}

TEST(SimilarityRatio, DependsOnWhichSequenceIsA) {
    // "tide" against "diet": the first longest block ("t") leaves nothing on its left, so only 1 match;
    // the other way round "d" is taken first and "e" still fits after it.
    EXPECT_EQ(similarity_ratio(U"tide", U"diet"), 0.25);
    EXPECT_EQ(similarity_ratio(U"diet", U"tide"), 0.5);
}

TEST(MatchingBlocks, PopularityRuleSkipsFrequentElementsOfALongB) {
    const std::u32string spaces(200, U' ');
    const std::u32string a = U"ab" + spaces;
    const std::u32string b = spaces + U"ab";
    EXPECT_EQ(matching_blocks(a, b), (std::vector<MatchBlock>{{2, 0, 200}}));
    EXPECT_EQ(matching_blocks(a, b, true), (std::vector<MatchBlock>{{0, 200, 2}}));
    EXPECT_EQ(similarity_ratio(a, b, true), 4.0 / 404);
    // The rule needs a B of 200 elements: at 200 the spaces are still popular, at 199 nothing is.
    const std::u32string b200 = b.substr(2);
    const std::u32string b199 = b.substr(3);
    EXPECT_EQ(matching_blocks(a, b200, true), (std::vector<MatchBlock>{{0, 198, 2}}));
    EXPECT_EQ(matching_blocks(a, b199, true), (std::vector<MatchBlock>{{2, 0, 197}}));
}

TEST(MatchingBlocks, ComparesWordIdsAsWholeElements) {
    const std::vector<int> a = {7, 3, 3, -1, 42};
    const std::vector<int> b = {3, -1, 42, 7};
    EXPECT_EQ(matching_blocks(a, b), (std::vector<MatchBlock>{{2, 0, 3}}));
    EXPECT_EQ(similarity_ratio(a, b), 6.0 / 9);
}

}  // namespace
}  // namespace engine
