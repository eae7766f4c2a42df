// Runs the command line in memory for tests: arguments in, exit status and both streams out.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/run.h"

namespace cli::testing {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// `input` is what the console would type, line by line.
inline Outcome run(const std::vector<std::string>& arguments, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_command(arguments, in, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace cli::testing
