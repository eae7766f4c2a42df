// Timing of reading every pool of a rider (RiderPool) beside loading and parsing that rider.
//
// Run: rider_pool_bench --docx=RIDER [benchmark flags], or with CORVALEN_BENCH_DOCX=RIDER in the
// environment; bench/run_rider_pool_bench.sh makes the large generated rider and runs this on it.
//   load_parts  the rider's story parts inflated and parsed, as a run loads them
//   parse       Document::parse of the inflated story parts alone, the trees freed again
//   read_pools  a RiderPool for each of the five pools over trees parsed once, every author of the
//               rider selected and the drafting-note labels "DP" and "NTD" active
// After the run two summary lines give read_pools against load_parts and against parse (medians with
// repetitions): reading the pools should cost well under reading the rider in. With
// --benchmark_format=json or csv the summary is left out.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "engine/package/census.h"
#include "engine/package/package.h"
#include "engine/package/xml.h"
#include "engine/package/zip.h"
#include "engine/rider/notes.h"
#include "engine/rider/pool.h"

namespace {

constexpr const char* LOAD_PARTS = "load_parts";
constexpr const char* PARSE = "parse";
constexpr const char* READ_POOLS = "read_pools";
// "Well under" the parse: at most this share of it.
constexpr double SHARE_GOAL = 0.5;

std::filesystem::path& input_path() {
    static std::filesystem::path path;
    return path;
}

// The rider's story parts inflated, in archive order, for the bare parse.
struct StoryBytes {
    std::vector<std::pair<std::string, std::string>> parts;
    std::int64_t total = 0;
};

const StoryBytes& story_bytes() {
    static const StoryBytes bytes = [] {
        StoryBytes out;
        const engine::ZipReader archive = engine::ZipReader::open(input_path());
        for (std::size_t i = 0; i < archive.names().size(); ++i) {
            if (!engine::story_part(archive.names()[i])) continue;
            out.parts.emplace_back(archive.names()[i], archive.read(i));
            out.total += static_cast<std::int64_t>(out.parts.back().second.size());
        }
        if (out.parts.empty()) throw std::runtime_error(engine::display_path(input_path()) + " has no story parts.");
        return out;
    }();
    return bytes;
}

// The rider loaded once for the pools, with every author of its tracked changes.
struct Loaded {
    engine::PartsMap parts;
    std::set<std::string> authors;
};

const Loaded& loaded() {
    static const Loaded data = [] {
        Loaded out{engine::load_parts(input_path()), {}};
        for (const auto& [name, tree] : out.parts)
            for (const auto& [author, count] : engine::count_authors(tree.root())) out.authors.insert(author);
        return out;
    }();
    return data;
}

template <typename Body>
void _run(benchmark::State& state, Body body) {
    try {
        for (auto _ : state) body();
        state.SetBytesProcessed(story_bytes().total * static_cast<std::int64_t>(state.iterations()));
        state.counters["max_rss_MiB"] = bench::peak_rss_mib();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

void time_load_parts(benchmark::State& state) {
    _run(state, [] { benchmark::DoNotOptimize(engine::load_parts(input_path())); });
}

void time_parse(benchmark::State& state) {
    const StoryBytes& bytes = story_bytes();
    _run(state, [&] {
        for (const auto& [name, xml] : bytes.parts) benchmark::DoNotOptimize(engine::Document::parse(xml, name));
    });
}

void time_read_pools(benchmark::State& state) {
    const Loaded& data = loaded();
    const engine::NoteFinder finder({U"DP", U"NTD"});
    std::int64_t paragraphs = 0;
    std::int64_t changes = 0;
    _run(state, [&] {
        engine::GroupCounter groups;
        paragraphs = 0;
        changes = 0;
        for (const engine::Pool& pool : engine::POOLS) {
            const std::vector<engine::Element> containers = engine::containers(data.parts, pool.name);
            if (containers.empty()) continue;
            const engine::RiderPool read(pool.label, containers, data.authors, groups, {}, finder);
            paragraphs += static_cast<std::int64_t>(read.paras.size());
            for (const engine::RiderPara& para : read.paras) changes += static_cast<std::int64_t>(para.changes.size());
            benchmark::DoNotOptimize(read.notes.data());
        }
    });
    state.counters["paragraphs"] = static_cast<double>(paragraphs);
    state.counters["changes"] = static_cast<double>(changes);
    state.counters["authors"] = static_cast<double>(data.authors.size());
}

// The value of `--NAME=VALUE` among the arguments, the last one given; empty when absent.
std::string _flag_value(int argc, char** argv, std::string_view name) {
    std::string value;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.size() > name.size() + 3 && argument.starts_with("--") && argument.substr(2).starts_with(name) &&
            argument[name.size() + 2] == '=')
            value = std::string(argument.substr(name.size() + 3));
    }
    return value;
}

// The console report, plus one summary line: reading the pools against parsing the rider.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(bool colour) : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const std::string& name = run.run_name.function_name;
            if (median || !medians_.contains(name)) {
                millis_[name] = run.GetAdjustedRealTime() * _to_millis(run.time_unit);
                if (median) medians_.insert(name);
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto pools = millis_.find(READ_POOLS);
        if (pools == millis_.end()) return;  // filtered out or failed
        std::ostream& out = GetOutputStream();
        out << '\n';
        for (const char* reading : {LOAD_PARTS, PARSE}) {
            const auto found = millis_.find(reading);
            if (found == millis_.end()) continue;
            const double share = pools->second / found->second;
            out << "read_pools " << pools->second << " ms, " << reading << ' ' << found->second << " ms: read_pools / "
                << reading << " = " << share << " (goal <= " << SHARE_GOAL
                << "): " << (share <= SHARE_GOAL ? "met" : "NOT met") << '\n';
        }
    }

private:
    static double _to_millis(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond:
                return 1e-6;
            case benchmark::kMicrosecond:
                return 1e-3;
            case benchmark::kMillisecond:
                return 1.0;
            case benchmark::kSecond:
                return 1e3;
        }
        return 1.0;
    }

    std::map<std::string, double> millis_;
    std::set<std::string> medians_;
};

}  // namespace

BENCHMARK(time_load_parts)->Name(LOAD_PARTS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(time_parse)->Name(PARSE)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(time_read_pools)->Name(READ_POOLS)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    engine::initialise_xml();  // before any thread parses
    const std::optional<std::filesystem::path> docx = bench::take_docx_argument(argc, argv);
    const std::string format = _flag_value(argc, argv, "benchmark_format");
    const std::string colour = _flag_value(argc, argv, "benchmark_color");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!docx) {
        std::cerr << "No input: pass --docx=PATH or set " << bench::DOCX_VARIABLE
                  << " (bench/run_rider_pool_bench.sh makes one).\n";
        return 1;
    }
    if (!std::filesystem::is_regular_file(*docx)) {
        std::cerr << "The input " << engine::display_path(*docx) << " is not a file.\n";
        return 1;
    }
    input_path() = *docx;

    if (format.empty() || format == "console") {
        const bool automatic = colour.empty() || colour == "auto";
        const bool coloured =
            automatic ? isatty(STDOUT_FILENO) != 0 : colour == "true" || colour == "yes" || colour == "1";
        SummaryReporter reporter(coloured);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
