// Timing of the package round trip (load_parts then save_document) beside its bare steps on one document.
//
// Run: package_bench --docx=PATH [benchmark flags], or with CORVALEN_BENCH_DOCX=PATH in the environment.
// The bare steps, timed on the same input in the same run:
//   unzip      open the archive and inflate every story part (ZipReader)
//   parse      Document::parse of those bytes, the trees freed again
//   serialise  Document::serialise of the parsed trees
//   zip        a new archive with libzip: the serialised story parts and every other entry, DEFLATE
// After the run a summary line gives the round trip over the sum of the bare steps. The round trip
// runs first, before the bare steps keep their inputs in memory, so its max_rss_MiB counter is the
// peak of the process up to then; the later counters only grow. With --benchmark_format=json or csv
// the library's own report is printed and the summary line is left out.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include "bench/bench_support.h"
#include "engine/package/package.h"
#include "engine/package/xml.h"
#include "engine/package/zip.h"

namespace {

constexpr const char* ROUND_TRIP = "round_trip";
constexpr const char* BARE_STEPS[] = {"unzip", "parse", "serialise", "zip"};
constexpr double RATIO_GOAL = 1.5;

std::filesystem::path& input_path() {
    static std::filesystem::path path;
    return path;
}

// The uncompressed size of the input's story parts, the bytes each step's throughput counts.
std::int64_t& input_story_bytes() {
    static std::int64_t bytes = 0;
    return bytes;
}

// Where the round trip and the zip step write; removed when the run ends.
std::filesystem::path& output_path() {
    static std::filesystem::path path;
    return path;
}

// One entry of the input package, inflated.
struct Entry {
    std::string name;
    std::string bytes;
    bool story = false;
};

// The inputs of the bare steps, made once, on first use, so the round trip runs without them.
struct Prepared {
    std::vector<Entry> entries;           // archive order
    std::vector<engine::Document> trees;  // the story entries, parsed, in archive order
    std::vector<std::string> serialised;  // the trees, serialised
};

Prepared _prepare() {
    Prepared prepared;
    const engine::ZipReader archive = engine::ZipReader::open(input_path());
    for (std::size_t i = 0; i < archive.names().size(); ++i) {
        Entry entry{archive.names()[i], archive.read(i), engine::story_part(archive.names()[i]).has_value()};
        if (entry.story) {
            prepared.trees.push_back(engine::Document::parse(entry.bytes, entry.name));
            prepared.serialised.push_back(prepared.trees.back().serialise());
        }
        prepared.entries.push_back(std::move(entry));
    }
    if (prepared.trees.empty()) throw std::runtime_error(engine::display_path(input_path()) + " has no story parts.");
    return prepared;
}

const Prepared& prepared() {
    static const Prepared data = _prepare();
    return data;
}

struct ArchiveDiscard {
    void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};

// One entry to write, borrowed from the prepared inputs.
struct Source {
    const std::string* name;
    const std::string* bytes;
};

// Writes a new archive of the given entries, each DEFLATE at libzip's default level, as save_document
// asks for a story part that the main package stored deflated.
void _write_archive(const std::filesystem::path& path, const std::vector<Source>& entries) {
    int code = 0;
    std::unique_ptr<zip_t, ArchiveDiscard> archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (archive == nullptr) throw std::runtime_error("libzip can't create " + path.string());
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(archive.get(), bytes->data(), bytes->size(), 0);
        if (source == nullptr) throw std::runtime_error(zip_strerror(archive.get()));
        const zip_int64_t index = zip_file_add(archive.get(), name->c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            throw std::runtime_error(zip_strerror(archive.get()));
        }
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
            throw std::runtime_error(zip_strerror(archive.get()));
    }
    if (zip_close(archive.get()) != 0) throw std::runtime_error(zip_strerror(archive.get()));
    archive.release();  // closed: nothing left to discard
}

void _finish(benchmark::State& state, std::int64_t bytes_per_iteration) {
    state.SetBytesProcessed(bytes_per_iteration * static_cast<std::int64_t>(state.iterations()));
    state.counters["max_rss_MiB"] = bench::peak_rss_mib();
}

// Runs `body` once per iteration; an exception ends the benchmark with its message.
template <typename Body>
void _run(benchmark::State& state, std::int64_t bytes_per_iteration, Body body) {
    try {
        for (auto _ : state) body();
        _finish(state, bytes_per_iteration);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// The uncompressed size of the story parts, from the archive's directory: nothing is inflated.
std::int64_t _story_bytes(const std::filesystem::path& path) {
    const engine::ZipReader archive = engine::ZipReader::open(path);
    std::int64_t bytes = 0;
    for (std::size_t i = 0; i < archive.names().size(); ++i) {
        zip_stat_t stat;
        if (engine::story_part(archive.names()[i]) && zip_stat_index(archive.raw(), i, 0, &stat) == 0 &&
            (stat.valid & ZIP_STAT_SIZE) != 0)
            bytes += static_cast<std::int64_t>(stat.size);
    }
    return bytes;
}

void time_round_trip(benchmark::State& state) {
    _run(state, input_story_bytes(), [] {
        const engine::Package package = engine::Package::open(input_path());
        const engine::PartsMap parts = engine::load_parts(package);
        engine::save_document(package, output_path(), parts, engine::ExtraMap{});
    });
}

void time_unzip(benchmark::State& state) {
    const Prepared& data = prepared();
    _run(state, input_story_bytes(), [&] {
        const engine::ZipReader archive = engine::ZipReader::open(input_path());
        for (std::size_t i = 0; i < archive.names().size(); ++i)
            if (data.entries[i].story) benchmark::DoNotOptimize(archive.read(i));
    });
}

void time_parse(benchmark::State& state) {
    const Prepared& data = prepared();
    _run(state, input_story_bytes(), [&] {
        for (const Entry& entry : data.entries)
            if (entry.story) benchmark::DoNotOptimize(engine::Document::parse(entry.bytes, entry.name));
    });
}

void time_serialise(benchmark::State& state) {
    const Prepared& data = prepared();
    _run(state, input_story_bytes(), [&] {
        for (const engine::Document& tree : data.trees) benchmark::DoNotOptimize(tree.serialise());
    });
}

void time_zip(benchmark::State& state) {
    const Prepared& data = prepared();
    std::vector<Source> entries;
    std::size_t story = 0;
    for (const Entry& entry : data.entries)
        entries.push_back({&entry.name, entry.story ? &data.serialised[story++] : &entry.bytes});
    _run(state, input_story_bytes(), [&] { _write_archive(output_path(), entries); });
}

// The value of `--NAME=VALUE` among the arguments, the last one given; empty when absent.
std::string _flag_value(int argc, char** argv, std::string_view name) {
    std::string value;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.size() > name.size() + 3 && argument.starts_with("--") &&
            argument.substr(2).starts_with(name) && argument[name.size() + 2] == '=')
            value = std::string(argument.substr(name.size() + 3));
    }
    return value;
}

// The console report, plus one summary line: the round trip against the sum of the bare steps.
// With repetitions the medians are compared, else the single run of each.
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
        std::ostream& out = GetOutputStream();
        double sum = 0;
        for (const char* step : BARE_STEPS) {
            const auto found = millis_.find(step);
            if (found == millis_.end()) return;  // filtered out or failed: no summary
            sum += found->second;
        }
        const auto trip = millis_.find(ROUND_TRIP);
        if (trip == millis_.end()) return;
        const double ratio = trip->second / sum;
        out << "\nround trip " << trip->second << " ms, bare steps";
        for (const char* step : BARE_STEPS) out << ' ' << step << ' ' << millis_[step] << " ms";
        out << ", sum " << sum << " ms\n";
        out << "round trip / sum of bare steps = " << ratio << " (goal <= " << RATIO_GOAL << "): "
            << (ratio <= RATIO_GOAL ? "met" : "NOT met") << '\n';
    }

private:
    static double _to_millis(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1e-6;
            case benchmark::kMicrosecond: return 1e-3;
            case benchmark::kMillisecond: return 1.0;
            case benchmark::kSecond: return 1e3;
        }
        return 1.0;
    }

    std::map<std::string, double> millis_;
    std::set<std::string> medians_;  // steps whose time is a median
};

}  // namespace

BENCHMARK(time_round_trip)->Name("round_trip")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(time_unzip)->Name("unzip")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(time_parse)->Name("parse")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(time_serialise)->Name("serialise")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(time_zip)->Name("zip")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    engine::initialise_xml();  // before any thread parses
    const std::optional<std::filesystem::path> docx = bench::take_docx_argument(argc, argv);
    // Read before the library takes its flags out of argv.
    const std::string format = _flag_value(argc, argv, "benchmark_format");
    const std::string colour = _flag_value(argc, argv, "benchmark_color");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!docx) {
        std::cerr << "No input: pass --docx=PATH or set " << bench::DOCX_VARIABLE
                  << " (bench/run_package_bench.sh makes one).\n";
        return 1;
    }
    if (!std::filesystem::is_regular_file(*docx)) {
        std::cerr << "The input " << engine::display_path(*docx) << " is not a file.\n";
        return 1;
    }
    input_path() = *docx;
    try {
        input_story_bytes() = _story_bytes(*docx);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    output_path() = std::filesystem::temp_directory_path() /
                    ("corvalen_package_bench_" + std::to_string(getpid()) + ".docx");

    if (format.empty() || format == "console") {
        const bool automatic = colour.empty() || colour == "auto";
        const bool coloured = automatic ? isatty(STDOUT_FILENO) != 0
                                        : colour == "true" || colour == "yes" || colour == "1";
        SummaryReporter reporter(coloured);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    engine::_remove_quietly(output_path());
    return 0;
}
