// Finding drafting notes and cutting them out of runs.
#include "engine/rider/notes.h"

#include "engine/package/errors.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace engine {
namespace {

// How much of an unclosed note is quoted back to the caller.
constexpr int UNCLOSED_QUOTE = 40;

// The 29 whitespace code points that `normalise` separates words at, as a pattern class.
constexpr const char* WHITESPACE_CLASS =
    R"([\x{9}-\x{D}\x{1C}-\x{20}\x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}])";

std::u32string_view strip(std::u32string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Full Unicode lower case, not tied to any language.
std::string lower(std::u32string_view text) {
    const std::string utf8 = to_utf8(text);
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

void append_ascii(std::u32string& pattern, std::string_view ascii) {
    for (char c : ascii) pattern.push_back(static_cast<char32_t>(c));
}

bool is_ascii_alnum(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

// A label is data: every character but an ASCII letter or digit is written as its code point, so
// nothing in it can act as pattern syntax. A plain space stands for any run of whitespace.
void append_label(std::u32string& pattern, std::u32string_view label) {
    for (char32_t c : label) {
        if (c == U' ') {
            append_ascii(pattern, WHITESPACE_CLASS);
            pattern.push_back(U'+');
        } else if (is_ascii_alnum(c)) {
            pattern.push_back(c);
        } else {
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = U'\uFFFD';
            char code[16];
            std::snprintf(code, sizeof code, "\\x{%X}", static_cast<unsigned>(c));
            append_ascii(pattern, code);
        }
    }
}

struct MatchDataFree {
    void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};

bool inside(std::span<const Span> spans, int position) {
    for (const Span& span : spans)
        if (span.start <= position && position < span.end) return true;
    return false;
}

bool strictly_inside(std::span<const Span> spans, int position) {
    for (const Span& span : spans)
        if (span.start < position && position < span.end) return true;
    return false;
}

// A stretch [from, to) that a span overlaps. An empty stretch (a run holding only a note reference)
// counts as touched when it lies strictly inside a span, so the reference goes with the note.
bool touched(std::span<const Span> spans, int from, int to) {
    for (const Span& span : spans)
        if (span.start < to && span.end > from) return true;
    return false;
}

// Builds the pieces of one touched run.
class RunCutter {
public:
    RunCutter(Element run, std::span<const Span> spans, RunReplacement& out)
        : run_(run), spans_(spans), out_(out) {}

    void cut(int position) {
        for (Element child = run_.first_child(); child; child = child.next_sibling()) {
            // Whitespace between the elements of a run is layout, not content.
            if (child.is_text() || child.is(w("rPr"))) continue;
            const std::u32string text = item_text(child);
            if (child.is(w("t")) || child.is(w("delText")))
                _text(child, text, position);
            else if (text.empty())
                _marker(child, position);
            else
                _item(child, position);
            position += length_of(text);
        }
    }

private:
    void _text(Element child, std::u32string_view text, int position) {
        std::u32string kept;
        for (int i = 0; i < length_of(text); ++i)
            if (!inside(spans_, position + i)) kept.push_back(text[static_cast<std::size_t>(i)]);
        const bool first_removed = !text.empty() && inside(spans_, position);
        if (kept.empty()) {
            if (first_removed) open_ = false;
            return;
        }
        Detached copy = child.clone();
        copy.element().set_content(to_utf8(kept));
        copy.element().set_attribute(XML_SPACE, "preserve");
        if (first_removed) open_ = false;
        _piece().append(std::move(copy));
    }

    // Field characters, instructions and note references belong to the note only when strictly inside it.
    void _marker(Element child, int position) {
        if (strictly_inside(spans_, position)) return;
        _piece().append(child.clone());
    }

    void _item(Element child, int position) {
        if (inside(spans_, position)) {
            open_ = false;
            return;
        }
        _piece().append(child.clone());
    }

    // The open piece, or a new one with the run's own attributes and properties.
    Element _piece() {
        if (open_) return out_.pieces.back().element();
        Detached piece = run_.make(w("r"));
        for (const Attribute& attribute : run_.attributes())
            piece.element().set_attribute(attribute.name, attribute.value);
        if (const Element properties = run_.child(w("rPr"))) piece.element().append(properties.clone());
        out_.pieces.push_back(std::move(piece));
        open_ = true;
        return out_.pieces.back().element();
    }

    Element run_;
    std::span<const Span> spans_;
    RunReplacement& out_;
    bool open_ = false;
};

}  // namespace

std::vector<std::u32string> parse_labels(std::u32string_view text) {
    std::vector<std::u32string> labels;
    std::vector<std::string> seen;  // the labels kept so far, in lower case
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != U',' && text[i] != U';' && text[i] != U'\n') continue;
        std::u32string_view piece = strip(text.substr(begin, i - begin));
        begin = i + 1;
        while (!piece.empty() && piece.front() == U'[') piece.remove_prefix(1);
        piece = strip(piece);
        if (piece.empty()) continue;
        std::string folded = lower(piece);
        if (std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
        seen.push_back(std::move(folded));
        labels.emplace_back(piece);
    }
    return labels;
}

void NoteFinder::Free::operator()(pcre2_real_code_32* code) const noexcept { pcre2_code_free(code); }

NoteFinder::~NoteFinder() = default;

NoteFinder::NoteFinder(const std::vector<std::u32string>& labels) {
    std::u32string alternatives;
    for (const std::u32string& label : labels) {
        if (label.empty()) continue;
        if (!alternatives.empty()) alternatives.push_back(U'|');
        append_label(alternatives, label);
    }
    if (alternatives.empty()) return;

    std::u32string pattern;
    append_ascii(pattern, R"(\[)");
    append_ascii(pattern, WHITESPACE_CLASS);
    append_ascii(pattern, "*(?:");
    pattern += alternatives;
    // Case matters again for the letter test: without it [A-Za-z] would also take the Kelvin sign
    // and the long s, which are not ASCII.
    append_ascii(pattern, ")(?-i:(?![0-9A-Za-z]))");

    int error = 0;
    PCRE2_SIZE offset = 0;
    pattern_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                 PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_MATCH_INVALID_UTF, &error, &offset,
                                 nullptr));
    if (pattern_ == nullptr) {
        PCRE2_UCHAR message[256] = {};
        pcre2_get_error_message(error, message, std::size(message));
        throw Error("The drafting-note labels cannot be searched for: " +
                    to_utf8(std::u32string_view(reinterpret_cast<const char32_t*>(message))) + ".");
    }
}

FoundNotes NoteFinder::spans(std::u32string_view text) const {
    FoundNotes found;
    if (!pattern_ || text.empty()) return found;
    const std::unique_ptr<pcre2_match_data, MatchDataFree> match(
        pcre2_match_data_create_from_pattern(pattern_.get(), nullptr));
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    const int length = length_of(text);
    int from = 0;
    while (from < length) {
        const int matched =
            pcre2_match(pattern_.get(), subject, text.size(), static_cast<PCRE2_SIZE>(from), 0, match.get(), nullptr);
        if (matched < 0) break;  // no further note; the pattern has nothing that could exhaust a limit
        const int start = static_cast<int>(pcre2_get_ovector_pointer(match.get())[0]);
        // The note runs to the closing bracket that balances its opening one, nested notes included.
        int end = -1;
        int depth = 0;
        for (int i = start; i < length && end < 0; ++i) {
            if (text[static_cast<std::size_t>(i)] == U'[') ++depth;
            if (text[static_cast<std::size_t>(i)] == U']' && --depth == 0) end = i + 1;
        }
        if (end < 0) {
            found.unclosed.emplace_back(text.substr(static_cast<std::size_t>(start), UNCLOSED_QUOTE));
            break;
        }
        const auto at = [&](int i) {
            return i >= 0 && i < length ? std::optional<char32_t>(text[static_cast<std::size_t>(i)]) : std::nullopt;
        };
        const std::optional<char32_t> after = at(end);
        const bool after_closes = !after || std::u32string_view(U" .,;:)!?").find(*after) != std::u32string_view::npos;
        // One neighbouring space goes with the note: the one before it when nothing but punctuation
        // follows, else the one after it when the note opens the text or a parenthesis.
        const auto take_space = [&](std::optional<char32_t> before, bool may_take_before) {
            if (may_take_before && before == U' ' && after_closes) return Span{start - 1, end};
            if ((!before || before == U'(') && after == U' ') return Span{start, end + 1};
            return Span{start, end};
        };
        Span span = take_space(at(start - 1), true);
        // The space before may already have gone with the previous note, which took it as the space
        // after itself ("[DP a] [DP b] c"). Taking it twice would overlap the spans and leave the
        // space after this note standing; decide instead by what the text reads once that note is gone.
        if (!found.spans.empty() && span.start < found.spans.back().end)
            span = take_space(at(found.spans.back().start - 1), false);
        found.spans.push_back(span);
        from = span.end;
    }
    return found;
}

std::vector<Element> RunReplacement::runs() const {
    if (same) return {run};
    std::vector<Element> out;
    for (const Detached& piece : pieces) out.push_back(piece.element());
    return out;
}

std::vector<RunReplacement> cut_runs(std::span<const Element> runs, std::span<const Span> spans) {
    std::vector<RunReplacement> replacements;
    int position = 0;
    for (Element run : runs) {
        const int length = length_of(run_text(run));
        RunReplacement& replacement = replacements.emplace_back(RunReplacement{run, true, {}});
        if (touched(spans, position, position + length)) {
            replacement.same = false;
            RunCutter(run, spans, replacement).cut(position);
        }
        position += length;
    }
    return replacements;
}

std::vector<std::u32string> strip_notes_in(Element element, const NoteFinder& finder,
                                           const std::function<void(std::u32string_view)>& record) {
    std::vector<std::u32string> unclosed;
    if (!finder.active()) return unclosed;
    std::vector<Element> paragraphs;
    if (element.is(w("p"))) paragraphs.push_back(element);
    for (Element paragraph : element.descendants(w("p"))) paragraphs.push_back(paragraph);

    // Everything is read before anything is cut. A paragraph in a text box lies inside a run of the
    // paragraph around it: that run's text is one object character, its own runs belong to the inner
    // paragraph alone, and the inner paragraph is cut first, so that a copy of the outer run carries
    // the cut text box and no cut ever touches a run that has already been replaced.
    struct Cut {
        std::vector<Element> runs;
        std::vector<Span> spans;
    };
    std::vector<Cut> cuts;
    for (Element paragraph : paragraphs) {
        Cut cut;
        std::u32string text;
        for (Element run : paragraph.descendants(w("r"))) {
            if (run.has_ancestor_in(DEL_TAGS) || !(run.ancestor(w("p")) == paragraph)) continue;
            cut.runs.push_back(run);
            text += run_text(run);
        }
        FoundNotes found = finder.spans(text);
        for (std::u32string& note : found.unclosed) unclosed.push_back(std::move(note));
        for (const Span& span : found.spans)
            record(strip(std::u32string_view(text).substr(static_cast<std::size_t>(span.start),
                                                         static_cast<std::size_t>(span.end - span.start))));
        if (found.spans.empty()) continue;
        cut.spans = std::move(found.spans);
        cuts.push_back(std::move(cut));
    }
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
        for (RunReplacement& replacement : cut_runs(cut->runs, cut->spans)) {
            if (replacement.same) continue;
            for (Detached& piece : replacement.pieces) replacement.run.insert_before(std::move(piece));
            replacement.run.remove();
        }
    }
    return unclosed;
}

}  // namespace engine
