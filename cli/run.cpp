// The transfer command: counting the rider's authors, listing them, choosing whom to transfer.
#include "cli/run.h"

#include <map>

#include "cli/authors.h"
#include "cli/options.h"
#include "cli/rename_command.h"
#include "engine/package/census.h"
#include "engine/package/errors.h"

namespace cli {
namespace {

int run_transfer(const TransferOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
    std::map<std::string, int> counts;
    for (const auto& [author, activity] : engine::author_activity(options.rider)) counts[author] = activity.total();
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
    (void)selected;
    err << "The transfer itself is not built into this version of corvalen yet, so nothing was transferred "
           "and nothing was written.\n";
    return 1;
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
