// The transfer command's parser.
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include "engine/results/report.h"

namespace cli {
namespace {

// Turns the transfer command's arguments into a Parsed, which holds either the options or just the
// status to exit with. CLI11 writes the values into local variables, and those that may be absent
// become optionals once parsing has succeeded. Help, version and usage errors are printed here,
// the errors under this handwritten usage text. Whether a main document is needed is left to
// run_transfer, which reports its absence through the same print_usage_error. The allocator's name
// is shared by the whole process and shows in --version only if set before parsing.
constexpr const char* USAGE =
    "usage: corvalen [-h] [--version] [-o OUTPUT] [--authors AUTHORS] [--list-authors] [--no-comments]\n"
    "                [--clean-lists] [--folder FOLDER] [--ignore IGNORE] [--rider-styles]\n"
    "                [--keep-rider-formatting]\n"
    "                rider [main]\n"
    "       corvalen rename DOCUMENT OLD_NAME NEW_NAME [--initials INITIALS] [-o OUTPUT]\n";

// The help indents each line under the first.
constexpr const char* AUTHORS_HELP =
    "comma-separated author names, e.g. \"Ann Example,Ben Sample\";\n"
    "a piece that names no author alone is read with the pieces\n"
    "after it, commas and all, as the longest name they make\n"
    "(\"Seeley, Jason\"); given more than once, each --authors is\n"
    "one name exactly as written";

// A static inside a function is built on first use, so the name can be set without regard to the
// order in which other files' globals are initialised. Nothing locks the string, so set it before
// other threads might read it.
std::string& allocator_name() {
    static std::string name;
    return name;
}

}  // namespace

// A later call replaces the name, and an empty one removes the allocator from the version text.
void set_allocator_name(std::string name) { allocator_name() = std::move(name); }

// Prints only; the caller chooses the exit status. USAGE ends with a newline, so the error begins
// a line of its own.
void print_usage_error(std::ostream& err, const std::string& message) {
    err << USAGE << "corvalen: error: " << message << '\n';
}

Parsed parse_transfer_arguments(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    CLI::App app("Transfer tracked changes from a rider document into a main document.", "corvalen");
    // The same spelling of options everywhere: on Windows CLI11 would also take "/o", and with it
    // read a path that starts with a slash as an option.
    app.allow_windows_style_options(false);
    app.get_formatter()->column_width(34);
    TransferOptions options;
    // An absent argument leaves its string empty, so the string alone can't tell whether it was
    // given. The option pointers kept below answer that after parsing.
    std::string main;
    std::string output;
    std::string folder;
    app.add_option("rider", options.rider, "the Word document containing the tracked changes")
        ->required()
        ->type_name("RIDER");
    // Not marked required, because --list-authors works with the rider alone.
    CLI::Option* main_option = app.add_option("main", main, "the Word document to receive them")->type_name("MAIN");
    CLI::Option* output_option =
        app.add_option("-o,--output", output, "where to save the result (default: alongside the main document)")
            ->type_name("OUTPUT");
    // Each occurrence takes one value, so a repeated --authors never swallows the documents' paths.
    app.add_option("--authors", options.authors, AUTHORS_HELP)->type_name("AUTHORS")->allow_extra_args(false);
    app.add_flag("--list-authors", options.list_authors, "just list the rider's authors and stop");
    app.add_flag("--no-comments", options.no_comments, "don't add review comments to the output document");
    app.add_flag("--clean-lists", options.clean_lists, "remove unused list templates from the output document");
    CLI::Option* folder_option =
        app.add_option("--folder", folder, "save the result in this folder (default: beside the main document)")
            ->type_name("FOLDER");
    app.add_option("--ignore", options.ignore, "drafting notes to leave out, by how they start, e.g. \"[DP, [NTD\"")
        ->type_name("IGNORE");
    app.add_flag("--rider-styles", options.rider_styles, "use the rider's definitions of the styles the reviewer applied");
    app.add_flag("--keep-rider-formatting", options.keep_rider_formatting,
                 "copy inserted text's formatting exactly as it is in the rider");
    // The text is fixed before parsing, as CLI11 hands it back through CallForVersion: VERSION
    // alone, or followed by, say, " (allocator: mimalloc 2.0.9)".
    std::string version = std::string("corvalen ") + engine::VERSION;
    if (!allocator_name().empty()) version += " (allocator: " + allocator_name() + ")";
    app.set_version_flag("--version", version, "print the version and stop");

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    // Help and version requests are kinds of ParseError in CLI11, so their handlers must stand
    // before the general one; otherwise --help would end as a usage error with status 2.
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return {std::nullopt, 0};
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& error) {
        print_usage_error(err, error.what());
        return {std::nullopt, 2};
    }
    // An option converts to true when it appeared among the arguments. One left out stays nullopt,
    // which is how run_selected knows to work out the output's name itself.
    if (*main_option) options.main = main;
    if (*output_option) options.output = output;
    if (*folder_option) options.folder = folder;
    return {std::move(options), 0};
}

}  // namespace cli
