// One invocation of the command line, from its arguments to its exit status.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Runs the command the arguments name (the program name left out) and returns the exit status:
// 0 done, 1 stopped with a message on `err`, 2 a usage error.
int run_command(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace cli
