// The rider pool: base texts and changes, notes, drafting notes, rows, split groups and paragraph breaks.
#include "engine/rider/pool.h"

#include <gtest/gtest.h>

#include "engine/package/tables.h"
#include "engine/package/test_docx.h"
#include "engine/package/text.h"
#include "engine/package/xml.h"

namespace engine {
namespace {

// The snippet builders date their changes with DAY1 unless a test passes something else. DAY2
// exists to make two neighbouring changes differ in date alone, which is what separates the
// "merge" cases from the "stay apart" ones.
constexpr const char* DAY1 = "2024-01-01T00:00:00Z";
constexpr const char* DAY2 = "2024-01-02T00:00:00Z";

// ---- Snippets -------------------------------------------------------------------------------------

std::string r(const std::string& text, const std::string& properties = "") {
    // The run properties element is left out when no properties are given, so a plain run has no
    // w:rPr. Without xml:space="preserve" the spaces at the edges of a text such as "The " would
    // not count as significant, and the offsets expected by the tests depend on them. The text
    // goes in unescaped, so it must already be valid XML content.
    return "<w:r>" + (properties.empty() ? "" : "<w:rPr>" + properties + "</w:rPr>") + R"(<w:t xml:space="preserve">)" +
           text + "</w:t></w:r>";
}
std::string dr(const std::string& text) {
    // Deleted text sits in w:delText instead of w:t, as WordprocessingML requires inside a
    // deletion. Plain text wrapped in del() needs this builder, while r() is for text that is
    // still live or was inserted.
    return R"(<w:r><w:delText xml:space="preserve">)" + text + "</w:delText></w:r>";
}
std::string attrs(const std::string& author, const std::string& date) {
    // The result starts with a space so that it can follow a tag name directly. An empty author or
    // date drops the whole attribute instead of writing an empty one. Changes built here share the
    // id 9, so the tests using them cannot rely on ids to tell two changes apart.
    return R"( w:id="9")" + (author.empty() ? "" : R"( w:author=")" + author + "\"") +
           (date.empty() ? "" : R"( w:date=")" + date + "\"");
}
std::string ins(const std::string& author, const std::string& content, const std::string& date = DAY1) {
    // The content is markup, not text, so changes can be nested. For example, ins("B", del("A",
    // r("their words"))) is text that B inserted and A then deleted.
    return "<w:ins" + attrs(author, date) + ">" + content + "</w:ins>";
}
std::string del(const std::string& author, const std::string& content, const std::string& date = DAY1) {
    return "<w:del" + attrs(author, date) + ">" + content + "</w:del>";
}
std::string p(const std::string& content, const std::string& properties = "") {
    // Paragraph properties must come first in a w:p, so they are written before the content. The
    // properties argument takes the inside of w:pPr, which is where the result of mark() belongs.
    return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") + content + "</w:p>";
}
// Paragraph-mark properties: an inserted or deleted mark.
std::string mark(const std::string& tag, const std::string& author) {
    // A tracked paragraph mark lives in the run properties of the paragraph's own w:pPr. An
    // inserted mark means that the break at the end of this paragraph is new, so the paragraph
    // after it is the one that was split off or added.
    return "<w:rPr><w:" + tag + attrs(author, DAY1) + "/></w:rPr>";
}
// A complex field takes three of these: begin, separate and end. The instruction from code()
// stands between begin and separate, and the displayed result between separate and end. Tests that
// leave out a part do so to build a fragment of a field.
std::string fld(const std::string& type) { return R"(<w:r><w:fldChar w:fldCharType=")" + type + R"("/></w:r>)"; }
std::string code(const std::string& instruction) {
    return R"(<w:r><w:instrText xml:space="preserve">)" + instruction + "</w:instrText></w:r>";
}
std::string bold_change(const std::string& author, const std::string& date = DAY1) {
    // The run is bold now and its recorded earlier properties are empty, so the difference is
    // "bold added". Two runs with this same difference can merge into one format change, while a
    // run whose difference is italic stays apart from them.
    return "<w:b/><w:rPrChange" + attrs(author, date) + "><w:rPr/></w:rPrChange>";
}
std::string cell(const std::string& content) { return "<w:tc>" + content + "</w:tc>"; }
std::string row(const std::string& cells, const std::string& row_mark = "") {
    // The row_mark argument is placed inside w:trPr, which has to precede the cells. Several marks
    // can be concatenated there, as in the case of a row inserted by M and deleted by A. This
    // string parameter hides the function of the same name within the body.
    return "<w:tr>" + (row_mark.empty() ? "" : "<w:trPr>" + row_mark + "</w:trPr>") + cells + "</w:tr>";
}
std::string row_mark(const std::string& tag, const std::string& author) {
    return "<w:" + tag + attrs(author, DAY1) + "/>";
}
std::string table(const std::string& rows) { return "<w:tbl>" + rows + "</w:tbl>"; }

// ---- Reading ----------------------------------------------------------------------------------------

struct Options {
    // The defaults describe the simplest run: A is selected, nobody is accepted, and the main
    // document has no authors of its own. A test names just the fields it changes, and designated
    // initialisers must follow the order of declaration here.
    std::set<std::string> selected{"A"};
    std::set<std::string> accepted{};
    std::set<std::string> main_authors{};
    // An absent map and a map without a matching text mean different things. With B in
    // main_authors and no map, deleting B's insertion gives a review note. With a map listing just
    // "other words" for B, deleting "their words" gives no note, because that text is not in the
    // main document.
    std::optional<std::map<std::string, std::vector<std::u32string>>> main_insertions{};
    std::vector<std::u32string> labels{};
    // A key pairs the kind of note with its id, such as {"footnote", "2"}. The kind matters
    // because footnotes and endnotes number their ids separately, so the same id can occur in
    // both.
    std::set<NoteKey> skip_notes{};
    std::string label = "Main text";
};

// A rider part, read as one pool; the part and the finder outlive the pool, as in a run.
struct Read {
    // Members are initialised in the order they are declared, and the pool is built from the three
    // before it. Moving pool above part, finder or groups would hand its constructor objects that
    // do not exist yet. Destruction runs the other way, so the pool goes first.
    Document part;
    NoteFinder finder;
    GroupCounter groups;
    RiderPool pool;

    explicit Read(const std::string& body, const Options& setup = {})
        : Read(testing::body_part(body), setup, w("body")) {}
    // The tree is moved into the member before the containers are looked up, and the lookup uses
    // that member. Looking in the parameter instead would read a document that has already been
    // moved from.
    Read(Document tree, const Options& setup, QName container)
        : part(std::move(tree)),
          finder(setup.labels),
          pool(setup.label, _containers(part, container), setup.selected, groups, setup.skip_notes, finder,
               setup.accepted, setup.main_authors, setup.main_insertions) {}

    // The checked at() throws for an index outside the pool, so a wrong paragraph count shows up
    // as a failed test and not as undefined behaviour.
    const RiderPara& para(int i = 0) const { return pool.paras.at(static_cast<std::size_t>(i)); }

private:
    static std::vector<Element> _containers(const Document& part, QName container) {
        // In a header or footnotes part the container is the root itself (w:hdr, w:footnotes),
        // while w:body is a child of the document's root. Handling both here lets one constructor
        // serve every kind of part the tests read.
        if (part.root().is(container)) return {part.root()};
        return {part.root().child(container)};
    }
};

std::string u8(std::u32string_view text) { return to_utf8(text); }

// One change as a line: kind, place, text, author and group, e.g. `ins 4-4 "new " A g1`.
std::string line(const Change& change) {
    // Start and end are offsets into the paragraph's base text, so an insertion has equal numbers
    // and takes no room in it. Date, runs, extras and context are not part of the line; a test
    // that cares about them has to check them separately.
    return std::string(kind_word(change.kind)) + " " + std::to_string(change.start) + "-" + std::to_string(change.end) +
           " \"" + u8(change.text) + "\" " + change.author + " g" + std::to_string(change.group);
}
std::vector<std::string> lines(const std::vector<Change>& changes) {
    std::vector<std::string> out;
    for (const Change& change : changes) out.push_back(line(change));
    return out;
}

// One note as a line: kind, status, text, author and paragraph.
std::string note_line(const Change& note) {
    // The status is part of the line because notes of the same kind can differ in it:
    // "note/review" asks the user to look, while "note/not-transferred" says that the edit was
    // left behind. Reason, date and context are compared separately where they matter.
    return std::string(kind_word(note.kind)) + "/" + std::string(status_word(note.status)) + " \"" + u8(note.text) +
           "\" " + note.author + " p" + std::to_string(note.para);
}
std::vector<std::string> note_lines(const std::vector<Change>& notes) {
    std::vector<std::string> out;
    for (const Change& note : notes) out.push_back(note_line(note));
    return out;
}

// The cases keep two rules apart. Touching changes of one kind merge into one entry if author and
// date agree, and stay separate with separate groups if the dates differ. A touching deletion and
// insertion by one author stay two entries but share a group, even across dates: deleting "old" at
// 2-5 and inserting "new" at 5-5 are both g1.
TEST(RiderPool, ReadsBaseTextsAndChangesByKindOfAuthor) {
    const Options a{};  // A selected, nobody else known
    // M counts as accepted because the main document already has M's changes. M's insertions are
    // therefore read as ordinary base text and M's deletions are gone from it, so neither appears
    // among the changes.
    const Options m_accepted{.selected = {"A"}, .accepted = {"M"}, .main_authors = {"M"}};
    const Options a_in_main{.selected = {"A"}, .main_authors = {"A"}};
    const Options two{.selected = {"A", "B"}};
    // A change without an author attribute is attributed to the name "Unknown", which has to be
    // selected like any other author before its changes are transferred.
    const Options unknown{.selected = {"Unknown"}};
    const struct {
        const char* name;
        std::string body;
        Options setup;
        std::u32string orig;
        std::vector<std::string> changes;
    } cases[] = {
        {"one insertion by a selected author",
         p(r("The ") + ins("A", r("new ")) + r("lease")),
         a,
         U"The lease",
         {R"(ins 4-4 "new " A g1)"}},
        {"an accepted author's insertion is base text and their deletion absent",
         p(r("The ") + ins("M", r("new ")) + del("M", dr("old ")) + r("lease")),
         m_accepted,
         U"The new lease",
         {}},
        {"a selected author's insertion stays a change when the main document has it too",
         p(r("The ") + ins("A", r("new ")) + r("lease")),
         a_in_main,
         U"The lease",
         {R"(ins 4-4 "new " A g1)"}},
        {"another author's insertion is left out",
         p(r("The ") + ins("O", r("new ")) + r("lease")),
         a,
         U"The lease",
         {}},
        {"another author's deletion stays in",
         p(r("The ") + del("O", dr("old ")) + r("lease")),
         a,
         U"The old lease",
         {}},
        {"a format change on text another author deleted is recorded",
         p(del("O", R"(<w:r><w:rPr>)" + bold_change("A") + R"(</w:rPr><w:delText>old</w:delText></w:r>)")),
         a,
         U"old",
         {R"(format 0-3 "old" A g1)"}},
        {"a selected deletion inside an accepted insertion",
         p(ins("M", del("A", dr("x")))),
         m_accepted,
         U"x",
         {R"(del 0-1 "x" A g1)"}},
        {"adjacent deletions by one author and date merge",
         p(del("A", dr("old ")) + del("A", dr("text"))),
         a,
         U"old text",
         {R"(del 0-8 "old text" A g1)"}},
        {"adjacent deletions with different dates stay apart",
         p(del("A", dr("old ")) + del("A", dr("text"), DAY2)),
         a,
         U"old text",
         {R"(del 0-4 "old " A g1)", R"(del 4-8 "text" A g2)"}},
        {"adjacent insertions by one author and date merge",
         p(ins("A", r("a")) + ins("A", r("b"))),
         a,
         U"",
         {R"(ins 0-0 "ab" A g1)"}},
        {"adjacent insertions with different dates stay apart",
         p(ins("A", r("a")) + ins("A", r("b"), DAY2)),
         a,
         U"",
         {R"(ins 0-0 "a" A g1)", R"(ins 0-0 "b" A g2)"}},
        {"a replacement by one author is one group",
         p(r("x ") + del("A", dr("old")) + ins("A", r("new"), DAY2)),
         a,
         U"x old",
         {R"(del 2-5 "old" A g1)", R"(ins 5-5 "new" A g1)"}},
        {"an insertion then a deletion at its start is one group",
         p(ins("A", r("new")) + del("A", dr("old"))),
         a,
         U"old",
         {R"(ins 0-0 "new" A g1)", R"(del 0-3 "old" A g1)"}},
        {"a replacement by two authors is two groups",
         p(del("A", dr("old")) + ins("B", r("new"))),
         two,
         U"old",
         {R"(del 0-3 "old" A g1)", R"(ins 3-3 "new" B g2)"}},
        {"a deletion, an insertion and a deletion chain into one group",
         p(del("A", dr("a")) + ins("A", r("b")) + del("A", dr("c"), DAY2)),
         a,
         U"ac",
         {R"(del 0-1 "a" A g1)", R"(ins 1-1 "b" A g1)", R"(del 1-2 "c" A g1)"}},
        {"format changes of adjacent runs with the same delta merge",
         p(r("ab", bold_change("A")) + r("cd", bold_change("A"))),
         a,
         U"abcd",
         {R"(format 0-4 "abcd" A g1)"}},
        {"format changes with different deltas stay apart",
         p(r("ab", bold_change("A")) +
           r("cd", "<w:i/><w:rPrChange w:author=\"A\" w:date=\"" + std::string(DAY1) + "\"><w:rPr/></w:rPrChange>")),
         a,
         U"abcd",
         {R"(format 0-2 "ab" A g1)", R"(format 2-4 "cd" A g2)"}},
        {"a format change that changes nothing is no change",
         p(r("ab", "<w:b/><w:rPrChange w:author=\"A\"><w:rPr><w:b/></w:rPr></w:rPrChange>")),
         a,
         U"ab",
         {}},
        {"a format change by another author is no change", p(r("ab", bold_change("O"))), a, U"ab", {}},
        {"a format change on text the same author deleted gives only the deletion",
         p(del("A", R"(<w:r><w:rPr>)" + bold_change("A") + R"(</w:rPr><w:delText>ab</w:delText></w:r>)")),
         a,
         U"ab",
         {R"(del 0-2 "ab" A g1)"}},
        {"an inserted run holding only a field character is an empty insertion",
         p(r("x") + ins("A", fld("begin"))),
         a,
         U"x",
         {R"(ins 1-1 "" A g1)"}},
        {"an inserted empty run is ignored", p(r("x") + ins("A", "<w:r/>")), a, U"x", {}},
        {"text inserted and deleted by selected authors never reaches the main document",
         p(r("x") + ins("A", del("A", dr("gone")))),
         a,
         U"x",
         {}},
        {"runs in hyperlinks, smart tags and content controls are text",
         p(R"(<w:hyperlink r:id="rId1">)" + r("a") +
           "</w:hyperlink><w:sdt><w:sdtPr><w:alias w:val=\"t\"/></w:sdtPr>"
           "<w:sdtContent>" +
           r("b") + "</w:sdtContent></w:sdt>" + ins("A", "<w:smartTag>" + r("c") + "</w:smartTag>")),
         a,
         U"ab",
         {R"(ins 2-2 "c" A g1)"}},
        {"moves count as insertions and deletions",
         p(R"(<w:moveFrom w:id="1" w:author="A">)" + dr("x") + R"(</w:moveFrom><w:moveTo w:id="2" w:author="A">)" +
           r("y") + "</w:moveTo>"),
         a,
         U"x",
         {R"(del 0-1 "x" A g1)", R"(ins 1-1 "y" A g1)"}},
        {"changes without an author belong to Unknown",
         p(r("x") + "<w:ins w:id=\"1\">" + r("y") + "</w:ins>"),
         unknown,
         U"x",
         {R"(ins 1-1 "y" Unknown g1)"}},
        {"Unknown's changes stay behind unless Unknown is selected",
         p(r("x") + "<w:ins w:id=\"1\">" + r("y") + "</w:ins>"),
         a,
         U"x",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read(c.body, c.setup);
        // The count is asserted, not merely expected, because the next lines read paragraph 0.
        // Each body in the table is a single w:p.
        ASSERT_EQ(read.pool.paras.size(), 1u);
        EXPECT_EQ(u8(read.para().orig), u8(c.orig));
        EXPECT_EQ(lines(read.para().changes), c.changes);
        // Dropping something silently is part of the expectation. Text that A both inserted and
        // deleted leaves neither a change nor a note, since there is nothing for the user to do
        // about it.
        EXPECT_TRUE(read.pool.notes.empty());
    }
}

TEST(RiderPool, BaseTextIsTheMainDocumentsVisibleText) {
    // The main document carries M's changes; the rider is a copy of it with A's changes on top.
    const std::string main_text = r("The ") + ins("M", r("new ")) + del("M", dr("old ")) + r("lease ") +
                                  R"(<w:r><w:tab/><w:t>term</w:t><w:br/><w:noBreakHyphen/></w:r>)";
    const Document main = testing::body_part(p(main_text));
    // The rider repeats the main paragraph's markup exactly and adds A's insertion and O's
    // deletion. As M is accepted, the shared part must read the same in both documents. O is not
    // selected, so O's deleted "kept" remains in the base text and is added to the expected
    // string.
    const Read read(p(main_text + ins("A", r(" added")) + del("O", dr("kept"))),
                    {.selected = {"A"}, .accepted = {"M"}, .main_authors = {"M"}});
    EXPECT_EQ(u8(read.para().orig), u8(visible_text(testing::first_paragraph(main)) + U"kept"));
    // The offset counts special characters as one each: "The " 4, "new " 4, "lease " 6, tab 1,
    // "term" 4, line break 1 and non-breaking hyphen 1 make 21. M's deleted "old " adds nothing.
    // If the rider counted any of these differently from visible_text, changes would land in the
    // wrong place.
    EXPECT_EQ(lines(read.para().changes), std::vector<std::string>{R"(ins 21-21 " added" A g1)"});
}

// These are edits that the pool reads but does not turn into changes. Each one either leaves a
// note telling the user what to do by hand or, where nothing is left to do, disappears. The base
// text must come out right in both situations, because later offsets are measured against it.
TEST(RiderPool, NotesWhatIsNotTransferred) {
    const std::string note_ref = R"(<w:r><w:footnoteReference w:id="2"/></w:r>)";
    const std::string endnote_ref = R"(<w:r><w:endnoteReference w:id="3"/></w:r>)";
    const std::string field_reason =
        "Typing over part of a cross-reference or other field breaks it, so this wasn't transferred. Please make the "
        "change by hand (for a cross-reference, insert a new one with References > Cross-reference).";
    // B is selected and also an author of the main document, and no list of the main document's
    // insertions is given. The pool then takes B's insertion to be present there, so A's deletion
    // of it becomes a note for review.
    const Options b_in_main{.selected = {"A", "B"}, .main_authors = {"B"}};
    const struct {
        const char* name;
        std::string body;
        Options setup;
        std::u32string orig;
        std::string note;  // empty: none
        std::string reason;
        std::string context;
    } cases[] = {
        {"a deleted footnote reference",
         p(r("Text") + del("A", note_ref)),
         {},
         U"Text",
         R"(note/not-transferred "deleted a footnote" A p0)",
         "Deleting footnotes isn't transferred yet. Please delete it by hand.",
         "Text"},
        {"a deleted endnote reference has the same words",
         p(r("Text") + del("A", endnote_ref)),
         {},
         U"Text",
         R"(note/not-transferred "deleted a footnote" A p0)",
         "Deleting footnotes isn't transferred yet. Please delete it by hand.",
         "Text"},
        {"deleting what a selected main-document author inserted", p(r("x ") + ins("B", del("A", r("their words")))),
         b_in_main, U"x ", R"(note/review "deleted "their words"" A p0)",
         "This deletes text B inserted, and that insertion is already in the main document. Please delete it there "
         "by hand if it should go.",
         "x"},
        // After a run that carried both authors, B's insertion that A deleted never reached the main
        // document, though B's other insertions did: nothing is left to do.
        {"deleting what a selected author inserted that the main document lacks",
         p(r("x ") + ins("B", del("A", r("their words")))),
         {.selected = {"A", "B"}, .main_authors = {"B"}, .main_insertions = {{{"B", {U"other words"}}}}},
         U"x ", "", "", "x"},
        {"deleting what an unselected rider-only author inserted",
         p(ins("O", del("A", r("their words")))),
         {},
         U"",
         R"(note/not-transferred "deleted "their words"" A p0)",
         "This deletes text that O inserted, and O isn't selected.",
         ""},
        {"typing inside a field of the base text",
         p(fld("begin") + code(" REF _Ref1 \\h ") + fld("separate") + ins("A", r("1.2")) + r("3") + fld("end")),
         {},
         U"3",
         R"x(note/review "changed part of a cross-reference or other field ("1.2")" A p0)x",
         field_reason,
         "3"},
        {"deleting part of a field's result keeps it in the base text",
         p(r("See ") + fld("begin") + code(" REF _Ref1 ") + fld("separate") + del("A", dr("clause 4")) + fld("end")),
         {},
         U"See clause 4",
         R"x(note/review "changed part of a cross-reference or other field ("clause 4")" A p0)x",
         field_reason,
         "See clause 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read(c.body, c.setup);
        EXPECT_EQ(u8(read.para().orig), u8(c.orig));
        // An edit reported as a note must not also appear as a change, or the user would be told
        // to do by hand something that is transferred as well.
        EXPECT_TRUE(read.para().changes.empty()) << ::testing::PrintToString(lines(read.para().changes));
        if (c.note.empty()) {
            EXPECT_TRUE(read.pool.notes.empty());
            continue;
        }
        ASSERT_EQ(read.pool.notes.size(), 1u);
        const Change& note = read.pool.notes.front();
        EXPECT_EQ(note_line(note), c.note);
        EXPECT_EQ(note.reason, c.reason);
        // The date comes from the tracked change behind the note. For nested markup both the
        // insertion and the deletion carry DAY1 here, so this check does not tell which of the two
        // supplied it.
        EXPECT_EQ(note.date, DAY1);
        EXPECT_EQ(note.where, "Main text");
        // The context is the base text with its outer spaces trimmed: "x " gives "x", and a
        // paragraph without base text gives an empty context.
        EXPECT_EQ(note.context, c.context);
    }
}

// A field that lies completely inside one insertion can be transferred, unlike typing into a field
// of the base text, which gives a note. The difference is whether the begin and end characters
// belong to the insertion too.
TEST(RiderPool, AWholeFieldInsertedBySelectedAuthorsIsAnInsertion) {
    const Read read(
        p(r("See ") + ins("A", fld("begin") + code(" REF _Ref1 \\h ") + fld("separate") + r("4") + fld("end"))));
    EXPECT_TRUE(read.pool.notes.empty());
    ASSERT_EQ(read.para().changes.size(), 1u);
    const Change& insertion = read.para().changes.front();
    EXPECT_EQ(line(insertion), R"(ins 4-4 "4" A g1)");
    // The five runs are begin, instruction, separate, result and end. All must be carried along
    // for the field to work after transfer, although only the result "4" counts as text. The
    // instruction shows up just as the extra "cross-reference".
    EXPECT_EQ(insertion.runs.size(), 5u);
    EXPECT_EQ(insertion.extras, std::vector<std::string>{"cross-reference"});
}

TEST(RiderPool, InsertionsCarryTheirRunsExtrasAndContextRun) {
    const std::string drawing = R"(<w:r><w:drawing><wp:inline/></w:drawing></w:r>)";
    const Read read(p(r("Before ") +
                      ins("A", R"(<w:r><w:footnoteReference w:id="2"/></w:r>)" + drawing + code(" PAGEREF x ") +
                                   code(" REF y ") + R"(<w:r><w:endnoteReference w:id="1"/></w:r>)" + r("text")) +
                      r(" after")));
    ASSERT_EQ(read.para().changes.size(), 1u);
    const Change& insertion = read.para().changes.front();
    // The picture stands in the text as one object replacement character. The footnote and endnote
    // references and the field instructions add no characters, so they can be noticed only through
    // the runs and the extras.
    EXPECT_EQ(u8(insertion.text), "\uFFFCtext");
    EXPECT_EQ(insertion.runs.size(), 6u);
    // Extras are listed in the order they first occur and without repeats: the PAGEREF and the REF
    // instruction together give one "cross-reference".
    EXPECT_EQ(insertion.extras, (std::vector<std::string>{"footnote", "picture", "cross-reference", "endnote"}));
    // children() returns just the direct runs, "Before " and " after"; the inserted ones sit
    // inside w:ins. The context run is the base run ahead of the insertion.
    const std::vector<Element> runs = read.para().element.children(w("r"));
    EXPECT_EQ(insertion.ctx_run, runs.front());

    const struct {
        const char* name;
        std::string body;
        int context_run;  // position among the paragraph's direct runs; -1 for none
    } cases[] = {
        {"after base text: the run before", p(r("a") + r("b") + ins("A", r("x")) + r("c")), 1},
        {"before any base text: the first base run", p(ins("A", r("x")) + r("b") + r("c")), 0},
        {"a paragraph without base text: none", p(ins("A", r("x"))), -1},
        {"another author's inserted run is not base text", p(ins("O", r("o")) + ins("A", r("x")) + r("b")), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read one(c.body);
        ASSERT_EQ(one.para().changes.size(), 1u);
        const std::vector<Element> direct = one.para().element.children(w("r"));
        // A default-constructed Element stands for "no context run". For the last case the direct
        // runs are just "b", since both inserted runs are wrapped in w:ins, so index 0 shows that
        // O's run was passed over and the first base run taken.
        EXPECT_EQ(one.para().changes.front().ctx_run,
                  c.context_run < 0 ? Element() : direct.at(static_cast<std::size_t>(c.context_run)));
    }
    // Only REF and PAGEREF as whole words make a cross-reference.
    for (const char* instruction : {" NOTEREF x ", " REFERENCE ", "HYPERLINK \"x\""}) {
        SCOPED_TRACE(instruction);
        const Read one(p(ins("A", code(instruction))));
        ASSERT_EQ(one.para().changes.size(), 1u);
        EXPECT_TRUE(one.para().changes.front().extras.empty());
    }
}

TEST(RiderPool, ReadsTheParagraphMarkAndParagraphFormatting) {
    const Read read(p(r("a"), mark("ins", "O") + "") +
                    p(r("b"),
                      "<w:rPr><w:del w:id=\"1\" w:author=\"A\"/>"
                      "<w:ins w:id=\"2\" w:author=\"A\" w:date=\"D\"/></w:rPr>") +
                    p(r("c"),
                      "<w:jc w:val=\"center\"/><w:pPrChange w:id=\"3\" w:author=\"A\" w:date=\"D\">"
                      "<w:pPr><w:jc w:val=\"left\"/></w:pPr></w:pPrChange>") +
                    p(r("d"), "<w:pPrChange w:id=\"3\" w:author=\"O\"><w:pPr/></w:pPrChange>"));
    EXPECT_FALSE(read.para(0).mark_ins);  // another author's mark is ignored
    EXPECT_EQ(read.para(1).mark_ins, (AuthorDate{"A", "D"}));
    // A mark without a w:date gives an empty optional, not an empty string. The paragraph has both
    // an inserted and a deleted mark, and the two are read independently of each other.
    EXPECT_EQ(read.para(1).mark_del, (AuthorDate{"A", std::nullopt}));
    ASSERT_TRUE(read.para(2).pfmt);
    EXPECT_EQ(read.para(2).pfmt->author, "A");
    EXPECT_EQ(read.para(2).pfmt->date, "D");
    // before is the w:pPr nested in w:pPrChange, holding the old left alignment, while current is
    // the paragraph's own w:pPr with the new centred one. Both have to be kept apart, since
    // comparing them gives what the author changed.
    EXPECT_EQ(read.para(2).pfmt->before.child(w("jc")).attribute(w("val")), "left");
    EXPECT_EQ(read.para(2).pfmt->current, read.para(2).element.child(w("pPr")));
    EXPECT_FALSE(read.para(3).pfmt);
}

// A drafting note is cut out together with a neighbouring space, so "Pay now [DP: check] please"
// becomes "Pay now please" with a single space. What remains decides the rest: an insertion left
// with neither text nor something like a footnote reference is dropped, while one that still holds
// a reference stays with empty text.
TEST(RiderPool, CutsDraftingNotesOutOfInsertions) {
    const Options labels{.labels = {U"DP"}};
    const struct {
        const char* name;
        std::string body;
        std::vector<std::string> changes;
        std::vector<std::string> notes;
        std::string note;  // the insertion's note
        // True when the paragraph has nothing but the drafting note, so that no empty paragraph
        // needs to be made for it. With base text "x" beside the same kind of note it is false,
        // because the paragraph exists anyway.
        bool note_only;
    } cases[] = {
        {"a note in the middle",
         p(r("x") + ins("A", r("Pay now [DP: check] please"))),
         {R"(ins 1-1 "Pay now please" A g1)"},
         {R"(skipped/skipped "[DP: check]" A p0)"},
         "",
         false},
        {"a note across runs",
         p(r("x") + ins("A", r("Pay [DP: ") + r("check] now"))),
         {R"(ins 1-1 "Pay now" A g1)"},
         {R"(skipped/skipped "[DP: check]" A p0)"},
         "",
         false},
        {"an insertion that is only a note is dropped",
         p(r("x") + ins("A", r(" [DP: later]"))),
         {},
         {R"(skipped/skipped "[DP: later]" A p0)"},
         "",
         false},
        {"a new paragraph made only of a note",
         p(ins("A", r("[DP: later]"))),
         {},
         {R"(skipped/skipped "[DP: later]" A p0)"},
         "",
         true},
        {"a note without a closing bracket is kept",
         p(ins("A", r("Pay [DP unfinished"))),
         {R"(ins 0-0 "Pay [DP unfinished" A g1)"},
         {},
         "\"[DP unfinished\" looks like a drafting note but has no closing bracket in this insertion, so it was kept",
         false},
        {"a footnote reference after a note keeps the insertion",
         p(r("x") + ins("A", r("[DP a]") + R"(<w:r><w:footnoteReference w:id="2"/></w:r>)")),
         {R"(ins 1-1 "" A g1)"},
         {R"(skipped/skipped "[DP a]" A p0)"},
         "",
         false},
        {"deletions are never touched", p(del("A", dr("[DP: x]"))), {R"(del 0-7 "[DP: x]" A g1)"}, {}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read(c.body, labels);
        EXPECT_EQ(lines(read.para().changes), c.changes);
        EXPECT_EQ(note_lines(read.pool.notes), c.notes);
        for (const Change& note : read.pool.notes)
            EXPECT_EQ(note.reason, "Matches your list of drafting notes to leave out.");
        // A case may expect no changes, and front() on an empty vector would be undefined. The
        // comparison of lines above has already reported a missing change.
        if (!read.para().changes.empty()) {
            EXPECT_EQ(read.para().changes.front().note, c.note);
        }
        EXPECT_EQ(read.para().note_only, c.note_only);
    }
}

TEST(RiderPool, InsertionsWithoutNotesKeepTheRidersOwnRuns) {
    const Read read(p(ins("A", r("plain")) + r(" and ") + ins("A", r("[DP x] cut"))), {.labels = {U"DP"}});
    ASSERT_EQ(read.para().changes.size(), 2u);
    // descendants() also reaches into w:ins, so the runs are "plain", " and " and "[DP x] cut" in
    // document order. Indexes 0 and 2 are the two insertions.
    const std::vector<Element> rider_runs = read.para().element.descendants(w("r"));
    EXPECT_EQ(read.para().changes[0].runs, std::vector<Element>{rider_runs[0]});
    // The cut insertion holds a rebuilt run with the formatting of the rider's, outside the tree.
    const std::vector<Element>& cut = read.para().changes[1].runs;
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_NE(cut[0], rider_runs[2]);
    EXPECT_FALSE(cut[0].parent());
    EXPECT_EQ(u8(run_text(cut[0])), "cut");
    EXPECT_EQ(u8(run_text(rider_runs[2])), "[DP x] cut");  // the rider is never changed
}

// Every changed paragraph gets a place name and a context for the report. The context of the cell
// is "In a cell y", since the deleted " y" is still base text. The last paragraph has two spaces
// as its base text and so ends up with an empty context.
TEST(RiderPool, GivesChangesTheirLocationAndContext) {
    const std::string body = p(r("Clause one ") + ins("A", r("x"))) +
                             table(row(cell(p(r("In a cell") + del("A", dr(" y")))))) + p(r("  ") + ins("A", r("z")));
    const Read read(body);
    ASSERT_EQ(read.pool.paras.size(), 3u);
    const struct {
        int para;
        const char* where;
        const char* context;
    } expected[] = {{0, "Main text", "Clause one"}, {1, "Table", "In a cell y"}, {2, "Main text", ""}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.para);
        EXPECT_EQ(read.para(e.para).where, e.where);
        ASSERT_EQ(read.para(e.para).changes.size(), 1u);
        EXPECT_EQ(read.para(e.para).changes.front().where, e.where);
        EXPECT_EQ(read.para(e.para).changes.front().context, e.context);
        EXPECT_EQ(read.para(e.para).changes.front().para, e.para);
        EXPECT_EQ(read.para(e.para).changes.front().status, Status::pending);
        // index_of leads from a paragraph element back to its position in paras, so it must agree
        // with the index recorded in the changes.
        EXPECT_EQ(read.pool.index_of.at(read.para(e.para).element), e.para);
    }

    const Read in_header(Document::parse(std::string("<w:hdr ") + testing::WORD_NAMESPACES + ">" + p(r("Top")) +
                                             table(row(cell(p(r("Cell"))))) + "</w:hdr>",
                                         "header"),
                         {.label = "Header"}, w("hdr"));
    // The place name depends on the pool's label. Inside a table the main text says just "Table",
    // while another pool puts its label in front, as in "Header table".
    EXPECT_EQ(in_header.para(0).where, "Header");
    EXPECT_EQ(in_header.para(1).where, "Header table");
    EXPECT_EQ(in_header.pool.label, "Header");
}

TEST(RiderPool, SkipsParagraphsInsideInsertedContentAndNotesHandledElsewhere) {
    const Read read(p(ins("A", R"(<w:r><w:drawing><wp:inline><w:txbxContent>)" + p(r("in box") + ins("A", r("x"))) +
                                   "</w:txbxContent></wp:inline></w:drawing></w:r>")));
    // The paragraph in the text box is listed as well, after the one that holds it. It is marked
    // as skipped because the outer insertion carries the whole drawing run, box included;
    // transferring its own changes too would apply them twice.
    ASSERT_EQ(read.pool.paras.size(), 2u);
    EXPECT_FALSE(read.para(0).skip);
    EXPECT_EQ(lines(read.para(0).changes), std::vector<std::string>{R"(ins 0-0 "￼" A g1)"});
    EXPECT_TRUE(read.para(1).skip);
    EXPECT_TRUE(read.para(1).changes.empty());

    const std::string notes = std::string("<w:footnotes ") + testing::WORD_NAMESPACES + ">" +
                              R"(<w:footnote w:id="1">)" + p(ins("A", r("kept [DP a]"))) + "</w:footnote>" +
                              R"(<w:footnote w:id="2">)" + p(ins("A", r("copied [DP b]"))) +
                              "</w:footnote></w:footnotes>";
    // Footnote 2 is in the list of notes to skip, and so is endnote 1. The latter must not affect
    // footnote 1, which shows that the kind is compared along with the id.
    const Read footnotes(Document::parse(notes, "footnotes"),
                         {.labels = {U"DP"}, .skip_notes = {{"footnote", "2"}, {"endnote", "1"}}, .label = "Footnote"},
                         w("footnotes"));
    EXPECT_FALSE(footnotes.para(0).skip);
    EXPECT_TRUE(footnotes.para(1).skip);
    EXPECT_EQ(footnotes.para(1).changes.size(), 1u);  // kept, but not used
    // The drafting note of the note copied whole is reported when it is copied.
    EXPECT_EQ(note_lines(footnotes.pool.notes), std::vector<std::string>{R"(skipped/skipped "[DP a]" A p0)"});
}

TEST(RiderPool, SharesTheRunWideGroupCounter) {
    const Document first = testing::body_part(p(ins("A", r("a")) + del("A", dr("b")) + ins("A", r("c"), DAY2)));
    const Document second = testing::body_part(p(del("A", dr("d"))));
    GroupCounter groups;
    const std::vector<Element> one{first.root().child(w("body"))};
    const std::vector<Element> two{second.root().child(w("body"))};
    // Both pools take the same counter by reference, so the order in which they are built decides
    // the numbers. The three chained changes of the first pool use up group 1, and the second pool
    // starts at 2. Separate counters would give unrelated changes in different parts the same
    // group.
    const RiderPool body("Main text", one, {"A"}, groups);
    const RiderPool other("Footnote", two, {"A"}, groups);
    EXPECT_EQ(lines(body.paras[0].changes),
              (std::vector<std::string>{R"(ins 0-0 "a" A g1)", R"(del 0-1 "b" A g1)", R"(ins 1-1 "c" A g1)"}));
    EXPECT_EQ(lines(other.paras[0].changes), std::vector<std::string>{R"(del 0-1 "d" A g2)"});
    // Taking the next number yields 3, so reading the two pools used exactly two numbers.
    EXPECT_EQ(groups.next(), 3);
}

// ---- Rows, split groups and paragraph breaks ----------------------------------------------------------

std::string kind_of(const RiderRow& row) {
    if (!row.kind) return "-";
    // The switch has no default, which lets a compiler warn when a new RowKind is not handled. The
    // "?" after it is reached just for a value without a case.
    switch (*row.kind) {
        case RowKind::ins:
            return "ins";
        case RowKind::new_table:
            return "new-table";
        case RowKind::other_ins:
            return "other-ins";
        case RowKind::del:
            return "del";
    }
    return "?";
}
std::vector<std::string> kinds(const RiderPool& pool) {
    std::vector<std::string> out;
    for (const RiderRow& row : pool.rows) out.push_back(kind_of(row));
    return out;
}

// A row's kind decides whether its paragraphs are handled one by one or with the row. Rows that
// are inserted or deleted as a whole have their paragraphs skipped; rows shown as "-" are ordinary
// text. One row by O is enough to keep a table from counting as new, so A's row there is "ins" and
// not "new-table".
TEST(RiderPool, GivesRowsTheirKinds) {
    const Options a_m{.selected = {"A"}, .accepted = {"M"}, .main_authors = {"M"}};
    const std::string a_row = row_mark("ins", "A");
    const struct {
        const char* name;
        std::string body;
        std::vector<std::string> kinds;
        // One entry per paragraph in document order, not per row. The deleted row with a nested
        // table has paragraphs "a", "n" and an empty one, all skipped, followed by "b", which is
        // not. The nested row shows "-" despite its own deletion mark, because it goes with the
        // outer row.
        std::vector<bool> skip;
        bool new_table;
    } cases[] = {
        {"every row inserted by selected authors: a whole new table",
         table(row(cell(p(r("a"))), a_row) + row(cell(p(r("b"))), a_row)),
         {"new-table", "new-table"},
         {true, true},
         true},
        {"one row inserted by a rider-only author",
         table(row(cell(p(r("a"))), a_row) + row(cell(p(r("b"))), row_mark("ins", "O"))),
         {"ins", "other-ins"},
         {true, true},
         false},
        {"a row inserted by an accepted author and deleted by a selected one is text",
         table(row(cell(p(r("a"))), row_mark("ins", "M") + row_mark("del", "A")) + row(cell(p(r("b"))))),
         {"-", "-"},
         {false, false},
         false},
        {"a deleted row with a nested table",
         table(
             row(cell(p(r("a")) + table(row(cell(p(r("n"))), row_mark("del", "A"))) + p(r(""))), row_mark("del", "A")) +
             row(cell(p(r("b"))))),
         {"del", "-", "-"},
         {true, true, true, false},
         false},
        {"a row deleted by another author is text",
         table(row(cell(p(r("a"))), row_mark("del", "O"))),
         {"-"},
         {false},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read(c.body, a_m);
        EXPECT_EQ(kinds(read.pool), c.kinds);
        std::vector<bool> skip;
        for (const RiderPara& para : read.pool.paras) skip.push_back(para.skip);
        EXPECT_EQ(skip, c.skip);
        EXPECT_EQ(read.pool.new_tables.size(), c.new_table ? 1u : 0u);
        for (const RiderRow& row : read.pool.rows) {
            // The map holds addresses of the entries in pool.rows, so this loop must take its rows
            // by reference; the address of a copy would not match. For the same reason the rows
            // may not be relocated once the map is filled.
            EXPECT_EQ(read.pool.row_of.at(row.element), &row);
            if (!row.kind) continue;
            // first_of_row is keyed by the index of the row's first paragraph. It lets a walk over
            // the paragraphs notice where a row handled as a whole begins. Rows without a kind are
            // left out of this check.
            EXPECT_EQ(read.pool.first_of_row.at(row.paras.front()), &row);
        }
    }
}

TEST(RiderPool, ReadsTheRowsOfAWholeNewTable) {
    const Read read(
        table(row(cell(p(r("a")) + p(r(" b "))) + cell(p(r("c"))), row_mark("ins", "A")) +
              row(cell(p(ins("A", r("new"))) + p(r("d"))), "<w:ins w:id=\"3\" w:author=\"A\" w:date=\"D\"/>")));
    ASSERT_EQ(read.pool.rows.size(), 2u);
    // Paragraphs of a cell are trimmed and joined by a space, and cells are joined by " | ": "a"
    // and " b " give "a b", then "c" follows. In the second row A's inserted "new" is not base
    // text, so the empty paragraph drops out and "d" is left.
    EXPECT_EQ(u8(read.pool.rows[0].orig), "a b | c");
    EXPECT_EQ(u8(read.pool.rows[1].orig), "d");
    EXPECT_EQ(read.pool.rows[0].paras, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(read.pool.rows[1].paras, (std::vector<int>{3, 4}));
    EXPECT_EQ(read.pool.rows[1].ins, (AuthorDate{"A", "D"}));
    const Element tbl = read.pool.rows[0].element.parent();
    // The new table takes its author and date from its first row, DAY1, although the second row is
    // dated "D".
    EXPECT_EQ(read.pool.new_tables.at(tbl), (AuthorDate{"A", DAY1}));
    EXPECT_EQ(read.pool.first_of_row.size(), 2u);
    EXPECT_EQ(read.pool.first_of_row.at(3), &read.pool.rows[1]);
}

TEST(RiderPool, ReadsRowTextsInTheShapeOfTheMainDocuments) {
    // Nested tables count in their outer cell; a cell wrapped in a content control is not one of the
    // row's cells, though its paragraph is the row's.
    const std::string body =
        table(row(cell(p(r("a")) + table(row(cell(p(r("n"))))) + p(r(" b "))) + cell(p("")) + cell(p(r("c")))) +
              row("<w:sdt><w:sdtContent>" + cell(p(r("wrapped"))) + "</w:sdtContent></w:sdt>" + cell(p(r("d")))));
    const Read read(body);
    const Document main = testing::body_part(body);
    // Both sides must produce the same text for the same row. The expected texts come from
    // main_row_text, taken table by table, so the outer table's two rows come before the nested
    // table's row even though the nested one lies inside the first. The pool has to list its rows
    // in that order too.
    std::vector<std::string> expected;
    for (Element tbl : main.root().descendants(w("tbl")))
        for (Element tr : rows_of(tbl)) expected.push_back(u8(main_row_text(tr)));
    std::vector<std::string> got;
    for (const RiderRow& row : read.pool.rows) got.push_back(u8(row.orig));
    EXPECT_EQ(got, expected);
    // The empty middle cell still takes its place, which gives the two separators with nothing
    // between them. The nested "n" appears in the outer cell's text and again as a row of its own,
    // and "wrapped" is missing from the second row.
    EXPECT_EQ(got, (std::vector<std::string>{"a n b |  | c", "d", "n"}));
    // Paragraph 1 belongs to two rows, the outer one and the nested one. An index can therefore
    // not be assumed to occur in just one row's list.
    EXPECT_EQ(read.pool.rows[0].paras, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(read.pool.rows[1].paras, (std::vector<int>{5, 6}));
    EXPECT_EQ(read.pool.rows[2].paras, (std::vector<int>{1}));
}

// O's added row is not in the main document, so A's deletion inside it has nowhere to go and is
// reported. The second table has such a row as well, but nobody edited it, so it gives no note.
TEST(RiderPool, NotesEditsInARowAnotherAuthorAdded) {
    const Read read(p(r("x")) + table(row(cell(p(r("a") + del("A", dr("b")))), row_mark("ins", "O"))) +
                    table(row(cell(p(r("c"))), row_mark("ins", "O"))));
    EXPECT_EQ(kinds(read.pool), (std::vector<std::string>{"other-ins", "other-ins"}));
    ASSERT_EQ(read.pool.notes.size(), 1u);
    const Change& note = read.pool.notes.front();
    // The author named is O, who added the row, and not A, who made the edit. Paragraph 1 is the
    // one in the first table, as "x" before it is paragraph 0.
    EXPECT_EQ(note_line(note), R"(note/not-transferred "edited a table row" O p1)");
    EXPECT_EQ(note.reason, "The row was added by O, who isn't selected.");
    EXPECT_EQ(note.where, "Table");
    EXPECT_EQ(note.context, "ab");
}

TEST(RiderPool, DropsDraftingNotesOfParagraphsHandledWhole) {
    const Read read(
        table(row(cell(p(ins("A", r("new [DP x] cell")) + del("A", R"(<w:r><w:footnoteReference w:id="2"/></w:r>)"))),
                  row_mark("ins", "A"))) +
            p(ins("A", r("free [DP y] text"))),
        {.labels = {U"DP"}});
    // The first paragraph is part of a new table and is handled with it, so its "[DP x]" is not
    // reported at this stage. The deleted footnote is still noted, because that edit is lost
    // either way. "[DP y]" is in an ordinary paragraph and is reported as usual.
    EXPECT_EQ(note_lines(read.pool.notes),
              (std::vector<std::string>{R"(note/not-transferred "deleted a footnote" A p0)",
                                        R"(skipped/skipped "[DP y]" A p1)"}));
}

// The split groups of a pool as lists of member indices, and the paragraphs noted as split.
std::vector<std::vector<int>> groups_of(const RiderPool& pool) {
    std::vector<std::vector<int>> out;
    for (const auto& [index, members] : pool.group_of) {
        EXPECT_EQ(pool.group_of.at(members->front()), members);  // one list for every member
        // group_of has an entry for each member, so a group of four would turn up four times.
        // Taking it just at the key of its first member lists it once.
        if (members->front() == index) out.push_back(*members);
    }
    return out;
}
std::vector<int> split_notes(const RiderPool& pool) {
    std::vector<int> out;
    for (const Change& note : pool.notes) {
        // Notes about other matters are passed over, while a note with this text must also have
        // the expected reason and status.
        if (note.text != U"split a paragraph in two") continue;
        EXPECT_EQ(note.reason, "Splitting an existing paragraph isn't transferred yet.");
        EXPECT_EQ(note.status, Status::not_transferred);
        out.push_back(note.para);
    }
    return out;
}

// An inserted mark ties its paragraph to the next one, and the chain goes on until a paragraph
// whose mark is not inserted. It is a split group if that last piece has text of the main
// document, as "beta" does. If the last piece is new or blank, the author merely added paragraphs
// and nothing was split.
TEST(RiderPool, FindsSplitGroupsAndNotesOtherBreaks) {
    const std::string split = mark("ins", "A");
    const std::string new_table = table(row(cell(p(ins("A", r("t")))), row_mark("ins", "A")));
    const struct {
        const char* name;
        std::string body;
        std::vector<std::vector<int>> groups;
        // Indexes of paragraphs whose break could not be treated as a split. When both "Alpha" and
        // "beta" have inserted marks and nothing follows, no kept mark closes the chain and both
        // are noted.
        std::vector<int> noted;
    } cases[] = {
        {"Alpha beta split after Alpha", p(r("Alpha"), split) + p(r("beta")), {{0, 1}}, {}},
        {"two new paragraphs typed between the pieces",
         p(r("Alpha"), split) + p(ins("A", r("one")), split) + p(ins("A", r("two")), split) + p(r("beta")),
         {{0, 1, 2, 3}},
         {}},
        {"bookmarks between the pieces are passed over",
         p(r("Alpha"), split) + R"(<w:bookmarkStart w:id="1" w:name="x"/>)" + p(r("beta")),
         {{0, 1}},
         {}},
        {"a wholly new paragraph after an inserted mark", p(r("Alpha"), split) + p(ins("A", r("new"))), {}, {}},
        // Enter at the end of Alpha opened an empty line, which keeps Alpha's own mark: no split.
        {"a blank paragraph after an inserted mark", p(r("Alpha"), split) + p(""), {}, {}},
        {"blank added paragraphs, then a new one", p(r("Alpha"), split) + p("", split) + p(ins("A", r("new"))), {}, {}},
        // The chain from Alpha mixes A's and B's marks; the one from B's new paragraph is B's alone.
        {"marks by two authors",
         p(r("Alpha"), split) + p(ins("B", r("one")), mark("ins", "B")) + p(r("beta")),
         {{1, 2}},
         {}},
        {"a deleted mark in the chain", p(r("Alpha"), split) + p(r("beta"), mark("del", "A")), {}, {0}},
        {"a chain that never ends on a kept mark", p(r("Alpha"), split) + p(r("beta"), split), {}, {0, 1}},
        {"an unselected author's mark is not a split", p(r("Alpha"), mark("ins", "O")) + p(r("beta")), {}, {}},
        {"a whole new table between the pieces", p(r("Alpha"), split) + new_table + p(r("beta")), {{0, 2}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A and B are both selected, so that the case with marks by two authors is about mixing
        // authors and not about an unselected one. O stays unselected and serves for the opposite
        // case.
        const Read read(c.body, {.selected = {"A", "B"}});
        EXPECT_EQ(groups_of(read.pool), c.groups);
        EXPECT_EQ(split_notes(read.pool), c.noted);
    }

    const Read with_table(p(r("Alpha"), split) + new_table + p(r("beta")));
    // The tables of a group are kept under the index of its first paragraph. The table's own
    // paragraph 1 is not a member of the group, which is {0, 2}, so the table has to be remembered
    // separately to keep its place between the pieces.
    ASSERT_EQ(with_table.pool.group_tables.count(0), 1u);
    const std::vector<GroupTable>& tables = with_table.pool.group_tables.at(0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].after, 0);
    EXPECT_EQ(tables[0].table, with_table.para(1).element.ancestor(w("tbl")));
    // A group without tables still has an entry, with an empty list, so at() can be used for any
    // split group without testing for the key first.
    EXPECT_TRUE(Read(p(r("Alpha"), split) + p(r("beta"))).pool.group_tables.at(0).empty());
}

TEST(RiderPool, NoteOnASplitCarriesTheMarksAuthorAndDate) {
    const Read read(p(r("Alpha"), "<w:rPr><w:ins w:id=\"1\" w:author=\"A\" w:date=\"D\"/></w:rPr>") +
                    p(r("beta"), mark("del", "A")));
    ASSERT_EQ(read.pool.notes.size(), 1u);
    EXPECT_EQ(note_line(read.pool.notes[0]), R"(note/not-transferred "split a paragraph in two" A p0)");
    // Two tracked marks are involved: the inserted one after "Alpha", dated "D", and the deleted
    // one after "beta", dated DAY1. The note is about the split, so it takes the date of the
    // inserted mark.
    EXPECT_EQ(read.pool.notes[0].date, "D");
    EXPECT_EQ(read.pool.notes[0].context, "Alpha");
}

TEST(RiderPool, StaysValidWhenMoved) {
    Read read(table(row(cell(p(ins("A", r("[DP a] cell")))))) + p(r("Alpha"), mark("ins", "A")) + p(r("beta")),
              {.labels = {U"DP"}});
    // Only the pool moves. The document stays behind in read, which has to live on because the
    // moved pool's elements still refer to its tree.
    const RiderPool moved = std::move(read.pool);
    // Moving a vector hands over its storage, so the addresses kept in row_of still point at the
    // rows of the new pool. A copy of the rows would leave them pointing into the old one.
    EXPECT_EQ(moved.row_of.at(moved.rows.front().element), &moved.rows.front());
    EXPECT_EQ(*moved.group_of.at(2), (std::vector<int>{1, 2}));
    ASSERT_EQ(moved.paras[0].changes.size(), 1u);
    // This run was rebuilt when "[DP a]" was cut out and is not in the rider's tree, so whatever
    // keeps it alive has to move along with the pool.
    EXPECT_EQ(u8(run_text(moved.paras[0].changes[0].runs.at(0))), "cell");
}


// ---- Shedding what no stage reads --------------------------------------------------------------------

TEST(RiderPool, ShedsRunPropertiesAndJoinsRunsOnlyOfPlainTextParagraphs) {
    const std::string bold = "<w:b/>";
    // Four runs with different formatting, a proofing mark, revision ids and a split w:t go in.
    // Once formatting is dropped nothing separates the runs any longer, so they can be joined into
    // one holding "One two", a tab and "three four!".
    const std::string plain = R"(<w:r w:rsidR="00B2"><w:rPr><w:b/></w:rPr><w:t>One </w:t></w:r>)" + r("two", bold) + R"(<w:proofErr w:type="spellStart"/>)" +
                              R"(<w:r><w:rPr><w:i/></w:rPr><w:tab/><w:t>three</w:t><w:t> four</w:t></w:r>)" + r("!");
    const struct {
        const char* name;
        std::string body;
        int runs_after;  // of the first paragraph; -1 when it stays as it was
    } cases[] = {
        {"plain runs, tabs and proofing marks",
         R"(<w:p w:rsidR="00A1" w14:paraId="1A2B3C4D" xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml">)"
         R"(<w:pPr><w:pStyle w:val="Body"/><w:rPr><w:b/></w:rPr></w:pPr>)" + plain + "</w:p>",
         1},
        {"in a table no change touches", table(row(cell(p(plain)))), 1},
        // Only a row with a change in it, or all of a table whose own properties changed, is copied.
        {"in a row no change touches", table(row(cell(p(plain))) + row(cell(p(r("x"))), row_mark("ins", "A"))), 1},
        {"an insertion", p(r("One ", bold) + ins("A", r("two"))), -1},
        {"a deletion by anyone", p(r("One ", bold) + del("Z", r("two"))), -1},
        {"a formatting change", p(r("One ", bold + bold_change("Z"))), -1},
        {"an inserted paragraph mark", p(r("One ", bold), mark("ins", "A")), -1},
        {"a bookmark", p(R"(<w:bookmarkStart w:id="1" w:name="x"/>)" + r("One ", bold)), -1},
        {"a field", p(fld("begin") + code(" REF x ") + fld("end") + r("One ", bold)), -1},
        {"a picture", p(r("One ", bold) + "<w:r><w:rPr><w:b/></w:rPr><w:drawing/></w:r>"), -1},
        {"a comment", p(R"(<w:commentRangeStart w:id="0"/>)" + r("One ", bold)), -1},
        {"in a row a change touches", table(row(cell(p(plain)) + cell(p(ins("A", r("x")))))), -1},
        {"in an inserted row", table(row(cell(p(plain)), row_mark("ins", "A"))), -1},
        {"in a table whose properties changed",
         R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblPrChange w:id="9" w:author="Z"><w:tblPr/>)"
         R"(</w:tblPrChange></w:tblPr>)" + row(cell(p(plain))) + "</w:tbl>",
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Document part = testing::body_part(c.body);
        const Element body = part.root().child(w("body"));
        // The first paragraph in document order is the one being judged. In the table cases it is
        // the paragraph in the first cell, and the change that protects it or fails to do so is
        // elsewhere in the table.
        const Element paragraph = body.descendants(w("p")).front();
        const std::string before = paragraph.serialise();
        const std::u32string text = visible_text(body);
        // The part is serialised before shedding because shedding alters the tree in place. This
        // string is the input for parsing the same part again below.
        const std::string read = part.serialise();
        shed_unread_markup(std::vector<Element>{body});
        // Shed while the part is read, it comes out as shed afterwards; a part of another pool keeps all.
        const auto shed_as_read = [&read](const std::string& name) {
            // The callback gets elements as the parser finishes them, which allows shedding before
            // the whole tree is built. The part name is passed on because it decides whether
            // anything is shed at all.
            return Document::parse(read, name, [&name](Element finished) { shed_unread_markup(name, finished); }).serialise();
        };
        // Both ways must give the same bytes. While parsing, a paragraph in a table may be
        // finished before a later cell or row reveals a change, so shedding too early would show
        // up as a difference here.
        EXPECT_EQ(shed_as_read("word/document.xml"), part.serialise());
        EXPECT_EQ(shed_as_read("word/header1.xml"), read);
        // The text of the whole body is compared, not just the first paragraph's, because offsets
        // of changes are measured in it and would shift if shedding lost a single character.
        EXPECT_EQ(u8(visible_text(body)), u8(text));
        if (c.runs_after < 0) {
            EXPECT_EQ(paragraph.serialise(), before);
        } else {
            EXPECT_EQ(paragraph.children(w("r")).size(), static_cast<std::size_t>(c.runs_after));
            // descendants() also covers the run properties inside w:pPr, so the formatting of the
            // paragraph mark has to be gone as well as that of the runs.
            EXPECT_TRUE(paragraph.descendants(w("rPr")).empty());
            EXPECT_EQ(paragraph.children(w("r")).front().children(w("t")).size(), 2u);  // either side of the tab
            EXPECT_TRUE(paragraph.descendants(w("proofErr")).empty());
            // The space attribute is dropped when it is no longer needed: "One " and "two" were
            // joined to "One two", which has no space at either edge.
            EXPECT_TRUE(paragraph.children(w("r")).front().children(w("t")).front().attributes().empty());
            EXPECT_EQ(u8(visible_text(paragraph)), "One two\tthree four!");
            EXPECT_TRUE(paragraph.attributes().empty());
            EXPECT_TRUE(paragraph.children(w("r")).front().attributes().empty());
        }
        // Paragraph properties stay.
        if (c.body.find("pStyle") != std::string::npos) {
            // Paragraph style must survive although the run properties beside it in the same w:pPr
            // are shed. Just the first case has a style, hence the condition.
            EXPECT_TRUE(paragraph.child(w("pPr")).child(w("pStyle")));
        }
    }
}

}  // namespace
}  // namespace engine
