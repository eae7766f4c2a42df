// Helpers the package benchmarks share: finding the input document and reading the peak memory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>

namespace bench {

inline constexpr std::string_view DOCX_FLAG = "--docx";
inline constexpr const char* DOCX_VARIABLE = "CORVALEN_BENCH_DOCX";

// The input document: `--docx=PATH` or `--docx PATH` among the arguments, else the environment
// variable CORVALEN_BENCH_DOCX; no value when neither names one. The flag and its value are taken
// out of argv, so later argument parsers do not see them.
inline std::optional<std::filesystem::path> take_docx_argument(int& argc, char** argv) {
    std::optional<std::filesystem::path> found;
    std::vector<char*> kept;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (i > 0 && argument.starts_with(DOCX_FLAG) && argument.size() > DOCX_FLAG.size() &&
            argument[DOCX_FLAG.size()] == '=') {
            found = std::filesystem::path(std::string(argument.substr(DOCX_FLAG.size() + 1)));
        } else if (i > 0 && argument == DOCX_FLAG && i + 1 < argc) {
            found = std::filesystem::path(argv[++i]);
        } else {
            kept.push_back(argv[i]);
        }
    }
    for (std::size_t i = 0; i < kept.size(); ++i) argv[i] = kept[i];
    argc = static_cast<int>(kept.size());
    if (found) return found;
    if (const char* variable = std::getenv(DOCX_VARIABLE); variable != nullptr && *variable != '\0')
        return std::filesystem::path(variable);
    return std::nullopt;
}

// The largest resident set the process has had so far, in MiB (Linux reports ru_maxrss in KiB).
inline double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace bench
