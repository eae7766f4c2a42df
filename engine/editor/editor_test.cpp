// The editor's revisions, refusals, fields and the run properties of copied text.
#include "engine/editor/editor.h"

#include <gtest/gtest.h>

#include "engine/editor/editor_test_fixture.h"
#include "engine/package/test_docx.h"

namespace engine {
namespace {

using testing::accepted;
using testing::ANN;
using testing::ANN_DATE;
using testing::Documents;
using testing::FakeMedia;
using testing::FakeNotes;
using testing::xml;

// Runs one editor, made by the Documents fixture over a small main document and a rider, through
// its steps for copied text: revision stamps, refusals, field handling and run properties. Each
// test gives the markup as strings, calls the editor and compares serialised XML, character
// offsets or notes exactly, so a changed blank, attribute order or message wording fails it. Case
// tables share one fixture within a test, so state kept by the editor, such as the last id issued,
// carries over from case to case. The compose tests go through props and check_compose, which turn
// strings into elements and compare both results.
constexpr const char* PICTURE = "Contains a picture or object.";
// Expected both when no bridge is attached and when the attached one says the note can't be
// copied.
constexpr const char* FOOTNOTE =
    "Contains a footnote that can't be copied (the main document may have no footnotes yet).";
// Expected for a field that begins but doesn't end within the runs examined, unless the caller
// allows fields.
constexpr const char* PARTIAL_FIELD =
    "Contains part of a field (such as a cross-reference) but not all of it, so it wasn't transferred. "
    "Please make this change by hand.";
// A complete NOTEREF field is still refused, so this differs from the partial-field message;
// allowing fields lifts both.
constexpr const char* NOTEREF =
    "Contains a cross-reference to a footnote, which isn't transferred yet. Please add it by hand "
    "(References > Cross-reference).";

// Puts each marker in a run of its own, so in the span test one marker is also one child of the
// paragraph.
std::string field_run(const char* type) {
    return std::string(R"(<w:r><w:fldChar w:fldCharType=")") + type + R"("/></w:r>)";
}
// The code is kept with its blanks and tabs, since the tests check how the editor reads codes with
// odd spacing. It is not visible text and adds nothing to the offsets of a span.
std::string instr_run(const char* code) {
    return std::string(R"(<w:r><w:instrText xml:space="preserve">)") + code + "</w:instrText></w:r>";
}
// xml:space keeps the outer blanks, which count as characters: "See " is 4 long, and the offsets
// in the span test rest on that.
std::string text_run(const char* text) {
    return std::string(R"(<w:r><w:t xml:space="preserve">)") + text + "</w:t></w:r>";
}

// An empty date is treated like a missing one: w:date is left out rather than written as an empty
// attribute.
TEST(EditorRevision, StampsAFreshIdTheAuthorAndTheRidersDateOnlyWhenItHasOne) {
    Documents docs("<w:p/>");
    const struct {
        std::optional<std::string> date;
        const char* expected;
    } cases[] = {
        // With no w:id in the main document the driver starts at 1, and ids are issued above it.
        {ANN_DATE, R"(<w:ins w:id="2" w:author="Ann" w:date="2024-03-01T10:00:00Z"/>)"},
        {std::nullopt, R"(<w:ins w:id="3" w:author="Ann"/>)"},
        {"", R"(<w:ins w:id="4" w:author="Ann"/>)"},
    };
    // The order of the cases matters, because every call to revision uses up an id: 2, 3 and 4 for
    // the three rows.
    for (const auto& [date, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(docs.paragraph().append(docs.editor.revision("ins", ANN, date)).serialise(), expected);
    }
    // Ids for revisions and ids asked for directly come from one counter, so after 4 the next is
    // 5. Separate counters could give two elements the same id.
    EXPECT_EQ(docs.editor.new_id(), "5");
}

// Each rider paragraph holds one obstacle, or none, or two, and the rows vary the hooks and the
// field flag around it. An empty result means that the runs can be copied.
TEST(EditorProblems, RefusesWhatCannotBeCarriedWithTheFirstReasonFound) {
    const std::string rider =
        "<w:p><w:r><w:drawing/></w:r></w:p>" +                                                     // 0: a picture
        std::string(R"(<w:p><w:r><w:footnoteReference w:id="2"/></w:r></w:p>)") +                  // 1: a note
        "<w:p>" + field_run("begin") + instr_run(" REF _Ref1 \\h ") + text_run("2") + "</w:p>" +   // 2: no end
        "<w:p>" + field_run("begin") + instr_run(" noteref _Ref5 \\h ") + field_run("separate") +  // 3: NOTEREF
        text_run("1") + field_run("end") + "</w:p>" +
        "<w:p>" + text_run("plain") + "</w:p>" +                                                   // 4: nothing
        "<w:p>" + field_run("begin") + "<w:r><w:pict/></w:r></w:p>";                               // 5: both
    Documents docs("<w:p/>", rider);
    // A media hook with a reason replaces the general picture message with its own, so the row
    // with this hook expects that text and not PICTURE.
    FakeMedia refusing;
    refusing.reason = "Contains a SmartArt diagram, which isn't transferred yet. Please add it by hand.";
    FakeMedia accepting;
    FakeNotes notes;
    FakeNotes no_notes;
    // An attached bridge is not enough by itself: it must also report the note as copyable, or the
    // answer is the same as with no bridge.
    no_notes.copyable = false;
    // Paragraph 5 settles the order of the checks: it has both a picture and an unfinished field,
    // and with no media hook the picture is reported. Paragraph 3 writes noteref in lower case, so
    // the field name has to be matched without regard to case.
    const struct {
        int paragraph;
        MediaHooks* media;
        NotesHooks* bridge;
        bool allow_fields;
        std::optional<std::string> expected;
    } cases[] = {
        {0, nullptr, &notes, false, PICTURE},
        {0, &refusing, &notes, false, *refusing.reason},
        {0, &accepting, &notes, false, std::nullopt},
        {1, &accepting, nullptr, false, FOOTNOTE},
        {1, &accepting, &no_notes, false, FOOTNOTE},
        {1, &accepting, &notes, false, std::nullopt},
        {2, &accepting, &notes, false, PARTIAL_FIELD},
        {2, &accepting, &notes, true, std::nullopt},  // tables and rows may hold fields across paragraphs
        {3, &accepting, &notes, false, NOTEREF},
        {3, &accepting, &notes, true, std::nullopt},
        {4, nullptr, nullptr, false, std::nullopt},
        {5, nullptr, &notes, false, PICTURE},  // pictures and notes are looked at before fields
    };
    for (const auto& [paragraph, media, bridge, allow_fields, expected] : cases) {
        SCOPED_TRACE(paragraph);
        // Both hooks are set again for every row, null included, so a hook from the row before
        // can't decide this one. The editor is given pointers to the local fakes.
        docs.editor.attach_media(media);
        docs.editor.attach_bridge(bridge);
        EXPECT_EQ(docs.editor.problems(docs.rider_runs(paragraph), allow_fields), expected);
    }
}

// Spans are reported for outermost fields only: the PAGE field nested in the REF result gets none
// of its own, and its runs belong to the outer span. The leading end marker closes nothing and
// must not upset the nesting depth.
TEST(EditorFieldSpans, FindsWholeAndOpenFieldsButNotTheEndOfAnEarlierOne) {
    // The paragraph starts by closing a field of the paragraph before, holds a cross-reference with
    // a page field nested in its result, and ends inside another field.
    Documents docs("<w:p><w:pPr/>" + field_run("end") + text_run("See ") + field_run("begin") +
                   instr_run(" REF _Ref1 \\h ") + field_run("separate") + text_run("clause ") + field_run("begin") +
                   instr_run(" PAGE ") + field_run("separate") + text_run("2") + field_run("end") + field_run("end") +
                   text_run(" and ") + field_run("begin") + instr_run(" PAGEREF _Ref2 ") + text_run("page") + "</w:p>");
    const Element paragraph = docs.paragraph();
    const std::vector<FieldSpan> spans = docs.editor.field_spans(paragraph);
    ASSERT_EQ(spans.size(), 2u);
    // Only runs are listed, so w:pPr doesn't shift the indexes: run 0 is the stray end marker, run
    // 1 is "See " and run 2 begins the first field.
    const std::vector<Element> children = paragraph.children(w("r"));
    // Offsets count visible text, with the end exclusive. "See " fills 0 to 4, "clause " 4 to 11
    // and the nested "2" 11 to 12, so the span is 4 to 12; the codes add nothing.
    EXPECT_EQ(spans[0].start, 4);
    EXPECT_EQ(spans[0].end, 12);
    EXPECT_FALSE(spans[0].open);
    // Runs 2 to 11 reach from the outer begin marker to the outer end marker. Run 10 ends only the
    // nested field, so stopping there would cut the outer one short.
    EXPECT_EQ(spans[0].children, std::vector<Element>(children.begin() + 2, children.begin() + 12));
    // " and " takes 12 to 17, then "page" takes 17 to 21. With no separator or end marker, the
    // open field runs on to the end of the paragraph, its text included.
    EXPECT_EQ(spans[1].start, 17);
    EXPECT_EQ(spans[1].end, 21);
    EXPECT_TRUE(spans[1].open);
    EXPECT_EQ(spans[1].children, std::vector<Element>(children.begin() + 13, children.end()));
}

// The outer blanks of the code are reduced to one on each side, while the three blanks inside it
// stay. The dirty flag moves to the begin marker, w:fldData is dropped, and the new runs take the
// bold of the result run.
TEST(EditorConvertSimpleField, WritesTheLongFormWithOneBlankAroundTheCode) {
    Documents docs(R"(<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r>)"
                   R"(<w:fldSimple w:instr="  PAGE   \* MERGEFORMAT  " w:dirty="true"><w:fldData>AAAA</w:fldData>)"
                   R"(<w:r><w:rPr><w:b/></w:rPr><w:t>3</w:t></w:r></w:fldSimple></w:p>)");
    const Element paragraph = docs.paragraph();
    docs.editor.convert_simple_field(paragraph.child(w("fldSimple")));
    EXPECT_EQ(
        xml(paragraph),
        R"(<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r>)"
        R"(<w:r><w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType="begin" w:dirty="true"/></w:r>)"
        R"(<w:r><w:rPr><w:b/></w:rPr><w:instrText xml:space="preserve"> PAGE   \* MERGEFORMAT </w:instrText></w:r>)"
        R"(<w:r><w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType="separate"/></w:r>)"
        R"(<w:r><w:rPr><w:b/></w:rPr><w:t>3</w:t></w:r>)"
        R"(<w:r><w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType="end"/></w:r></w:p>)");
    EXPECT_EQ(accepted(paragraph), "Page 3");
    // Reading the converted paragraph back shows that the new markers form one complete field.
    // "Page " is 5 characters and the result "3" is one, hence 5 to 6.
    const std::vector<FieldSpan> spans = docs.editor.field_spans(paragraph);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].start, 5);
    EXPECT_EQ(spans[0].end, 6);
}

// The codes vary on purpose: the second has a leading tab, lower case and two blanks before its
// bookmark, and must still give _Ref9.
TEST(EditorTrackCrossrefs, RecordsReferencesToBookmarksAndMarksTheirFieldsDirty) {
    Documents docs("<w:p>" + field_run("begin") + instr_run(" REF _Ref123 \\h ") + field_run("separate") +
                   text_run("2") + field_run("end") + field_run("begin") + instr_run("\tpageref  _Ref9") +
                   field_run("end") + field_run("begin") + instr_run(" NOTEREF _Ref5 ") + field_run("end") + "</w:p>" +
                   "<w:p>" + field_run("begin") + instr_run(" PAGE ") + field_run("end") + "</w:p>");
    Change change(Kind::ins, ANN, ANN_DATE);
    // The record keeps the address of the change, not a copy, so the change has to outlive the use
    // of the records.
    docs.editor.track_crossrefs(docs.paragraph(0), &change);
    docs.editor.track_crossrefs(docs.paragraph(1), nullptr);

    const std::vector<Element> codes = docs.paragraph(0).descendants(w("instrText"));
    const std::vector<CrossRef>& records = docs.editor.crossrefs();
    // Two records come from three reference fields: NOTEREF is not recorded, and the PAGE field of
    // the second paragraph adds nothing either.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].instr, codes[0]);
    EXPECT_EQ(records[0].bookmark, "_Ref123");
    EXPECT_EQ(records[0].change, &change);
    EXPECT_EQ(records[1].instr, codes[1]);
    EXPECT_EQ(records[1].bookmark, "_Ref9");
    // Only begin markers carry the flag; separate and end markers must have no dirty attribute at
    // all. The loop also covers the NOTEREF field, so that one is marked dirty although it has no
    // record.
    for (Element marker : docs.paragraph(0).descendants(w("fldChar")))
        EXPECT_EQ(marker.attribute(w("dirty")),
                  marker.attribute(w("fldCharType")) == "begin" ? std::optional<std::string>("true") : std::nullopt);
    // Fields without a cross-reference are left as they are.
    EXPECT_FALSE(docs.paragraph(1).descendants(w("fldChar")).front().has_attribute(w("dirty")));
}

// The run properties of one case: rider, base and context, each absent when its markup is empty.
struct Props {
    // The three elements are found inside this document, so it is kept beside them for as long as
    // they are used.
    Document part;
    Element rider, base, context;
};

// Puts each markup in a run of its own and looks up w:rPr there. An empty string therefore gives
// an absent element, while "<w:rPr/>" gives one that is present but empty; the cases use both.
Props props(const std::string& rider, const std::string& base, const std::string& context) {
    Props made{testing::body_part("<w:p><w:r>" + rider + "</w:r></w:p><w:p><w:r>" + base + "</w:r></w:p><w:p><w:r>" +
                                  context + "</w:r></w:p>"),
               {},
               {},
               {}};
    // The order of the runs decides the roles: 0 is the rider, 1 the base and 2 the context.
    const std::vector<Element> runs = made.part.root().descendants(w("r"));
    made.rider = runs[0].child(w("rPr"));
    made.base = runs[1].child(w("rPr"));
    made.context = runs[2].child(w("rPr"));
    return made;
}

struct ComposeCase {
    const char* what;
    const char* rider;
    const char* base;
    const char* context;
    // Says whether there is a context to compare with. It is passed separately from the context
    // element, which may itself be absent or empty.
    bool have_ctx;
    const char* expected;
    // Compared as a whole, so an unexpected note fails the case just as a missing one does.
    std::vector<std::string> notes;
};

void check_compose(Documents& docs, const ComposeCase& test) {
    SCOPED_TRACE(test.what);
    // Kept in a local until both comparisons are done, since it owns the document behind the
    // elements handed to the editor.
    const Props given = props(test.rider, test.base, test.context);
    const ComposedRpr composed = docs.editor.compose_rpr(given.rider, given.base, given.context, test.have_ctx);
    EXPECT_EQ(xml(composed.rpr.element()), test.expected);
    EXPECT_EQ(composed.notes, test.notes);
}

// With a context, only the difference between rider and context is applied to the base: an
// emphasis that just the context has is written as an explicit off value, and one that neither has
// leaves the base alone. Without a context, the base's own emphasis is dropped and the rider's is
// used. For example, a base with italic and size 24 and no rider properties gives size 24 only.
TEST(EditorComposeRpr, TakesTheMainFormattingAndOnlyTheRidersEmphasis) {
    Documents docs("<w:p/>");
    const ComposeCase cases[] = {
        {"rider bold, context and base not",
         "<w:rPr><w:b/></w:rPr>",
         R"(<w:rPr><w:rFonts w:ascii="Arial"/></w:rPr>)",
         "<w:rPr/>",
         true,
         R"(<w:rPr><w:rFonts w:ascii="Arial"/><w:b/></w:rPr>)",
         {}},
        {"only the context bold: switched off",
         "",
         "<w:rPr><w:b/></w:rPr>",
         "<w:rPr><w:b/></w:rPr>",
         true,
         R"(<w:rPr><w:b w:val="0"/></w:rPr>)",
         {}},
        {"neither underlined: the base's underline stays",
         "<w:rPr/>",
         R"(<w:rPr><w:u w:val="single"/></w:rPr>)",
         "<w:rPr/>",
         true,
         R"(<w:rPr><w:u w:val="single"/></w:rPr>)",
         {}},
        {"highlight and raised text of the context: off",
         "<w:rPr/>",
         "",
         R"(<w:rPr><w:highlight w:val="yellow"/><w:vertAlign w:val="superscript"/></w:rPr>)",
         true,
         R"(<w:rPr><w:highlight w:val="none"/><w:vertAlign w:val="baseline"/></w:rPr>)",
         {}},
        {"no context: the base's italic stays behind",
         "",
         R"(<w:rPr><w:i/><w:sz w:val="24"/></w:rPr>)",
         "",
         false,
         R"(<w:rPr><w:sz w:val="24"/></w:rPr>)",
         {}},
        {"an explicit off in the rider counts",
         R"(<w:rPr><w:i w:val="0"/></w:rPr>)",
         "<w:rPr><w:i/></w:rPr>",
         "",
         false,
         R"(<w:rPr><w:i w:val="0"/></w:rPr>)",
         {}},
        {"the base's revision records go and the order is Word's",
         R"(<w:rPr><w:u w:val="single"/><w:b/></w:rPr>)",
         R"(<w:rPr><w:sz w:val="20"/><w:rPrChange w:id="5" w:author="Bob"><w:rPr/></w:rPrChange>)"
         R"(<w:color w:val="FF0000"/></w:rPr>)",
         "",
         false,
         R"(<w:rPr><w:b/><w:color w:val="FF0000"/><w:sz w:val="20"/><w:u w:val="single"/></w:rPr>)",
         {}},
        {"the rider's font is ignored",
         R"(<w:rPr><w:rFonts w:ascii="Comic"/><w:b/></w:rPr>)",
         R"(<w:rPr><w:rFonts w:ascii="Arial"/></w:rPr>)",
         "",
         false,
         R"(<w:rPr><w:rFonts w:ascii="Arial"/><w:b/></w:rPr>)",
         {}},
        {"a character style mapped by name",
         R"(<w:rPr><w:rStyle w:val="Nadruk"/></w:rPr>)",
         "",
         "",
         false,
         R"(<w:rPr><w:rStyle w:val="Emphasis"/></w:rPr>)",
         {}},
        {"a character style the main document lacks",
         R"(<w:rPr><w:rStyle w:val="RiderStrong"/></w:rPr>)",
         R"(<w:rPr><w:rStyle w:val="Emphasis"/></w:rPr>)",
         "",
         false,
         "<w:rPr/>",
         {"character style \"Rider strong\" isn't in the main document, so it was left off"}},
        {"the same character style as the context: the base's stays",
         R"(<w:rPr><w:rStyle w:val="Nadruk"/></w:rPr>)",
         R"(<w:rPr><w:rStyle w:val="BaseOwn"/></w:rPr>)",
         R"(<w:rPr><w:rStyle w:val="Nadruk"/></w:rPr>)",
         true,
         R"(<w:rPr><w:rStyle w:val="BaseOwn"/></w:rPr>)",
         {}},
    };
    for (const ComposeCase& test : cases) check_compose(docs, test);
}

// The false argument turns main_formatting off, so the base plays no part: a bold base with no
// rider properties gives an empty w:rPr. Character styles are still mapped to the main document's
// ids, and one without a match is removed with a shorter note than in the other mode.
TEST(EditorComposeRpr, KeepsTheRidersFormattingWhenAskedLessRevisionsAndMissingStyles) {
    Documents docs("<w:p/>", "", false);
    const ComposeCase cases[] = {
        {"rider properties kept",
         R"(<w:rPr><w:rStyle w:val="Nadruk"/><w:rFonts w:ascii="Comic"/><w:sz w:val="30"/>)"
         R"(<w:rPrChange w:id="1" w:author="Ann"><w:rPr/></w:rPrChange></w:rPr>)",
         R"(<w:rPr><w:rFonts w:ascii="Arial"/></w:rPr>)",
         "",
         false,
         R"(<w:rPr><w:rStyle w:val="Emphasis"/><w:rFonts w:ascii="Comic"/><w:sz w:val="30"/></w:rPr>)",
         {}},
        {"a missing character style",
         R"(<w:rPr><w:sz w:val="30"/><w:rStyle w:val="RiderStrong"/></w:rPr>)",
         "",
         "",
         false,
         R"(<w:rPr><w:sz w:val="30"/></w:rPr>)",
         {"character style \"Rider strong\" isn't in the main document"}},
        {"no rider properties", "", R"(<w:rPr><w:b/></w:rPr>)", "", false, "<w:rPr/>", {}},
        // Removing the outer change takes the inner one with it, which must not be visited again.
        {"a change held inside another",
         R"(<w:rPr><w:sz w:val="30"/><w:rPrChange w:id="1" w:author="Ann"><w:rPr><w:i/>)"
         R"(<w:rPrChange w:id="2" w:author="Ben"><w:rPr/></w:rPrChange></w:rPr></w:rPrChange></w:rPr>)",
         "",
         "",
         false,
         R"(<w:rPr><w:sz w:val="30"/></w:rPr>)",
         {}},
    };
    for (const ComposeCase& test : cases) check_compose(docs, test);
}

// Three calls on the same run cover an empty w:rPr, a filled one and no element at all. The first
// and last must remove what is there, so each is made while the run has properties.
TEST(EditorSetRpr, NeverWritesAnEmptyRpr) {
    Documents docs(R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>x</w:t></w:r></w:p>)");
    const Element run = docs.paragraph().child(w("r"));
    docs.editor.set_rpr(run, run.make(w("rPr")));
    EXPECT_EQ(xml(run), "<w:r><w:t>x</w:t></w:r>");
    Detached italic = run.make(w("rPr"));
    // The new w:rPr has to end up before the text, as the expected markup shows, and not at the
    // end of the run.
    italic.element().append(run.make(w("i")));
    docs.editor.set_rpr(run, std::move(italic));
    EXPECT_EQ(xml(run), "<w:r><w:rPr><w:i/></w:rPr><w:t>x</w:t></w:r>");
    docs.editor.set_rpr(run, Detached());
    EXPECT_EQ(xml(run), "<w:r><w:t>x</w:t></w:r>");
}

// Runs inside a hyperlink are handled too, not just direct children. Run a loses its own font for
// Arial but keeps its bold, and the base's italic reaches none of the runs because there is no
// context.
TEST(EditorFormatRuns, RecomposesEveryRunAgainstTheBaseWithoutContext) {
    Documents docs(R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="Comic"/><w:b/></w:rPr><w:t>a</w:t></w:r>)"
                   R"(<w:hyperlink><w:r><w:rPr><w:rStyle w:val="RiderStrong"/></w:rPr><w:t>b</w:t></w:r></w:hyperlink>)"
                   R"(<w:r><w:rPr><w:rStyle w:val="RiderStrong"/></w:rPr><w:t>c</w:t></w:r></w:p>)"
                   R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="Arial"/><w:i/></w:rPr><w:t>base</w:t></w:r></w:p>)");
    const Element base = docs.paragraph(1).child(w("r")).child(w("rPr"));
    const std::vector<std::string> notes = docs.editor.format_runs(docs.paragraph(0), base);
    EXPECT_EQ(xml(docs.paragraph(0)),
              R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="Arial"/><w:b/></w:rPr><w:t>a</w:t></w:r>)"
              R"(<w:hyperlink><w:r><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t>b</w:t></w:r></w:hyperlink>)"
              R"(<w:r><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t>c</w:t></w:r></w:p>)");
    const std::string missing = "character style \"Rider strong\" isn't in the main document, so it was left off";
    // Notes are returned once per run affected, repeats included: runs b and c both lose the same
    // style, so the same sentence comes twice.
    EXPECT_EQ(notes, (std::vector<std::string>{missing, missing}));
}

}  // namespace
}  // namespace engine
