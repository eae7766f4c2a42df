// Choosing which of the rider's authors to transfer: from --authors or by asking on the console.
#pragma once

#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// A stop worded for the user: printed to standard error, exit status 1.
class Stop : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The selected author names. `given` holds the --authors values. One value is a comma-separated list
// read against the rider's own names, so that "Seeley, Jason" is one author when the rider has one of
// that name; several values are one name each, exactly as written. Every name must be one of `counts`, exactly. Without a value, or with one empty value, the
// user is asked on `in`/`out` until the answer is understood. Throws Stop for names that are not in the
// rider, for values that name nobody, and when the console's input ends at the prompt.
// True when the --authors values name anyone at all, so that choose_authors asks nothing.
bool authors_named(const std::vector<std::string>& given);

std::set<std::string> choose_authors(const std::map<std::string, int>& counts, const std::vector<std::string>& given,
                                     std::istream& in, std::ostream& out);

}  // namespace cli
