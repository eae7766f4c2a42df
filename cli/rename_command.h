// The `rename` subcommand: a corrected copy of one document with another author name.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Runs `corvalen rename DOC OLD NEW [--initials X] [-o OUT]` with the arguments after the word
// "rename" and returns the exit status.
int rename_main(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace cli
