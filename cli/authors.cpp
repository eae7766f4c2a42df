// Choosing the authors to transfer.
#include "cli/authors.h"

#include <climits>
#include <optional>
#include <vector>

namespace cli {
namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string strip(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && is_ascii_space(text[first])) ++first;
    while (last > first && is_ascii_space(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::vector<std::string> split_commas(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        pieces.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) return pieces;
        from = comma + 1;
    }
}

std::string join(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

// A whole number with an optional sign; no value for anything else.
std::optional<long long> whole_number(const std::string& piece) {
    const std::string text = strip(piece);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        if (value < LLONG_MAX / 10) value = value * 10 + (text[i] - '0');  // out of range either way
    }
    return negative ? -value : value;
}

// The authors an answer at the prompt selects, or no value when it was not understood.
std::optional<std::set<std::string>> read_answer(const std::string& line, const std::vector<std::string>& names) {
    const std::string answer = strip(line);
    if (answer.empty()) return std::set<std::string>(names.begin(), names.end());
    std::string compact;
    for (char c : answer)
        if (c != ' ') compact += c;
    std::set<std::string> selected;
    for (const std::string& piece : split_commas(compact)) {
        if (piece.empty()) continue;
        const std::optional<long long> number = whole_number(piece);
        if (!number || *number < 1 || *number > static_cast<long long>(names.size())) return std::nullopt;
        selected.insert(names[static_cast<std::size_t>(*number - 1)]);
    }
    if (selected.empty()) return std::nullopt;
    return selected;
}

// The names one --authors value gives: each piece between commas, trimmed, or, where a piece alone
// names no author, the longest run of it and the pieces after it, joined back with their commas, that
// does. With the authors "Seeley, Jason" and "Ann", "Seeley, Jason,Ann" gives both; a piece that names
// no author either way is kept, trimmed, for the message.
std::vector<std::string> names_in(const std::string& value, const std::map<std::string, int>& counts) {
    const std::vector<std::string> pieces = split_commas(value);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string name = strip(pieces[i]);
        if (name.empty() || counts.count(name) != 0) {
            if (!name.empty()) names.push_back(std::move(name));
            continue;
        }
        for (std::size_t last = pieces.size() - 1; last > i; --last) {
            std::string joined = pieces[i];
            for (std::size_t k = i + 1; k <= last; ++k) joined += "," + pieces[k];
            joined = strip(joined);
            if (counts.count(joined) != 0) {
                name = std::move(joined);
                i = last;
                break;
            }
        }
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace

bool authors_named(const std::vector<std::string>& given) {
    return given.size() > 1 || (given.size() == 1 && !given.front().empty());
}

std::set<std::string> choose_authors(const std::map<std::string, int>& counts, const std::vector<std::string>& given,
                                     std::istream& in, std::ostream& out) {
    // The map's byte order on UTF-8 is code-point order, so upper case sorts before lower case.
    std::vector<std::string> names;
    for (const auto& [name, count] : counts) names.push_back(name);

    if (authors_named(given)) {
        std::vector<std::string> named;
        if (given.size() == 1)
            named = names_in(given.front(), counts);
        else
            for (const std::string& name : given)
                if (!name.empty()) named.push_back(name);
        std::set<std::string> selected;
        std::vector<std::string> missing;
        for (const std::string& name : named) {
            if (counts.count(name) != 0)
                selected.insert(name);
            else
                missing.push_back(name);
        }
        if (!missing.empty())
            throw Stop("Not found in the rider: " + join(missing) + ". Authors available: " + join(names));
        // Only commas or spaces: running with nobody selected would transfer nothing and look done.
        if (selected.empty()) throw Stop("--authors names no author. Authors available: " + join(names));
        return selected;
    }

    out << "\nAuthors with tracked changes in the rider:\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int count = counts.at(names[i]);
        out << "  " << i + 1 << ". " << names[i] << "  (" << count << " change" << (count == 1 ? "" : "s") << ")\n";
    }
    for (;;) {
        out << "\nWhich authors should be transferred? Enter numbers like 1,3 or press Enter for all: " << std::flush;
        std::string line;
        if (!std::getline(in, line)) {
            out << '\n';
            throw Stop("No answer came at the prompt, so nothing was transferred. Name the authors with --authors "
                       "to run without the prompt.");
        }
        if (std::optional<std::set<std::string>> selected = read_answer(line, names)) return *selected;
        out << "Sorry, I didn't understand that. Please try again.\n";
    }
}

}  // namespace cli
