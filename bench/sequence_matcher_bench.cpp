// Timing of the character similarity ratio on paragraph-sized texts, with the popularity rule off and on.
#include "engine/matching/sequence_matcher.h"

#include <cstdint>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

namespace {

constexpr std::u32string_view WORDS[] = {
    U"the",    U"lease",    U"tenant", U"landlord", U"shall",   U"be",     U"entitled", U"to",
    U"rent",   U"payable",  U"every",  U"quarter",  U"day",     U"term",   U"years",    U"here",
    U"these",  U"premises", U"agree",  U"deemed",   U"repair",  U"review", U"of",       U"and",
    U"notice", U"served",   U"period", U"clause",   U"between", U"seller", U"buyer",    U"deposit",
};

// A fixed pseudo-random stream, so every run times the same texts.
struct Stream {
    std::uint64_t state;
    std::size_t next(std::size_t bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>(state >> 33) % bound;
    }
};

std::u32string _text(Stream& stream, std::size_t length) {
    std::u32string text;
    while (text.size() < length) {
        if (!text.empty()) text += U' ';
        text += WORDS[stream.next(std::size(WORDS))];
    }
    text.resize(length);
    return text;
}

// The same text with about one word in twelve replaced, as an edit without tracking would leave it.
std::u32string _edited(Stream& stream, std::u32string_view text) {
    std::u32string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(U' ', start);
        if (end == std::u32string_view::npos) end = text.size();
        if (!out.empty()) out += U' ';
        out += stream.next(12) == 0 ? WORDS[stream.next(std::size(WORDS))] : text.substr(start, end - start);
        start = end + 1;
    }
    return out;
}

void similarity_ratio_bench(benchmark::State& state) {
    Stream stream{42};
    const std::u32string a = _text(stream, static_cast<std::size_t>(state.range(0)));
    const std::u32string b = _edited(stream, a);
    const bool popularity_rule = state.range(1) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(engine::similarity_ratio(a, b, popularity_rule));
    state.SetLabel(popularity_rule ? "popularity rule on" : "popularity rule off");
}

BENCHMARK(similarity_ratio_bench)->ArgNames({"chars", "popular"})->ArgsProduct({{500, 5000}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
