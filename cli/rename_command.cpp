// The `rename` subcommand.
#include "cli/rename_command.h"

#include <optional>

#include <CLI/CLI.hpp>

#include "engine/package/platform.h"
#include "engine/package/zip.h"
#include "engine/rename/rename.h"

namespace cli {
namespace {

// Parses the arguments after the word "rename", makes sure that the old name occurs in the
// document, then has the engine write the renamed copy and prints a summary. A usage error gives
// status 2 and an unknown name status 1, both explained on `err`. Engine errors are not caught
// here: they pass up to run_command, which prints them and returns 1.
constexpr const char* USAGE = "usage: corvalen rename [-h] [--initials INITIALS] [-o OUTPUT] document old_name new_name\n";

// The map yields the names sorted, so authors Ben and Ann become "Ann, Ben". An empty map gives
// "(none)", which keeps the error sentence complete.
std::string join(const std::map<std::string, int>& authors) {
    std::string names;
    for (const auto& [name, count] : authors) names += (names.empty() ? "" : ", ") + name;
    return names.empty() ? "(none)" : names;
}

// The document's path as typed, without its last extension.
std::string without_extension(const std::string& document) {
    // Only the extension's length is used, to cut the typed text: "drafts/a.docx" loses five
    // characters and becomes "drafts/a". Taking the filename first keeps a dot in a folder's name
    // from counting, so "v1.2/draft" stays whole.
    const std::string extension = engine::display_path(engine::utf8_path(document).filename().extension());
    return document.substr(0, document.size() - extension.size());
}

}  // namespace

int rename_main(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    CLI::App app("Correct the author name on tracked changes and comments.", "corvalen rename");
    // The same spelling of options everywhere: on Windows CLI11 would also take "/o", and with it
    // read a path that starts with a slash as an option.
    app.allow_windows_style_options(false);
    std::string document, old_name, new_name, initials, output;
    app.add_option("document", document, "the Word document to correct (it stays as it is; a corrected copy is saved)")
        ->required()
        ->type_name("DOCUMENT");
    app.add_option("old_name", old_name, "the name to replace (as shown in Word)")->required()->type_name("OLD_NAME");
    app.add_option("new_name", new_name, "the correct name to put in its place")->required()->type_name("NEW_NAME");
    CLI::Option* initials_option =
        app.add_option("--initials", initials, "new initials for comments")->type_name("INITIALS");
    CLI::Option* output_option =
        app.add_option("-o,--output", output, "where to save the corrected copy")->type_name("OUTPUT");
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    // CLI11 derives CallForHelp from ParseError, so it has to be caught first for --help to return
    // 0.
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& error) {
        err << USAGE << "corvalen rename: error: " << error.what() << '\n';
        return 2;
    }

    // Counted and renamed from one reading of the document.
    const engine::Package input = engine::Package::open(engine::utf8_path(document));
    const std::map<std::string, int> authors = engine::document_authors(input);
    // The lookup is exact, case included. It comes before the engine's renaming call, so a
    // mistyped name leaves no copy behind.
    if (authors.count(old_name) == 0) {
        err << '"' << old_name << "\" isn't an author in this document. Authors found: " << join(authors) << '\n';
        return 1;
    }
    // Kept as text so that "Saved as" repeats the path the way the user wrote it. Without -o,
    // "DOC.docx" gives "DOC - renamed.docx" in the same folder.
    const std::string target = *output_option ? output : without_extension(document) + " - renamed.docx";
    // Without --initials the engine receives nullopt, which stays distinct from initials given as
    // an empty string.
    const std::optional<std::string> new_initials = *initials_option ? std::optional(initials) : std::nullopt;
    const engine::RenameResult result = engine::rename_authors(input, engine::utf8_path(target), {old_name}, new_name, new_initials);
    out << "Renamed " << result.changes << " tracked change(s) and " << result.comments << " comment(s) from \""
        << old_name << "\" to \"" << new_name << "\".\n"
        << "Check: " << result.check << '\n'
        << "Saved as: " << target << '\n';
    return 0;
}

}  // namespace cli
