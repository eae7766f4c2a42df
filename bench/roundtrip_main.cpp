// One package round trip (load_parts then save_document) in a fresh process, with its times and peak memory.
//
// Run: package_roundtrip --docx=PATH [OUT], or with CORVALEN_BENCH_DOCX=PATH in the environment. The
// result goes to OUT, else to a temporary file that is removed again. Peak memory is the process's
// ru_maxrss, read at start, after loading and after saving.
#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include <unistd.h>

#include "bench/bench_support.h"
#include "engine/package/package.h"
#include "engine/package/xml.h"
#include "engine/package/zip.h"

namespace {

double _millis_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    engine::initialise_xml();  // before any thread parses
    const std::optional<std::filesystem::path> docx = bench::take_docx_argument(argc, argv);
    if (!docx || argc > 2) {
        std::cerr << "Usage: " << argv[0] << " --docx=PATH [OUT]  (or set " << bench::DOCX_VARIABLE << ")\n";
        return 1;
    }
    const bool keep = argc == 2;
    const std::filesystem::path out =
        keep ? std::filesystem::path(argv[1])
             : std::filesystem::temp_directory_path() /
                   ("corvalen_package_roundtrip_" + std::to_string(getpid()) + ".docx");
    try {
        const double start_rss = bench::peak_rss_mib();
        const auto start = std::chrono::steady_clock::now();
        const engine::Package package = engine::Package::open(*docx);
        const engine::PartsMap parts = engine::load_parts(package);
        const double load_ms = _millis_since(start);
        const double load_rss = bench::peak_rss_mib();
        const auto save_start = std::chrono::steady_clock::now();
        engine::save_document(package, out, parts, engine::ExtraMap{});
        const double save_ms = _millis_since(save_start);
        const double total_ms = _millis_since(start);
        const double peak_rss = bench::peak_rss_mib();
        if (!keep) engine::_remove_quietly(out);
        std::cout << "input " << engine::display_path(*docx) << " (" << std::filesystem::file_size(*docx)
                  << " bytes), " << parts.size() << " story parts\n"
                  << "load_parts " << load_ms << " ms, save_document " << save_ms << " ms, round trip " << total_ms
                  << " ms\n"
                  << "peak RSS MiB: at start " << start_rss << ", after load_parts " << load_rss
                  << ", after save_document " << peak_rss << '\n';
    } catch (const std::exception& error) {
        if (!keep) engine::_remove_quietly(out);
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
