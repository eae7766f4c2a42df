// The transfer command: counting the rider's authors, listing them, choosing whom to transfer.
#include "cli/run.h"

#include <chrono>
#include <fstream>
#include <map>
#include <optional>

#include "cli/authors.h"
#include "cli/options.h"
#include "cli/rename_command.h"
#include "engine/package/census.h"
#include "engine/package/errors.h"
#include "engine/package/package.h"
#include "engine/package/platform.h"
#include "engine/package/zip.h"
#include "engine/package/text.h"
#include "engine/results/report.h"
#include "engine/results/results.h"
#include "engine/rider/notes.h"
#include "engine/transfer/driver.h"

namespace cli {
namespace {

// The report's name: the output's, without its last extension, and " - report.txt".
std::filesystem::path report_path_for(const std::string& output) {
    const std::string extension = engine::display_path(engine::utf8_path(output).filename().extension());
    return engine::utf8_path(output.substr(0, output.size() - extension.size()) + " - report.txt");
}

int count_items(const engine::Sections& sections, const char* name) {
    const auto* items = sections.find(name);
    return items != nullptr ? static_cast<int>(items->size()) : 0;
}

int run_selected(const TransferOptions& options, const engine::Package& rider, const std::map<std::string, int>& counts,
                 const std::set<std::string>& selected, engine::TransferReadAhead* ahead, std::ostream& out) {
    const std::string main = *options.main;
    std::string output;
    if (options.output) {
        output = *options.output;
    } else {
        const std::filesystem::path avoid[] = {engine::utf8_path(options.rider)};
        const std::optional<std::filesystem::path> folder =
            options.folder ? std::optional(engine::utf8_path(*options.folder)) : std::nullopt;
        output = engine::display_path(engine::next_version_path(engine::utf8_path(main), folder, avoid));
    }
    const std::filesystem::path report_path = report_path_for(output);
    // Neither the result nor its report may land on an input, whatever spelling or link reaches it.
    const std::filesystem::path rider_path = engine::utf8_path(options.rider), main_path = engine::utf8_path(main),
                                output_path = engine::utf8_path(output);
    for (const std::filesystem::path& written : {output_path, report_path})
        if (engine::same_file(written, rider_path) || engine::same_file(written, main_path))
            throw Stop(engine::OVERWRITES_ORIGINALS);

    engine::TransferOptions settings;
    settings.comments = !options.no_comments;
    settings.clean_lists = options.clean_lists;
    settings.keep_rider_formatting = options.keep_rider_formatting;
    settings.use_rider_style_definitions = options.rider_styles;
    settings.ignore_labels = engine::parse_labels(engine::to_utf32(options.ignore));
    settings.rider_comments = true;

    const auto started = std::chrono::steady_clock::now();
    // The rider is the very copy whose authors were counted and shown; the main document is read once,
    // here or by the reading begun ahead.
    std::optional<engine::Package> opened;
    const engine::Package& main_package = ahead != nullptr ? ahead->main() : opened.emplace(engine::Package::open(main_path));
    settings.read_ahead = ahead;
    const engine::TransferOutcome outcome =
        engine::transfer_documents(rider, main_package, output_path, selected, settings);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::vector<std::string> included(selected.begin(), selected.end());
    std::vector<std::string> excluded;
    for (const auto& [author, count] : counts)
        if (selected.count(author) == 0) excluded.push_back(author);
    const std::string report = engine::build_report(outcome.sections, {rider_path, main_path, output_path}, included, excluded,
                                                    outcome.check, outcome.comments_added, seconds, outcome.health);
    {
        // Text mode gives the platform's line endings.
        std::ofstream file(report_path, std::ios::out | std::ios::trunc);
        file << report;
        file.close();
        if (!file)
            throw engine::Error("The result was saved, but its report couldn't be written to " + engine::display_path(report_path) + ".");
    }

    const std::string elapsed = engine::decimal(seconds, 1);
    const int skipped = count_items(outcome.sections, "skipped");
    out << "\nDone in " << elapsed << " seconds. " << count_items(outcome.sections, "applied") << " applied, "
        << count_items(outcome.sections, "review") << " need review, " << count_items(outcome.sections, "not-transferred")
        << " not transferred";
    if (skipped > 0)
        out << ", " << skipped << " drafting notes left out.\n";
    else
        out << ".\n";
    out << "Self-check: " << outcome.check << '\n';
    out << "Lists: " << engine::describe_health(outcome.health) << '\n';
    if (outcome.comments_added > 0) out << outcome.comments_added << " review comment(s) added to the output document.\n";
    out << "Output: " << output << '\n';
    out << "Report: " << engine::display_path(report_path) << '\n';
    return 0;
}

int run_transfer(const TransferOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
    const engine::Package rider = engine::Package::open(engine::utf8_path(options.rider));
    // With the authors named, nothing waits for an answer: both documents are read while the rider's
    // authors are counted and the names checked. At a prompt the main document is read only once
    // answered, as the user may still be saving it.
    std::optional<engine::TransferReadAhead> ahead;
    if (!options.list_authors && options.main && authors_named(options.authors))
        ahead.emplace(rider, engine::utf8_path(*options.main));
    std::map<std::string, int> counts;
    for (const auto& [author, activity] : engine::author_activity(rider)) counts[author] = activity.total();
    if (counts.empty()) throw Stop("The rider doesn't contain any tracked changes.");

    if (options.list_authors) {
        for (const auto& [author, count] : counts) out << author << "  (" << count << ")\n";
        return 0;
    }
    if (!options.main) {
        print_usage_error(err, "please give the main document as well");
        return 2;
    }
    const std::set<std::string> selected = choose_authors(counts, options.authors, in, out);
    return run_selected(options, rider, counts, selected, ahead ? &*ahead : nullptr, out);
}
}  // namespace

int run_command(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err) {
    try {
        // The subcommand takes every argument after its word; the transfer command never sees it.
        if (!arguments.empty() && arguments.front() == "rename")
            return rename_main(std::vector<std::string>(arguments.begin() + 1, arguments.end()), out, err);
        const Parsed parsed = parse_transfer_arguments(arguments, out, err);
        if (!parsed.transfer) return parsed.exit_status;
        return run_transfer(*parsed.transfer, in, out, err);
    } catch (const Stop& stop) {
        err << stop.what() << '\n';
        return 1;
    } catch (const engine::Error& error) {
        err << error.what() << '\n';
        return 1;
    }
}

}  // namespace cli
