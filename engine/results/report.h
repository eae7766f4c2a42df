// The plain-text report of a run, and the sentences on lists and styles that the front ends also show.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/results/health.h"
#include "engine/results/results.h"

namespace engine {

// The program's version, as the report names it.
inline constexpr const char* VERSION = "0.9.22";

// The three documents of a run, as the user gave them.
struct ReportPaths {
    std::filesystem::path rider;
    std::filesystem::path main;
    std::filesystem::path output;
};

// The local wall-clock time now, to the second.
std::chrono::local_seconds local_now();

// The report's lines joined with line feeds, ending with one: the heading block, the untracked
// differences when there are any, then the sections "review", "applied", "already", "skipped" and
// "not-transferred" that have items. `included` and `excluded` are the rider's authors, each sorted;
// `check` is the self-check's message; `when` is the time the report says it ran. An absent `health`
// reads as a main document without numbered lists.
std::string build_report(const Sections& sections, const ReportPaths& paths, const std::vector<std::string>& included,
                         const std::vector<std::string>& excluded, const std::string& check, int comments_added,
                         double seconds, const std::optional<Health>& health,
                         std::chrono::local_seconds when = local_now());

// The list-health sentence (counts, then the clean-up done or advised), followed by the style sentences.
std::string describe_health(const Health& health);

// The sentences on styles added, updated and renumbered, and the style remarks, each starting with a
// space; empty when no style was added, updated or renumbered.
std::string describe_styles(const Health& health);

}  // namespace engine
