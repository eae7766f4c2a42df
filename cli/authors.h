// Choosing which of the rider's authors to transfer: from --authors or by asking on the console.
#pragma once

#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>

namespace cli {

// A stop worded for the user: printed to standard error, exit status 1.
class Stop : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The selected author names. With `arg` (the text of --authors) every named author must be one of
// `counts`, exactly; without it the user is asked on `in`/`out` until the answer is understood.
// Throws Stop for names that are not in the rider, and when the console's input ends at the prompt.
std::set<std::string> choose_authors(const std::map<std::string, int>& counts, const std::optional<std::string>& arg,
                                     std::istream& in, std::ostream& out);

}  // namespace cli
