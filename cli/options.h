// The command line's arguments, as parsed, before anything is read.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

struct TransferOptions {
    std::string rider;
    std::optional<std::string> main;
    std::optional<std::string> output;
    std::vector<std::string> authors;  // each --authors value, in the order given
    bool list_authors = false;
    bool no_comments = false;
    bool clean_lists = false;
    std::optional<std::string> folder;
    std::string ignore;
    bool rider_styles = false;
    bool keep_rider_formatting = false;
};

// What the arguments ask for: a transfer, or an exit already decided (help, version, a usage error)
// with what to print.
struct Parsed {
    std::optional<TransferOptions> transfer;
    int exit_status = 0;
};

// Parses the transfer command. Help and the version go to `out` with status 0; a usage error goes to
// `err` with the usage line and status 2.
Parsed parse_transfer_arguments(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// Names the memory allocator the program was linked with, for --version ("mimalloc 2.0.9"); left
// unnamed, it is the system's and --version says nothing of it.
void set_allocator_name(std::string name);

// The usage line followed by "corvalen: error: {message}", as for any usage error.
void print_usage_error(std::ostream& err, const std::string& message);

}  // namespace cli
