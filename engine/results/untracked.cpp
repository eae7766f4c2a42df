// Untracked differences: the two main texts compared paragraph by paragraph, then word by word.
#include "engine/results/untracked.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "engine/matching/sequence_matcher.h"
#include "engine/package/text.h"
#include "engine/results/self_check.h"

namespace engine {
namespace {

// Word-level comparisons of two sides whose word counts multiply past this are skipped.
constexpr long long WORD_PRODUCT_LIMIT = 4'000'000;

// The tag follows from which side of a gap has items: both for replace, only `a` for remove, only
// `b` for insert.
enum class Tag { equal, replace, remove, insert };
// Half-open ranges, a1 up to a2 in the first sequence and b1 up to b2 in the second. For an insert
// a1 equals a2, and for a remove b1 equals b2, so the empty side still tells the position.
struct Opcode {
    Tag tag;
    int a1, a2, b1, b2;
};

// The operations that turn `a` into `b`, from the matching blocks, as a sequence matcher reports them.
std::vector<Opcode> opcodes(std::span<const int> a, std::span<const int> b) {
    std::vector<MatchBlock> blocks = matching_blocks(a, b);
    // An empty block at both ends makes the loop report what follows the last match. With [1,2,3]
    // and [1,4,3] the matches are at 0 and 2, and the gap between them becomes a replace of 1..2
    // by 1..2.
    blocks.push_back({static_cast<int>(a.size()), static_cast<int>(b.size()), 0});
    std::vector<Opcode> out;
    int i = 0, j = 0;
    for (const MatchBlock& block : blocks) {
        if (i < block.a && j < block.b)
            out.push_back({Tag::replace, i, block.a, j, block.b});
        else if (i < block.a)
            out.push_back({Tag::remove, i, block.a, j, block.b});
        else if (j < block.b)
            out.push_back({Tag::insert, i, block.a, j, block.b});
        // Empty blocks only close a gap and yield no equal operation.
        if (block.size > 0) out.push_back({Tag::equal, block.a, block.a + block.size, block.b, block.b + block.size});
        i = block.a + block.size;
        j = block.b + block.size;
    }
    return out;
}

// Interns texts as numbers so sequences of paragraphs or words compare as sequences of ids.
class Interner {
public:
    // A known text keeps its number and a new one gets the current size, so ids run 0, 1, 2 and so
    // on. Ids compare only within one Interner, so both sides of a comparison must go through the
    // same one.
    int id(const std::u32string& text) { return ids_.try_emplace(text, static_cast<int>(ids_.size())).first->second; }
    std::vector<int> ids(const std::vector<std::u32string>& texts) {
        std::vector<int> out;
        out.reserve(texts.size());
        for (const std::u32string& text : texts) out.push_back(id(text));
        return out;
    }

private:
    std::unordered_map<std::u32string, int> ids_;
};

// The non-empty paragraphs of a rejected text view, normalised.
std::vector<std::u32string> paragraphs_in(std::span<const std::u32string> view) {
    std::vector<std::u32string> out;
    for (const std::u32string& unit : view) {
        std::size_t from = 0;
        // The piece after the last line feed is handled too, before the loop ends. "A\n\nB\n"
        // yields "A", "", "B" and "", of which the empty ones are dropped.
        for (;;) {
            const std::size_t feed = unit.find(U'\n', from);
            std::u32string piece = normalise(std::u32string_view(unit).substr(from, feed == std::u32string::npos ? std::u32string::npos : feed - from));
            if (!piece.empty()) out.push_back(std::move(piece));
            if (feed == std::u32string::npos) break;
            from = feed + 1;
        }
    }
    return out;
}

std::vector<std::u32string> paragraphs_of(const PartsMap& parts) {
    const Document* document = parts.find("word/document.xml");
    // A missing main part gives an empty list, which _differences treats as nothing to compare.
    if (document == nullptr) return {};
    return paragraphs_in(reject_view(document->root()));
}

std::vector<std::u32string> words_of(std::u32string_view text) {
    std::vector<std::u32string> words;
    std::u32string word;
    for (char32_t c : text) {
        if (is_space(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            // The string was moved from, so it is cleared to a known state before the next word is
            // built.
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Calls `use` with each word of `text` in order: the same words as words_of, as views into `text`.
template <typename Use>
void for_each_word(std::u32string_view text, Use use) {
    // `start` means something only while in_word is true.
    std::size_t start = 0;
    bool in_word = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_space(text[i])) {
            if (in_word) use(text.substr(start, i - start));
            in_word = false;
        } else if (!in_word) {
            start = i;
            in_word = true;
        }
    }
    // A last word with no space after it is reported here.
    if (in_word) use(text.substr(start));
}

// Words of paragraphs `from` up to but not including `to` run together, so a word comparison over
// them ignores paragraph boundaries.
std::vector<std::u32string> words_of_all(const std::vector<std::u32string>& paragraphs, int from, int to) {
    std::vector<std::u32string> words;
    for (int i = from; i < to; ++i)
        for (std::u32string& word : words_of(paragraphs[static_cast<std::size_t>(i)])) words.push_back(std::move(word));
    return words;
}

std::u32string join(const std::vector<std::u32string>& words, int from, int to, std::u32string_view separator = U" ") {
    std::u32string out;
    for (int i = from; i < to; ++i) {
        if (i > from) out += separator;
        out += words[static_cast<std::size_t>(i)];
    }
    return out;
}

// Only the outer marks go: "(rent)," becomes "rent", while "3.5" keeps its point. A text made of
// marks alone becomes empty.
std::u32string strip_punctuation(std::u32string text) {
    constexpr std::u32string_view MARKS = U".,;:()[]\"'";
    const std::size_t first = text.find_first_not_of(MARKS);
    if (first == std::u32string::npos) return {};
    const std::size_t last = text.find_last_not_of(MARKS);
    return text.substr(first, last - first + 1);
}

// Widened before multiplying so the product does not overflow an int. 2,000 by 2,000 words is
// exactly the limit and still compared; 2,001 by 2,000 is not.
bool too_many(std::size_t a, std::size_t b) {
    return static_cast<long long>(a) * static_cast<long long>(b) > WORD_PRODUCT_LIMIT;
}

std::string plural(int n) { return n == 1 ? "" : "s"; }

// The summary over the two main texts as paragraphs.
std::optional<UntrackedSummary> _differences(const std::vector<std::u32string>& main,
                                             const std::vector<std::u32string>& rider, int examples) {
    // With one side empty there is nothing to compare, and the caller gets the same answer as for
    // two equal texts.
    if (main.empty() || rider.empty()) return std::nullopt;

    Interner paragraphs;
    const std::vector<int> main_ids = paragraphs.ids(main);
    const std::vector<int> rider_ids = paragraphs.ids(rider);
    std::vector<Opcode> stretches;
    for (const Opcode& op : opcodes(main_ids, rider_ids))
        if (op.tag != Tag::equal) stretches.push_back(op);
    if (stretches.empty()) return std::nullopt;

    UntrackedSummary summary;
    summary.places = static_cast<int>(stretches.size());
    // A stretch counts by its longer side: two main paragraphs replaced by three rider paragraphs
    // add 3.
    for (const Opcode& op : stretches) summary.paragraphs += std::max(op.a2 - op.a1, op.b2 - op.b1);
    summary.total = static_cast<int>(std::max(main.size(), rider.size()));

    // Small replacements that recur, in the order first counted.
    std::vector<std::pair<std::pair<std::u32string, std::u32string>, int>> pairs;
    for (const Opcode& stretch : stretches) {
        if (stretch.tag != Tag::replace) continue;
        const std::vector<std::u32string> old_words = words_of_all(main, stretch.a1, stretch.a2);
        const std::vector<std::u32string> new_words = words_of_all(rider, stretch.b1, stretch.b2);
        // A stretch skipped here still counts in places and paragraphs; it just adds no recurring
        // replacements.
        if (too_many(old_words.size(), new_words.size())) continue;
        Interner words;
        // The id lists are temporaries that end with this expression, which is fine because
        // opcodes returns its own vector and keeps no view of them.
        for (const Opcode& op : opcodes(words.ids(old_words), words.ids(new_words))) {
            // Longer replacements are rewrites rather than a repeated change of term, so each side
            // may have at most four words.
            if (op.tag != Tag::replace || op.a2 - op.a1 > 4 || op.b2 - op.b1 > 4) continue;
            std::u32string before = strip_punctuation(join(old_words, op.a1, op.a2));
            std::u32string after = strip_punctuation(join(new_words, op.b1, op.b2));
            // Stripping can make both sides equal, as with "rent," and "rent", so a change of
            // outer punctuation alone is not counted.
            if (before.empty() || after.empty() || before == after) continue;
            auto key = std::make_pair(std::move(before), std::move(after));
            // A linear search over a vector keeps the pairs in first-met order, which the stable
            // sort below relies on for ties.
            auto found = std::find_if(pairs.begin(), pairs.end(), [&](const auto& entry) { return entry.first == key; });
            if (found != pairs.end())
                ++found->second;
            else
                pairs.emplace_back(std::move(key), 1);
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // At most three pairs are listed, and only those seen three times or more. Counts of 7, 3 and
    // 2 list the first two.
    for (std::size_t i = 0; i < pairs.size() && i < 3; ++i)
        if (pairs[i].second >= 3)
            summary.repeated.push_back({to_utf8(pairs[i].first.first), to_utf8(pairs[i].first.second), pairs[i].second});

    // The share of words the two have in common, as multisets: counted over views into the paragraphs,
    // so no word is copied.
    std::unordered_map<std::u32string_view, int> main_words;
    long long main_total = 0, rider_total = 0, shared = 0;
    for (const std::u32string& paragraph : main)
        for_each_word(paragraph, [&](std::u32string_view word) {
            ++main_words[word];
            ++main_total;
        });
    for (const std::u32string& paragraph : rider)
        for_each_word(paragraph, [&](std::u32string_view word) {
            ++rider_total;
            // Each main word can be matched only once. With "the" twice in main and three times in
            // the rider, two are shared.
            if (auto found = main_words.find(word); found != main_words.end() && found->second > 0) {
                --found->second;
                ++shared;
            }
        });
    // The share is taken of the longer text: 40 shared words out of 100 and 70 give 0.4, which
    // counts as different. The 1 keeps the divisor above zero.
    summary.different = static_cast<double>(shared) / static_cast<double>(std::max({main_total, rider_total, 1LL})) < 0.5;

    for (std::size_t s = 0; s < stretches.size() && static_cast<int>(s) < examples; ++s) {
        const Opcode& stretch = stretches[s];
        std::vector<std::u32string> main_paragraphs(main.begin() + stretch.a1, main.begin() + stretch.a2);
        std::vector<std::u32string> rider_paragraphs(rider.begin() + stretch.b1, rider.begin() + stretch.b2);
        // The slash stands between spaces, so it becomes a word of its own and paragraph breaks
        // take part in the comparison.
        const std::vector<std::u32string> a = words_of(join(main_paragraphs, 0, static_cast<int>(main_paragraphs.size()), U" / "));
        const std::vector<std::u32string> b = words_of(join(rider_paragraphs, 0, static_cast<int>(rider_paragraphs.size()), U" / "));
        // The whole text stays in use when the word comparison is too large or finds no
        // difference, which can happen when a slash in one paragraph matches the separator between
        // two.
        std::u32string main_text = join(a, 0, static_cast<int>(a.size()));
        std::u32string rider_text = join(b, 0, static_cast<int>(b.size()));
        if (!too_many(a.size(), b.size())) {
            Interner words;
            const std::vector<Opcode> ops = opcodes(words.ids(a), words.ids(b));
            const auto first = std::find_if(ops.begin(), ops.end(), [](const Opcode& op) { return op.tag != Tag::equal; });
            if (first != ops.end()) {
                // Up to five words before the first difference and four after it are shown. For a
                // change at word 8 of 20, that is words 3 to 12, with an ellipsis at both ends.
                const int before = std::max(0, first->a1 - 5);
                const int main_end = std::min(first->a2 + 4, static_cast<int>(a.size()));
                main_text = (before > 0 ? U"\u2026 " : U"") + join(a, before, main_end) +
                            (first->a2 + 4 < static_cast<int>(a.size()) ? U" \u2026" : U"");
                // Takes as many lead-in words as the main side did. Everything before the first
                // difference is equal, so both excerpts open with the same words.
                const int start = std::max(0, first->b1 - (first->a1 - before));
                const int rider_end = std::min(first->b2 + 4, static_cast<int>(b.size()));
                rider_text = (start > 0 ? U"\u2026 " : U"") + join(b, start, rider_end) +
                             (first->b2 + 4 < static_cast<int>(b.size()) ? U" \u2026" : U"");
            }
        }
        std::string shown_main = excerpt(main_text, 90);
        std::string shown_rider = excerpt(rider_text, 90);
        // A stretch that exists on one side only leaves the other excerpt empty, and the
        // placeholder makes that visible.
        summary.examples.push_back({shown_main.empty() ? "(nothing)" : shown_main, shown_rider.empty() ? "(nothing)" : shown_rider});
    }
    return summary;
}

}  // namespace

UntrackedSide untracked_side(const PartsMap& parts) { return {paragraphs_of(parts)}; }

// For callers that already hold the reject_view of the main part, which spares building it again.
UntrackedSide untracked_side(std::span<const std::u32string> view) { return {paragraphs_in(view)}; }

std::optional<UntrackedSummary> untracked_differences(const UntrackedSide& main, const UntrackedSide& rider, int examples) {
    return _differences(main.paragraphs, rider.paragraphs, examples);
}

std::optional<UntrackedSummary> untracked_differences(const PartsMap& rider_parts, const PartsMap& main_parts,
                                                      int examples) {
    // The order flips here: this overload takes the rider first, while the one it calls takes main
    // first. Both have the same type there, so the compiler would not notice a swap.
    return untracked_differences(untracked_side(main_parts), untracked_side(rider_parts), examples);
}

std::optional<UntrackedSummary> untracked_differences(const PartsMap& rider_parts,
                                                      std::span<const std::u32string> main_view, int examples) {
    return untracked_differences(untracked_side(main_view), untracked_side(rider_parts), examples);
}

std::string describe_untracked(const std::optional<UntrackedSummary>& summary) {
    // No summary means no message, so callers can test for an empty string.
    if (!summary) return {};
    // This verdict returns early, so the place count and the recurring replacements are left out
    // of it.
    if (summary->different)
        return "The rider looks like a different document, or a very different version: about " +
               std::to_string(summary->paragraphs) + " of its " + std::to_string(summary->total) +
               " paragraphs don't match the main document, even before its tracked changes. Check you chose the "
               "right files.";
    std::string text = "The rider differs from the main document in " + std::to_string(summary->places) + " place" +
                       plural(summary->places) + " (about " + std::to_string(summary->paragraphs) + " paragraph" +
                       plural(summary->paragraphs) +
                       ") that AREN'T tracked changes, so they were made with Track Changes off, or the rider began "
                       "from a different version. These differences are not in the result.";
    if (!summary->repeated.empty()) {
        text += " For example: ";
        // Entries arrive already sorted by count and are joined by semicolons. summary->examples
        // is not used in this text.
        for (std::size_t i = 0; i < summary->repeated.size(); ++i) {
            const RepeatedReplacement& entry = summary->repeated[i];
            if (i > 0) text += "; ";
            text += "\"" + entry.old_words + "\" replaced by \"" + entry.new_words + "\" " + std::to_string(entry.count) +
                    " times";
        }
        text += ".";
    }
    text += " Compare the two documents in Word (Review > Compare) before relying on the result. Where these "
            "differences got in the way, changes are listed under Needs review.";
    return text;
}

}  // namespace engine
