// Paragraph matching by exact text, three-word phrases, similarity, document order and neighbours.
#include "engine/matching/matcher.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <utility>

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "engine/matching/per_thread.h"
#include "engine/matching/sequence_matcher.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

constexpr int VOTED = CANDIDATES * 3;  // the best-voted items looked at before used ones are dropped
constexpr int WINDOW_TEXT = 60;        // texts shorter than this also look near the last match
constexpr int WINDOW_BEFORE = 5;       // how far before the last match that look starts
constexpr double CLOSE = 0.02;         // scores this near the best are as good as the best

// The whitespace test of normalise, with the common case kept inline: splitting is on the hot path.
bool _space(char32_t c) {
    if (c > 0x20) return c >= 0x80 && is_space(c);
    return c == U' ' || (c >= 0x09 && c <= 0x0D) || c >= 0x1C;
}

// Appends the words of `text`, its maximal runs of non-space characters, to `words`.
void _append_words(std::u32string_view text, std::vector<std::u32string_view>& words) {
    const char32_t* p = text.data();
    const char32_t* const end = p + text.size();
    for (;;) {
        while (p != end && _space(*p)) ++p;
        if (p == end) return;
        const char32_t* const start = p;
        while (p != end && !_space(*p)) ++p;
        words.emplace_back(start, static_cast<std::size_t>(p - start));
    }
}

std::vector<std::u32string_view> _words(std::u32string_view text) {
    std::vector<std::u32string_view> words;
    _append_words(text, words);
    return words;
}

// Full Unicode lower case (a dotted capital I becomes two code points, a final sigma is final), as
// phrases are compared without regard to case.
std::u32string _lower(std::u32string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; })) {
        std::u32string out(text);
        for (char32_t& c : out)
            if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
        return out;
    }
    std::u16string utf16;
    utf16.reserve(text.size());
    for (char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = U'\uFFFD';
        if (c < 0x10000) {
            utf16.push_back(static_cast<char16_t>(c));
        } else {
            utf16.push_back(static_cast<char16_t>(U16_LEAD(c)));
            utf16.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    std::u16string lowered(utf16.size() + 16, u'\0');
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), utf16.data(),
                                            static_cast<int32_t>(utf16.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            lowered.assign(static_cast<std::size_t>(length), u'\0');
            continue;
        }
        if (U_FAILURE(status)) return std::u32string(text);  // cannot happen for well-formed text
        lowered.resize(static_cast<std::size_t>(length));
        break;
    }
    std::u32string out;
    out.reserve(lowered.size());
    for (int32_t i = 0; i < static_cast<int32_t>(lowered.size());) {
        UChar32 c;
        U16_NEXT(lowered.data(), i, static_cast<int32_t>(lowered.size()), c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

// Word ids for the two sides of one comparison, equal exactly when the words are: an open-addressing
// table over views of the texts. Kept per thread, its buffers only grow, so once warm a comparison
// allocates nothing. Not thread-safe.
class WordIds {
public:
    // The ids of the words of `a` and of `b`, counting up from 0 in order of first appearance, valid
    // until the next call.
    std::pair<std::span<const int>, std::span<const int>> of(std::u32string_view a, std::u32string_view b) {
        // Only the slots the last call filled are freed, not the whole table.
        for (const std::size_t slot : taken_) slots_[slot] = Slot{};
        taken_.clear();
        words_.clear();
        _append_words(a, words_);
        const std::size_t a_count = words_.size();
        _append_words(b, words_);
        // At least twice as many slots as words, so probes stay short.
        const std::size_t size = std::bit_ceil(2 * words_.size() + 1);
        if (slots_.size() < size) slots_.resize(size);
        mask_ = slots_.size() - 1;
        ids_.clear();
        for (std::size_t k = 0; k < words_.size(); ++k) ids_.push_back(_id(k));
        const std::span<const int> ids(ids_);
        return {ids.first(a_count), ids.subspan(a_count)};
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        int first = -1;  // the index in words_ of the first word of this id, or -1 for a free slot
    };

    // A hash of a few characters and the length, with no loop: equal hashes are compared in full.
    static std::uint32_t _hash(std::u32string_view word) {
        const std::size_t n = word.size();
        const std::uint64_t hash = (word[0] * 0x9E3779B97F4A7C15ULL) ^ (word[n > 1 ? 1 : 0] * 0xC2B2AE3D27D4EB4FULL) ^
                                   (word[n / 2] * 0x165667B19E3779F9ULL) ^ (word[n - 1] * 0x27D4EB2F165667C5ULL) ^
                                   (n * 0xFF51AFD7ED558CCDULL);
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }

    // The id of words_[k]: that of the first equal word before it, or the next new id.
    int _id(std::size_t k) {
        const std::u32string_view word = words_[k];
        const std::uint32_t hash = _hash(word);
        std::size_t slot = hash & mask_;
        while (slots_[slot].first >= 0) {
            const auto first = static_cast<std::size_t>(slots_[slot].first);
            if (slots_[slot].hash == hash && words_[first] == word) return ids_[first];
            slot = (slot + 1) & mask_;
        }
        slots_[slot] = {hash, static_cast<int>(k)};
        taken_.push_back(slot);
        return static_cast<int>(taken_.size()) - 1;
    }

    std::vector<std::u32string_view> words_;  // of a, then of b; none empty
    std::vector<int> ids_;                    // words_[k]'s id
    std::vector<Slot> slots_;                 // free but for those in taken_
    std::vector<std::size_t> taken_;          // the slot of each id
    std::size_t mask_ = 0;
};

// The id of `word` in `ids`, added when new.
int _intern(auto& ids, std::u32string_view word) {
    if (const auto found = ids.find(word); found != ids.end()) return found->second;
    const int id = static_cast<int>(ids.size());
    ids.emplace(std::u32string(word), id);
    return id;
}

}  // namespace

double similarity(std::u32string_view a, std::u32string_view b) {
    if (a.empty() || b.empty()) return 0.0;
    if (std::min(a.size(), b.size()) < static_cast<std::size_t>(SHORT_TEXT)) return similarity_ratio(a, b);
    WordIds& ids = per_thread<WordIds>();
    const auto [a_words, b_words] = ids.of(a, b);
    return similarity_ratio(a_words, b_words);
}

std::vector<std::u32string> shingles(std::u32string_view norm) {
    const std::u32string lowered = _lower(norm);
    const std::vector<std::u32string_view> words = _words(lowered);
    std::vector<std::u32string> out;
    if (words.empty()) return out;
    if (words.size() < 3) {
        std::u32string joined(words[0]);
        if (words.size() == 2) joined.append(U" ").append(words[1]);
        out.push_back(std::move(joined));
        return out;
    }
    for (std::size_t i = 0; i + 2 < words.size(); ++i) {
        std::u32string phrase(words[i]);
        phrase.append(U" ").append(words[i + 1]).append(U" ").append(words[i + 2]);
        out.push_back(std::move(phrase));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

Matcher::Matcher(std::span<const std::u32string> texts) {
    norm_.reserve(texts.size());
    for (const std::u32string& text : texts) norm_.push_back(normalise(text));
    _index();
}

Matcher::Matcher(std::vector<std::u32string>&& texts) : norm_(std::move(texts)) {
    for (std::u32string& text : norm_) text = normalise(text);
    _index();
}

void Matcher::_index() {
    const int n = static_cast<int>(norm_.size());
    word_ids_.reserve(norm_.size());
    std::size_t phrase_count = 0;
    for (int item = 0; item < n; ++item) {
        const std::u32string& norm = norm_[static_cast<std::size_t>(item)];
        if (!norm.empty()) exact_[norm].push_back(item);
        std::vector<int> ids;
        for (std::u32string_view word : _words(norm)) ids.push_back(_intern(words_, word));
        phrase_count += ids.size() >= 3 ? ids.size() - 2 : (ids.empty() ? 0 : 1);
        word_ids_.push_back(std::move(ids));
    }

    // (phrase, item) for every item, sorted and compacted into the index below. Lower-casing leaves
    // the words where they are, so the count above is what is needed, made room for once.
    std::vector<std::pair<Phrase, int>> postings;
    postings.reserve(phrase_count);
    for (int item = 0; item < n; ++item) {
        const std::u32string lowered = _lower(norm_[static_cast<std::size_t>(item)]);
        std::vector<int> lower_ids;
        for (std::u32string_view word : _words(lowered)) lower_ids.push_back(_intern(phrase_words_, word));
        if (lower_ids.size() >= 3) {
            for (std::size_t i = 0; i + 2 < lower_ids.size(); ++i)
                postings.push_back({{lower_ids[i], lower_ids[i + 1], lower_ids[i + 2]}, item});
        } else if (!lower_ids.empty()) {
            postings.push_back({{lower_ids[0], lower_ids.size() == 2 ? lower_ids[1] : -1, -1}, item});
        }
    }

    // Each item at most once per phrase, items ascending within a phrase.
    std::sort(postings.begin(), postings.end());
    postings.erase(std::unique(postings.begin(), postings.end()), postings.end());
    phrase_items_.reserve(postings.size());
    for (std::size_t k = 0; k < postings.size(); ++k) {
        if (k == 0 || postings[k].first != postings[k - 1].first) {
            phrases_.push_back(postings[k].first);
            phrase_starts_.push_back(static_cast<int>(phrase_items_.size()));
        }
        phrase_items_.push_back(postings[k].second);
    }
    phrase_starts_.push_back(static_cast<int>(phrase_items_.size()));

    prev_of_.assign(norm_.size(), -1);
    next_of_.assign(norm_.size(), -1);
    for (int item = 0, last = -1; item < n; ++item) {
        prev_of_[static_cast<std::size_t>(item)] = last;
        if (!norm_[static_cast<std::size_t>(item)].empty()) last = item;
    }
    for (int item = n - 1, last = -1; item >= 0; --item) {
        next_of_[static_cast<std::size_t>(item)] = last;
        if (!norm_[static_cast<std::size_t>(item)].empty()) last = item;
    }
    used_.assign(norm_.size(), 0);
    votes_.assign(norm_.size(), 0);
}

std::span<const int> Matcher::exact(std::u32string_view norm) const {
    if (norm.empty()) return {};
    const auto found = exact_.find(norm);
    if (found == exact_.end()) return {};
    return found->second;
}

std::optional<int> Matcher::prev_of(int item) const {
    const int found = prev_of_[static_cast<std::size_t>(item)];
    return found < 0 ? std::nullopt : std::optional<int>(found);
}

std::optional<int> Matcher::next_of(int item) const {
    const int found = next_of_[static_cast<std::size_t>(item)];
    return found < 0 ? std::nullopt : std::optional<int>(found);
}

std::vector<int> Matcher::used() const {
    std::vector<int> items;
    for (int item = 0; item < size(); ++item)
        if (is_used(item)) items.push_back(item);
    return items;
}

void Matcher::use(int item) {
    assert(item >= 0 && item < size() && "only items of this matcher can be used");
    used_[static_cast<std::size_t>(item)] = 1;
}

void Matcher::take(int item) {
    use(item);
    hint_ = item;
}

std::optional<int> Matcher::choose(std::span<const int> candidates, std::u32string_view text,
                                   const std::optional<MatchContext>& ctx, bool repeated, int hint) const {
    if (candidates.empty()) return std::nullopt;
    if (ctx && repeated) return _by_neighbours(candidates, normalise(text), *ctx, hint);
    return _by_order(candidates, hint);
}

std::optional<int> Matcher::match(std::u32string_view text, const std::optional<MatchContext>& ctx) {
    const std::u32string norm = normalise(text);
    if (std::all_of(norm.begin(), norm.end(), [](char32_t c) { return c == U'|' || is_space(c); })) return std::nullopt;

    std::optional<int> chosen;
    const std::span<const int> exact_items = exact(norm);
    std::vector<int> free;
    for (int item : exact_items)
        if (!is_used(item)) free.push_back(item);

    if (!free.empty()) {
        // A repeated text is only trusted where its neighbours agree; an unrepeated one is itself proof.
        if (ctx && exact_items.size() > 1) {
            chosen = _by_neighbours(free, norm, *ctx, hint_);
            if (!chosen) return std::nullopt;
        } else {
            chosen = _by_order(free, hint_);
        }
    } else {
        const std::vector<int> shortlist = _shortlist(norm);
        const std::vector<std::pair<int, double>> scored = _score(shortlist, norm);
        if (scored.empty()) return std::nullopt;
        double best = 0.0;
        for (const auto& [item, score] : scored) best = std::max(best, score);
        std::vector<int> close;
        for (const auto& [item, score] : scored)
            if (score >= best - CLOSE) close.push_back(item);
        if (ctx && close.size() > 1) {
            chosen = _by_neighbours(close, norm, *ctx, hint_);
            if (!chosen) return std::nullopt;
        } else {
            chosen = _by_order(close, hint_);
        }
    }
    used_[static_cast<std::size_t>(*chosen)] = 1;
    hint_ = *chosen;
    return chosen;
}

std::vector<int> Matcher::_query_words(std::u32string_view norm) const {
    // Words the items never use get ids of their own, equal among themselves only.
    TextMap<int> unknown;
    std::vector<int> ids;
    for (std::u32string_view word : _words(norm)) {
        if (const auto found = words_.find(word); found != words_.end()) {
            ids.push_back(found->second);
        } else {
            ids.push_back(static_cast<int>(words_.size()) + _intern(unknown, word));
        }
    }
    return ids;
}

std::vector<int> Matcher::_shortlist(std::u32string_view norm) {
    const std::u32string lowered = _lower(norm);
    std::vector<int> ids;  // -1 for a word no item has: no phrase holding it can be in the index
    for (std::u32string_view word : _words(lowered)) {
        const auto found = phrase_words_.find(word);
        ids.push_back(found == phrase_words_.end() ? -1 : found->second);
    }
    std::vector<Phrase> phrases;
    const auto known = [&](std::size_t from, std::size_t count) {
        return std::all_of(ids.begin() + static_cast<std::ptrdiff_t>(from),
                           ids.begin() + static_cast<std::ptrdiff_t>(from + count), [](int id) { return id >= 0; });
    };
    if (ids.size() >= 3) {
        for (std::size_t i = 0; i + 2 < ids.size(); ++i)
            if (known(i, 3)) phrases.push_back({ids[i], ids[i + 1], ids[i + 2]});
    } else if (!ids.empty() && known(0, ids.size())) {
        phrases.push_back({ids[0], ids.size() == 2 ? ids[1] : -1, -1});
    }
    // The phrases are a set: a phrase said twice votes once.
    std::sort(phrases.begin(), phrases.end());
    phrases.erase(std::unique(phrases.begin(), phrases.end()), phrases.end());

    std::vector<int> voted;
    for (const Phrase& phrase : phrases) {
        const auto at = std::lower_bound(phrases_.begin(), phrases_.end(), phrase);
        if (at == phrases_.end() || *at != phrase) continue;
        const auto k = static_cast<std::size_t>(at - phrases_.begin());
        const int begin = phrase_starts_[k];
        const int end = phrase_starts_[k + 1];
        if (end - begin > COMMON_PHRASE) continue;  // too common to say anything
        for (int p = begin; p < end; ++p) {
            const int item = phrase_items_[static_cast<std::size_t>(p)];
            if (votes_[static_cast<std::size_t>(item)]++ == 0) voted.push_back(item);
        }
    }
    const std::size_t top = std::min<std::size_t>(VOTED, voted.size());
    std::partial_sort(voted.begin(), voted.begin() + static_cast<std::ptrdiff_t>(top), voted.end(), [&](int x, int y) {
        const int vx = votes_[static_cast<std::size_t>(x)];
        const int vy = votes_[static_cast<std::size_t>(y)];
        return vx != vy ? vx > vy : x < y;  // equal votes: the lower item first
    });
    std::vector<int> shortlist;
    for (std::size_t k = 0; k < top && shortlist.size() < static_cast<std::size_t>(CANDIDATES); ++k)
        if (!is_used(voted[k])) shortlist.push_back(voted[k]);
    for (int item : voted) votes_[static_cast<std::size_t>(item)] = 0;

    // A short text says too little for its phrases to find it, so it also looks near the last match.
    if (length_of(norm) < WINDOW_TEXT) {
        const int first = std::max(0, hint_ - WINDOW_BEFORE);
        const int last = std::min(size() - 1, hint_ + SEARCH_WINDOW);
        const std::size_t voted_count = shortlist.size();
        for (int item = first; item <= last; ++item)
            if (std::find(shortlist.begin(), shortlist.begin() + static_cast<std::ptrdiff_t>(voted_count), item) ==
                shortlist.begin() + static_cast<std::ptrdiff_t>(voted_count))
                shortlist.push_back(item);
    }
    return shortlist;
}

std::vector<std::pair<int, double>> Matcher::_score(std::span<const int> shortlist, std::u32string_view norm) const {
    // Only the rider's text decides whether characters or words are compared.
    const bool short_text = length_of(norm) < SHORT_TEXT;
    const std::vector<int> query = short_text ? std::vector<int>() : _query_words(norm);
    std::vector<std::pair<int, double>> scored;
    for (int item : shortlist) {
        if (is_used(item) || norm_[static_cast<std::size_t>(item)].empty()) continue;
        double ratio = 0.0;
        // The two bounds are never below the ratio, so passing over an item they rule out changes nothing.
        if (short_text) {
            const std::u32string_view a = norm_[static_cast<std::size_t>(item)];
            if (real_quick_ratio_bound(a, norm) < MATCH_THRESHOLD || quick_ratio_bound(a, norm) < MATCH_THRESHOLD)
                continue;
            ratio = similarity_ratio(a, norm);
        } else {
            const std::span<const int> a = word_ids_[static_cast<std::size_t>(item)];
            const std::span<const int> b = query;
            if (real_quick_ratio_bound(a, b) < MATCH_THRESHOLD || quick_ratio_bound(a, b) < MATCH_THRESHOLD) continue;
            ratio = similarity_ratio(a, b);
        }
        if (ratio >= MATCH_THRESHOLD) scored.emplace_back(item, ratio);
    }
    return scored;
}

std::optional<int> Matcher::_by_neighbours(std::span<const int> candidates, std::u32string_view norm,
                                           const MatchContext& ctx, int hint) const {
    // Next to its twin, one side's agreement proves nothing: the twin itself agrees. Then both must.
    const bool both_sides = norm == ctx.before || norm == ctx.after;
    std::vector<double> support;
    std::vector<double> agreement;  // both sides together
    support.reserve(candidates.size());
    agreement.reserve(candidates.size());
    double best = 0.0;
    for (int item : candidates) {
        const std::optional<int> before = prev_of(item);
        const std::optional<int> after = next_of(item);
        const double left = before ? similarity(ctx.before, norm_[static_cast<std::size_t>(*before)]) : 0.0;
        const double right = after ? similarity(ctx.after, norm_[static_cast<std::size_t>(*after)]) : 0.0;
        support.push_back(both_sides ? std::min(left, right) : std::max(left, right));
        agreement.push_back(left + right);
        best = std::max(best, support.back());
    }
    if (best < MATCH_THRESHOLD) return std::nullopt;
    // Of the candidates one side vouches for, one whose other side agrees as well is the better
    // answer: a copy that shares only the paragraph before it with the rider's stands elsewhere.
    double best_agreement = 0.0;
    for (std::size_t k = 0; k < candidates.size(); ++k)
        if (support[k] >= best - CLOSE) best_agreement = std::max(best_agreement, agreement[k]);
    std::vector<int> supported;
    for (std::size_t k = 0; k < candidates.size(); ++k)
        if (support[k] >= best - CLOSE && agreement[k] >= best_agreement - CLOSE) supported.push_back(candidates[k]);
    return _by_order(supported, hint);
}

std::optional<int> Matcher::_by_order(std::span<const int> candidates, int hint) const {
    // The rider is matched in its own order, so the next match most likely follows the last one.
    std::optional<int> after;
    std::optional<int> before;
    for (int item : candidates) {
        if (item > hint) {
            if (!after || item < *after) after = item;
        } else if (!before || item > *before) {
            before = item;
        }
    }
    return after ? after : before;
}

}  // namespace engine
