// Drafting notes: bracketed remarks that start with a label the user named, found in rider text and cut
// out of the runs that carry it.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/package/xml.h"

struct pcre2_real_code_32;

namespace engine {

// The labels in the user's free text, in order of first appearance: pieces between commas, semicolons
// and line feeds, stripped of whitespace and of opening square brackets in front. Of labels equal in
// lower case the first is kept. "[DP, [NTD, Note to draft" gives "DP", "NTD" and "Note to draft".
std::vector<std::u32string> parse_labels(std::u32string_view text);

// A stretch of text, in code points, end exclusive.
struct Span {
    int start = 0;
    int end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

// What a search found: the stretches to remove, in increasing order and never overlapping, and the
// first 40 characters of a note that has no closing bracket (at most one: the search stops there).
struct FoundNotes {
    std::vector<Span> spans;
    std::vector<std::u32string> unclosed;
};

// Finds the notes in a text: an opening square bracket, any whitespace, one of the labels in any case
// and no ASCII letter or digit straight after it, up to the closing bracket that balances the opening
// one. With "DP", "[DP: x]", "[ dp x]" and "[DP]" are notes and "[DPA x]" and "[DP2]" are not; a space
// inside a label stands for any run of whitespace. Each stretch takes one neighbouring space with the
// note, so that cutting it leaves neither a double space nor a space before punctuation.
//
// One finder serves a whole run: it holds only the compiled search, which is never changed after
// construction. A finder without labels is inactive and finds nothing.
class NoteFinder {
public:
    explicit NoteFinder(const std::vector<std::u32string>& labels);  // empty labels are ignored
    NoteFinder(NoteFinder&&) noexcept = default;
    NoteFinder& operator=(NoteFinder&&) noexcept = default;
    NoteFinder(const NoteFinder&) = delete;
    NoteFinder& operator=(const NoteFinder&) = delete;
    ~NoteFinder();

    bool active() const { return pattern_ != nullptr; }
    FoundNotes spans(std::u32string_view text) const;

private:
    struct Free {
        void operator()(pcre2_real_code_32* code) const noexcept;
    };
    std::unique_ptr<pcre2_real_code_32, Free> pattern_;
};

// What replaces one run once stretches of the joined text are cut out.
struct RunReplacement {
    Element run;                   // the run as given
    bool same = true;              // no stretch touches it: the run itself stands, `pieces` is empty
    std::vector<Detached> pieces;  // otherwise the new runs (possibly none) holding what is left of it,
                                   // made in the run's document, each with its attributes and w:rPr

    // The runs that stand for it: the run itself, or the pieces.
    std::vector<Element> runs() const;
};

// Cuts `spans` out of `runs`, whose run texts joined in order make the text the spans refer to. A run
// no span touches is given back as itself; a touched one is rebuilt in pieces that keep its formatting:
// an item without text (a field character, a note reference) strictly inside a stretch goes with it,
// and the text on either side of a removed stretch may end up in separate runs. The runs themselves are
// not changed.
std::vector<RunReplacement> cut_runs(std::span<const Element> runs, std::span<const Span> spans);

// Removes, in place, the notes in every paragraph inside `element` (itself included when it is one),
// reading the runs of each paragraph that are not deleted. Calls `record` once per note removed, in
// document order, with its text stripped of whitespace; returns the unclosed notes. An inactive
// finder does nothing.
std::vector<std::u32string> strip_notes_in(Element element, const NoteFinder& finder,
                                           const std::function<void(std::u32string_view)>& record);

}  // namespace engine
