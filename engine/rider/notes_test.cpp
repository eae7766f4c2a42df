// Drafting notes: labels, finding notes, cutting runs and stripping copied content.
#include "engine/rider/notes.h"

#include <gtest/gtest.h>

#include "engine/package/test_docx.h"
#include "engine/package/text.h"

namespace engine {
namespace {

// Applies the spans by testing each code point against all of them instead of cutting the text, so
// two overlapping spans remove a shared character just once. An overlap can therefore go unseen in
// the result, and a test that cares about it has to compare the spans as well.
std::u32string without(std::u32string_view text, const std::vector<Span>& spans) {
    std::u32string kept;
    for (int i = 0; i < length_of(text); ++i) {
        bool removed = false;
        for (const Span& span : spans) removed = removed || (span.start <= i && i < span.end);
        if (!removed) kept.push_back(text[static_cast<std::size_t>(i)]);
    }
    return kept;
}

// The body of a part as serialised, between <w:body> and </w:body>.
std::string body_of(const Document& part) {
    const std::string xml = part.serialise();
    // The 8 is the length of "<w:body>", which takes the start past the tag. The search relies on
    // the tag being serialised without attributes.
    const std::size_t start = xml.find("<w:body>") + 8;
    return xml.substr(start, xml.find("</w:body>") - start);
}

// Puts each touched run's pieces in its place, as the reader does for copied content.
void replace_in_tree(std::vector<RunReplacement>& replacements) {
    for (RunReplacement& replacement : replacements) {
        // An untouched run has no pieces, so going on would delete it from the tree.
        if (replacement.same) continue;
        for (Detached& piece : replacement.pieces) replacement.run.insert_before(std::move(piece));
        // The run goes last because its pieces are inserted in front of it, which also keeps them
        // in order. A run without pieces simply disappears.
        replacement.run.remove();
    }
}

// The order of this list is the order in which cut_runs joins the run texts, so the offsets in a
// span count across all the runs listed here.
std::vector<Element> runs_of(const Document& part) { return part.root().descendants(w("r")); }

// Brackets and whitespace in front may be mixed, as in "  [ DP ", and a no-break space counts as
// whitespace. Pieces that strip to nothing are dropped, not kept as empty labels. The comparison
// ignores case beyond ASCII too, so the second spelling of the umlaut label is a duplicate.
TEST(ParseLabels, SplitsStripsAndKeepsTheFirstOfEachSpelling) {
    const struct {
        std::u32string_view text;
        std::vector<std::u32string> labels;
    } cases[] = {
        {U"[DP, [NTD, Note to draft", {U"DP", U"NTD", U"Note to draft"}},
        {U"DP, dp", {U"DP"}},
        {U"[NTD;[[DP", {U"NTD", U"DP"}},
        {U"  [ DP \n\tNTD\u00A0", {U"DP", U"NTD"}},
        {U"\u00C4nderung; \u00E4NDERUNG", {U"\u00C4nderung"}},
        {U" , ;\n [ ", {}},
        {U"", {}},
    };
    for (const auto& [text, labels] : cases) {
        SCOPED_TRACE(to_utf8(text));
        EXPECT_EQ(parse_labels(text), labels);
    }
}

// The space before a note is preferred: in "Pay now [DP: check] please" the note is 8 to 19 and
// the stretch 7 to 19. At the start of the text or after "(" there is none to take, so the space
// after goes. In "a[DP x] b" neither goes, since the one after still has to separate "a" from "b".
TEST(NoteFinder, RemovesNotesWithOneNeighbouringSpace) {
    const NoteFinder finder({U"DP", U"Note to draft", U"N.B.", U"\u00C4nderung"});
    const struct {
        std::u32string_view text;
        std::u32string_view left;
    } cases[] = {
        {U"Pay now [DP: check] please", U"Pay now please"},
        {U"[DP: check] Pay now", U"Pay now"},
        {U"(see [DP x] here)", U"(see here)"},
        {U"([DP x] here)", U"(here)"},
        {U"end [DP x].", U"end."},
        {U"end [DP x]", U"end"},
        {U"a[DP x] b", U"a b"},
        {U"a [DP x [see y] z] b", U"a b"},
        {U"x [DP a] [DP b] y", U"x y"},
        {U"[ dp x] and [DP] and [\u00A0DP\u00A0x]", U"and and"},
        {U"[DPA x] and [DP2] and [xDP] stay", U"[DPA x] and [DP2] and [xDP] stay"},
        // Only an ASCII letter or digit continues the label, not even the Kelvin sign, which folds to k.
        {U"[DP\u00E9 x] goes", U"goes"},
        {U"[DP\u212A x] goes", U"goes"},
        {U"Text [Note  to\u00A0draft: a].", U"Text."},
        {U"[NxBx here] stays [N.B. here] goes", U"[NxBx here] stays goes"},
        {U"[\u00C4NDERUNG bitte] ok", U"ok"},
    };
    for (const auto& [text, left] : cases) {
        SCOPED_TRACE(to_utf8(text));
        const FoundNotes found = finder.spans(text);
        EXPECT_EQ(without(text, found.spans), left);
        EXPECT_TRUE(found.unclosed.empty());
    }
}

TEST(NoteFinder, TreatsLabelsAsPlainText) {
    // Read as regular expressions, "a+b" would match "aab", "\d" would match "7" and "(x" would
    // not compile. The text holds both the literal labels and these lookalikes, and just the
    // lookalikes may stay.
    const NoteFinder finder({U"a+b", U"(x", U"\\d"});
    const std::u32string text = U"[a+b y] [aab y] [(x y] [\\d y] [7 y]";
    EXPECT_EQ(without(text, finder.spans(text).spans), U"[aab y] [7 y]");
}

TEST(NoteFinder, StopsAtAnUnclosedNote) {
    const NoteFinder finder({U"DP"});
    // The inner "[DP x]" closes only itself, so the outer bracket is still open at the end of the
    // text. Because the search stops there, the complete inner note is not removed either.
    const std::u32string text = U"Keep [DP this note never ends and runs well past forty characters [DP x] on";
    const FoundNotes found = finder.spans(text);
    EXPECT_TRUE(found.spans.empty());
    EXPECT_EQ(found.unclosed, std::vector<std::u32string>{U"[DP this note never ends and runs well p"});
    // A note closed before the open one is still cut, here with the space after it because it
    // starts the text. The open note is under 40 characters, so it is reported whole.
    const FoundNotes after_one = finder.spans(U"[DP a] b [DP open");
    EXPECT_EQ(without(U"[DP a] b [DP open", after_one.spans), U"b [DP open");
    EXPECT_EQ(after_one.unclosed, std::vector<std::u32string>{U"[DP open"});
}

TEST(NoteFinder, FindsNothingWithoutLabels) {
    // The loop variable is a reference because a finder can be moved but not copied. The braced
    // list builds both finders in place and keeps them alive for the loop.
    for (const NoteFinder& finder : {NoteFinder({}), NoteFinder({U""})}) {
        EXPECT_FALSE(finder.active());
        // The lone bracket at the end matters: an empty label that was let through would match
        // there, with no letter or digit following, and be reported as unclosed.
        const FoundNotes found = finder.spans(U"[DP x] [");
        EXPECT_TRUE(found.spans.empty());
        EXPECT_TRUE(found.unclosed.empty());
    }
}

// A note that took the space after it left the next note's space-before already taken; taking it
// again overlapped the spans and left " rest" with a leading space.
TEST(NoteFinder, NeverTakesOneSpaceForTwoNotes) {
    // In the first case the first note is 0 to 6 and takes the space at 6. The second starts at 7,
    // where that stretch ends, so it takes the space at 13 instead and gives 7 to 14.
    const NoteFinder finder({U"DP"});
    const struct {
        std::u32string_view text;
        std::vector<Span> spans;
        std::u32string_view left;
    } cases[] = {
        {U"[DP a] [DP b] rest", {{0, 7}, {7, 14}}, U"rest"},
        {U"([DP a] [DP b] z)", {{1, 8}, {8, 15}}, U"(z)"},
        {U"[DP a] [DP b].", {{0, 7}, {7, 13}}, U"."},
    };
    for (const auto& [text, spans, left] : cases) {
        SCOPED_TRACE(to_utf8(text));
        const FoundNotes found = finder.spans(text);
        // The remaining text alone would not prove this: in the last case an overlapping stretch
        // of 6 to 13 would also leave ".".
        EXPECT_EQ(found.spans, spans);
        EXPECT_EQ(without(text, found.spans), left);
    }
}

TEST(CutRuns, GivesBackUntouchedRunsThemselves) {
    const Document part = testing::body_part(
        R"(<w:p><w:r><w:t xml:space="preserve">Pay now </w:t></w:r><w:r><w:t>[DP: check]</w:t></w:r>)"
        R"(<w:r><w:t xml:space="preserve"> please</w:t></w:r></w:p>)");
    const std::vector<Element> runs = runs_of(part);
    // The three runs cover 0 to 8, 8 to 19 and 19 to 26 of the joined text. The span takes the
    // last space of the first run and all of the second, and its exclusive end leaves the third
    // untouched.
    const std::vector<RunReplacement> replacements = cut_runs(runs, std::vector<Span>{{7, 19}});
    ASSERT_EQ(replacements.size(), 3u);
    EXPECT_FALSE(replacements[0].same);
    EXPECT_EQ(replacements[0].pieces.size(), 1u);
    EXPECT_FALSE(replacements[1].same);
    EXPECT_TRUE(replacements[1].runs().empty());  // wholly inside the note
    EXPECT_TRUE(replacements[2].same);
    EXPECT_EQ(replacements[2].runs(), std::vector<Element>{runs[2]});
}

TEST(CutRuns, KeepsTheRunsFormattingInEveryPiece) {
    // The attribute and the bold property are there to be found again on each piece. The source
    // text elements lack xml:space, while the rebuilt ones carry it, even where their text was not
    // cut.
    const std::string run_start = R"(<w:r w:rsidR="00A1"><w:rPr><w:b/></w:rPr>)";
    const std::string piece_start = R"(<w:r w:rsidR="00A1"><w:rPr><w:b/></w:rPr>)";
    // A tab counts as one character, so in "ab", tab, "cd" it is the stretch 2 to 3. A reference
    // counts as none and sits between characters: after "[a" it is at 2, strictly inside 0 to 3,
    // whereas at 0 or at the end of the stretch it is on the edge.
    const struct {
        std::string items;
        Span span;
        std::string pieces;
    } cases[] = {
        // Text around a removed stretch inside one text element stays one text element.
        {"<w:t>ab[x]cd</w:t>", {2, 5}, piece_start + R"(<w:t xml:space="preserve">abcd</w:t></w:r>)"},
        // A removed tab splits the run.
        {"<w:t>ab</w:t><w:tab/><w:t>cd</w:t>", {2, 3},
         piece_start + R"(<w:t xml:space="preserve">ab</w:t></w:r>)" + piece_start +
             R"(<w:t xml:space="preserve">cd</w:t></w:r>)"},
        // A text element whose first character goes starts a new piece.
        {"<w:t>ab</w:t><w:t>cd</w:t>", {2, 3},
         piece_start + R"(<w:t xml:space="preserve">ab</w:t></w:r>)" + piece_start +
             R"(<w:t xml:space="preserve">d</w:t></w:r>)"},
        {"<w:t>ab</w:t><w:t>cd</w:t>", {1, 2},
         piece_start + R"(<w:t xml:space="preserve">a</w:t><w:t xml:space="preserve">cd</w:t></w:r>)"},
        // A note reference strictly inside the stretch goes; one at its edge stays.
        {R"(<w:t>[a</w:t><w:footnoteReference w:id="2"/><w:t>]b</w:t>)", {0, 3},
         piece_start + R"(<w:t xml:space="preserve">b</w:t></w:r>)"},
        {R"(<w:footnoteReference w:id="2"/><w:t>[a]b</w:t>)", {0, 3},
         piece_start + R"(<w:footnoteReference w:id="2"/></w:r>)" + piece_start +
             R"(<w:t xml:space="preserve">b</w:t></w:r>)"},
        {R"(<w:t>b[a]</w:t><w:footnoteReference w:id="2"/>)", {1, 4},
         piece_start + R"(<w:t xml:space="preserve">b</w:t><w:footnoteReference w:id="2"/></w:r>)"},
        {"<w:t>[a]</w:t>", {0, 3}, ""},
    };
    for (const auto& [items, span, pieces] : cases) {
        SCOPED_TRACE(items);
        const Document part = testing::body_part("<w:p>" + run_start + items + "</w:r></w:p>");
        std::vector<RunReplacement> replacements = cut_runs(runs_of(part), std::vector<Span>{span});
        replace_in_tree(replacements);
        // A paragraph that has lost its last run is serialised as a self-closing element.
        EXPECT_EQ(body_of(part), pieces.empty() ? "<w:p/>" : "<w:p>" + pieces + "</w:p>");
    }
}

TEST(CutRuns, RemovesARunHoldingOnlyAReferenceInsideTheNote) {
    const struct {
        const char* paragraph;
        const char* left;
    } cases[] = {
        {R"(<w:r><w:t>[a</w:t></w:r><w:r><w:footnoteReference w:id="2"/></w:r><w:r><w:t>]b</w:t></w:r>)",
         R"(<w:r><w:t xml:space="preserve">b</w:t></w:r>)"},
        {R"(<w:r><w:footnoteReference w:id="2"/></w:r><w:r><w:t>[a]b</w:t></w:r>)",
         R"(<w:r><w:footnoteReference w:id="2"/></w:r><w:r><w:t xml:space="preserve">b</w:t></w:r>)"},
    };
    for (const auto& [paragraph, left] : cases) {
        SCOPED_TRACE(paragraph);
        const Document part = testing::body_part(std::string("<w:p>") + paragraph + "</w:p>");
        // The same stretch serves both cases. The run with the reference has no text, so its
        // position alone decides: at 2 it is inside and goes, at 0 it is on the edge and stays.
        std::vector<RunReplacement> replacements = cut_runs(runs_of(part), std::vector<Span>{{0, 3}});
        replace_in_tree(replacements);
        EXPECT_EQ(body_of(part), std::string("<w:p>") + left + "</w:p>");
    }
}

TEST(StripNotesIn, CutsNotesOutOfEveryParagraphAndRecordsThem) {
    const Document part = testing::body_part(
        R"(<w:tbl><w:tr><w:tc><w:p>)"
        R"(<w:r w:rsidR="00A1"><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">Pay now </w:t></w:r>)"
        R"(<w:r><w:rPr><w:i/></w:rPr><w:t>[DP: check]</w:t></w:r>)"
        R"(<w:del w:id="1" w:author="A"><w:r><w:delText>[DP old]</w:delText></w:r></w:del>)"
        R"(<w:r><w:t xml:space="preserve"> please.</w:t></w:r></w:p></w:tc>)"
        R"(<w:tc><w:p><w:r><w:t>[NTD second]</w:t></w:r></w:p>)"
        R"(<w:p><w:r><w:t>Left [DP open</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)");
    // The deleted run is left out of the joined text, so the first paragraph reads "Pay now [DP:
    // check] please." and the note in the deletion is neither cut nor recorded.
    const NoteFinder finder({U"DP", U"NTD"});
    std::vector<std::u32string> recorded;
    const std::vector<std::u32string> unclosed =
        strip_notes_in(part.root().child(w("body")).child(w("tbl")), finder,
                       [&](std::u32string_view note) { recorded.emplace_back(note); });
    EXPECT_EQ(recorded, (std::vector<std::u32string>{U"[DP: check]", U"[NTD second]"}));
    EXPECT_EQ(unclosed, std::vector<std::u32string>{U"[DP open"});
    // The paragraph that held just a note stays behind empty, which keeps the cell's structure
    // intact. The paragraph with the open note is unchanged.
    EXPECT_EQ(body_of(part),
              R"(<w:tbl><w:tr><w:tc><w:p>)"
              R"(<w:r w:rsidR="00A1"><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">Pay now</w:t></w:r>)"
              R"(<w:del w:id="1" w:author="A"><w:r><w:delText>[DP old]</w:delText></w:r></w:del>)"
              R"(<w:r><w:t xml:space="preserve"> please.</w:t></w:r></w:p></w:tc>)"
              R"(<w:tc><w:p/><w:p><w:r><w:t>Left [DP open</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)");
}

// A text box paragraph sits inside a run of the paragraph around it. Cutting the outer run first
// copied the text box before its own notes were cut and then cut runs that had gone with the
// original; its runs now belong to the inner paragraph alone, which is cut first.
TEST(StripNotesIn, CutsATextBoxInsideACutRun) {
    const Document part = testing::body_part(
        R"(<w:p><w:r><w:t xml:space="preserve">[DP a] </w:t><w:drawing><w:txbxContent>)"
        R"(<w:p><w:r><w:t xml:space="preserve">[DP inner] kept</w:t></w:r></w:p>)"
        R"(</w:txbxContent></w:drawing></w:r></w:p>)");
    std::vector<std::u32string> recorded;
    // The element passed is itself the outer paragraph, so this also covers the case where the
    // starting element is one of the paragraphs to read.
    strip_notes_in(testing::first_paragraph(part), NoteFinder({U"DP"}),
                   [&](std::u32string_view note) { recorded.emplace_back(note); });
    // Notes are recorded in document order, outer before inner, although the inner paragraph is
    // cut first.
    EXPECT_EQ(recorded, (std::vector<std::u32string>{U"[DP a]", U"[DP inner]"}));
    // The outer stretch covers all seven characters of "[DP a] ", so no text element is left. The
    // drawing sits at its end, on the edge, and is kept in the rebuilt run together with the text
    // box already cut.
    EXPECT_EQ(body_of(part), R"(<w:p><w:r><w:drawing><w:txbxContent>)"
                             R"(<w:p><w:r><w:t xml:space="preserve">kept</w:t></w:r></w:p>)"
                             R"(</w:txbxContent></w:drawing></w:r></w:p>)");
}

TEST(StripNotesIn, DoesNothingWithAnInactiveFinder) {
    const Document part = testing::body_part(R"(<w:p><w:r><w:t>[DP x]</w:t></w:r></w:p>)");
    // The serialised body is taken beforehand so that any change to the tree shows up, not just a
    // missing note.
    const std::string before = body_of(part);
    bool called = false;
    EXPECT_TRUE(strip_notes_in(part.root(), NoteFinder({}), [&](std::u32string_view) { called = true; }).empty());
    EXPECT_FALSE(called);
    EXPECT_EQ(body_of(part), before);
}

}  // namespace
}  // namespace engine
