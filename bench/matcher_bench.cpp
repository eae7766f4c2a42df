// Timing of paragraph matching: the ratio on one clause beside Python's difflib on the same pair, and
// every paragraph of a generated rider matched against its main document's pool.
//
// Usage: matcher_bench [--match_docs=DIR] [Google Benchmark flags]
//   DIR holds p1000/, p5000/, p20000/, each with main.docx and rider.docx; missing pairs are made there
//   with gen_large_docx.py (--changes 1000 --authors 3 --untracked 500). Without the flag, a folder
//   under the system's temporary folder. CORVALEN_SHARED_DIR names the folder holding tools/.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/matching/main_pool.h"
#include "engine/matching/matcher.h"
#include "engine/matching/sequence_matcher.h"
#include "engine/package/package.h"
#include "engine/package/text.h"
#include "engine/package/xml.h"

namespace {

namespace fs = std::filesystem;

// A 600-character clause, and the same clause as an untracked edit might leave it.
constexpr std::u32string_view CLAUSE =
    U"The Tenant shall pay the Rent to the Landlord without any deduction or set-off by equal quarterly payments "
    U"in advance on the usual quarter days, the first such payment being a proportionate sum in respect of the "
    U"period from and including the Rent Commencement Date to and including the day before the next quarter day, "
    U"and shall pay interest at the Default Rate on any sum which is not paid within fourteen days of the date on "
    U"which it falls due, such interest to accrue daily from the date on which the sum fell due until the date of "
    U"actual payment, before and after any judgment, payable on demand.";
constexpr std::u32string_view EDITED =
    U"The Tenant shall pay the Rent to the Landlord without deduction or set-off by equal quarterly payments "
    U"in advance on the usual quarter days, the first such payment being a proportionate sum in respect of the "
    U"period from and including the Rent Commencement Date to and including the day before the next quarter day, "
    U"and shall pay interest at the Default Rate on any sum which is not paid within ten Business Days of the date "
    U"on which it falls due, such interest to accrue from day to day from the date on which the sum fell due until "
    U"the date of actual payment, before and after any judgment, payable on written demand.";
static_assert(CLAUSE.size() == 600);

constexpr int SIZES[] = {1000, 5000, 20000};

fs::path g_docs_dir;
fs::path g_shared_dir = CORVALEN_BENCH_SHARED_DIR;

// The best of five runs of at least 0.2 s each, as difflib_reference.py reports timeit's best of five:
// on a shared machine a mean against a best would count other programs' work against us.
double _fastest(const std::vector<double>& seconds) { return *std::min_element(seconds.begin(), seconds.end()); }

void _best_of_five(benchmark::internal::Benchmark* benchmark) {
    benchmark->MinTime(0.2)->Repetitions(5)->ComputeStatistics("best", _fastest)->DisplayAggregatesOnly();
}

void clause_ratio_characters(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(engine::similarity_ratio(CLAUSE, EDITED));
}
BENCHMARK(clause_ratio_characters)->Name("clause_ratio/characters")->Apply(_best_of_five);

void clause_ratio_words(benchmark::State& state) {
    // Over 150 characters, similarity compares words: the split and the word ids are in the time.
    for (auto _ : state) benchmark::DoNotOptimize(engine::similarity(CLAUSE, EDITED));
}
BENCHMARK(clause_ratio_words)->Name("clause_ratio/words")->Apply(_best_of_five);

// The words as ids, made beforehand as the matcher makes them once for each main paragraph.
std::vector<int> _word_ids(std::u32string_view text, std::map<std::u32string, int>& ids) {
    std::vector<int> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(U' ', start);
        if (end == std::u32string_view::npos) end = text.size();
        out.push_back(
            ids.emplace(std::u32string(text.substr(start, end - start)), static_cast<int>(ids.size())).first->second);
        start = end + 1;
    }
    return out;
}

void clause_ratio_split_words(benchmark::State& state) {
    std::map<std::u32string, int> ids;
    const std::vector<int> a = _word_ids(CLAUSE, ids);
    const std::vector<int> b = _word_ids(EDITED, ids);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::similarity_ratio(std::span<const int>(a), std::span<const int>(b)));
}
BENCHMARK(clause_ratio_split_words)->Name("clause_ratio/split_words")->Apply(_best_of_five);

// A generated main document and rider, loaded, with the rider's paragraph texts and contexts.
struct Documents {
    engine::PartsMap main;
    std::vector<std::u32string> texts;  // the rider paragraphs' rejected text, which is their base text here
    std::vector<engine::MatchContext> contexts;
};

fs::path _pair_dir(int paragraphs) {
    const fs::path dir = g_docs_dir / ("p" + std::to_string(paragraphs));
    if (fs::exists(dir / "main.docx") && fs::exists(dir / "rider.docx")) return dir;
    // Made beside and moved into place, so an interrupted run leaves no half-made pair.
    const fs::path partial = g_docs_dir / ("p" + std::to_string(paragraphs) + ".partial");
    fs::remove_all(partial);
    const std::string command = "python3 '" + (g_shared_dir / "tools" / "gen_large_docx.py").string() +
                                "' --paragraphs " + std::to_string(paragraphs) +
                                " --changes 1000 --authors 3 --untracked 500 --out '" + partial.string() + "' >&2";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("could not run: " + command);
    fs::remove_all(dir);
    fs::rename(partial, dir);
    return dir;
}

Documents& _documents(int paragraphs) {
    static std::map<int, std::unique_ptr<Documents>> loaded;
    std::unique_ptr<Documents>& documents = loaded[paragraphs];
    if (documents) return *documents;
    const fs::path dir = _pair_dir(paragraphs);
    documents = std::make_unique<Documents>();
    documents->main = engine::load_parts(dir / "main.docx");
    const engine::PartsMap rider = engine::load_parts(dir / "rider.docx");
    std::vector<std::u32string> norms;
    for (engine::Element container : engine::containers(rider, "body")) {
        for (engine::Element paragraph : container.descendants(engine::w("p"))) {
            documents->texts.push_back(engine::_reject_text(paragraph));
            norms.push_back(engine::normalise(documents->texts.back()));
        }
    }
    // Each paragraph's neighbours: the nearest paragraphs either side with text, as the transfer builds them.
    const int n = static_cast<int>(norms.size());
    documents->contexts.resize(norms.size());
    std::u32string before;
    for (int i = 0; i < n; ++i) {
        documents->contexts[static_cast<std::size_t>(i)].before = before;
        if (!norms[static_cast<std::size_t>(i)].empty()) before = norms[static_cast<std::size_t>(i)];
    }
    std::u32string after;
    for (int i = n - 1; i >= 0; --i) {
        documents->contexts[static_cast<std::size_t>(i)].after = after;
        if (!norms[static_cast<std::size_t>(i)].empty()) after = norms[static_cast<std::size_t>(i)];
    }
    return *documents;
}

void main_pool_build(benchmark::State& state) {
    const Documents& documents = _documents(static_cast<int>(state.range(0)));
    const std::vector<engine::Element> body = engine::containers(documents.main, "body");
    std::size_t paragraphs = 0;
    for (auto _ : state) {
        engine::MainPool pool(body);
        paragraphs = pool.paras().size();
        benchmark::DoNotOptimize(pool.para_matcher().size());
    }
    state.counters["main_paras"] = static_cast<double>(paragraphs);
    state.SetComplexityN(static_cast<std::int64_t>(paragraphs));
}
BENCHMARK(main_pool_build)
    ->Arg(SIZES[0])
    ->Arg(SIZES[1])
    ->Arg(SIZES[2])
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void match_rider(benchmark::State& state) {
    const Documents& documents = _documents(static_cast<int>(state.range(0)));
    const std::vector<engine::Element> body = engine::containers(documents.main, "body");
    std::optional<engine::MainPool> pool;
    int matched = 0;
    for (auto _ : state) {
        // Matching uses paragraphs up, so each round starts from a fresh pool, built outside the time.
        state.PauseTiming();
        pool.emplace(body);
        state.ResumeTiming();
        matched = 0;
        for (std::size_t i = 0; i < documents.texts.size(); ++i)
            if (pool->match_paragraph(documents.texts[i], documents.contexts[i])) ++matched;
    }
    int blank = 0;
    for (const std::u32string& text : documents.texts)
        if (engine::normalise(text).empty()) ++blank;
    state.counters["rider_paras"] = static_cast<double>(documents.texts.size());
    state.counters["blank"] = blank;
    state.counters["matched"] = matched;
    state.counters["unmatched"] = static_cast<double>(documents.texts.size()) - blank - matched;
    state.SetComplexityN(static_cast<std::int64_t>(documents.texts.size()));
}
BENCHMARK(match_rider)
    ->Arg(SIZES[0])
    ->Arg(SIZES[1])
    ->Arg(SIZES[2])
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Python's times for the clause pair, or no value when Python cannot be run.
std::optional<nlohmann::json> _difflib_reference() {
    const fs::path pairs =
        fs::temp_directory_path() / ("corvalen-matcher-bench-pairs-" + std::to_string(::getpid()) + ".json");
    {
        const std::string a = engine::to_utf8(CLAUSE);
        const std::string b = engine::to_utf8(EDITED);
        std::ofstream(pairs) << nlohmann::json{{"characters", {a, b}}, {"words", {a, b}}}.dump();
    }
    const std::string command = "python3 '" + (fs::path(CORVALEN_BENCH_SOURCE_DIR) / "difflib_reference.py").string() +
                                "' '" + pairs.string() + "'";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        if (pclose(pipe) != 0) output.clear();
    }
    fs::remove(pairs);
    if (output.empty()) return std::nullopt;
    return nlohmann::json::parse(output);
}

// Keeps each clause benchmark's best time per iteration, for the comparison printed at the end.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "best" && !run.error_occurred)
                seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    engine::initialise_xml();
    std::vector<char*> kept;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--match_docs=")) {
            g_docs_dir = std::string(argument.substr(13));
        } else {
            kept.push_back(argv[i]);
        }
    }
    int kept_count = static_cast<int>(kept.size());
    if (const char* shared = std::getenv("CORVALEN_SHARED_DIR"); shared != nullptr && *shared != '\0')
        g_shared_dir = shared;
    if (g_docs_dir.empty()) g_docs_dir = fs::temp_directory_path() / "corvalen-bench-match-c1000-a3-u500";
    fs::create_directories(g_docs_dir);

    benchmark::Initialize(&kept_count, kept.data());
    const std::optional<nlohmann::json> difflib = _difflib_reference();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::cout << "\nAgainst Python's difflib on the same 600-character pair:\n";
    if (!difflib) {
        std::cout << "  not measured: python3 " << CORVALEN_BENCH_SOURCE_DIR
                  << "/difflib_reference.py could not be run\n";
    } else {
        std::cout << "  Python " << (*difflib)["python"].get<std::string>() << '\n';
        const struct {
            const char* key;
            const char* benchmark;
            double ours_ratio;
        } rows[] = {
            {"characters", "clause_ratio/characters", engine::similarity_ratio(CLAUSE, EDITED)},
            {"words", "clause_ratio/words", engine::similarity(CLAUSE, EDITED)},
            {"split words", "clause_ratio/split_words", engine::similarity(CLAUSE, EDITED)},
        };
        for (const auto& row : rows) {
            const auto found = reporter.seconds.find(row.benchmark);
            if (found == reporter.seconds.end()) continue;
            const double theirs = (*difflib)[row.key]["seconds"].get<double>();
            const double ratio = (*difflib)[row.key]["ratio"].get<double>();
            std::printf("  %-11s  difflib %9.2f us, ours %8.2f us: %6.1fx faster; ratio %.17g %s\n", row.key,
                        theirs * 1e6, found->second * 1e6, theirs / found->second, ratio,
                        ratio == row.ours_ratio ? "(equal)" : "(DIFFERENT)");
        }
    }
    benchmark::Shutdown();
    return 0;
}
