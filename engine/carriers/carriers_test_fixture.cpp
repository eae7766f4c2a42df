// The shared fixture of the carriers' tests.
#include "engine/carriers/carriers_test_fixture.h"

#include "engine/package/comments_part.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"
#include "engine/transfer/transfer_test_fixture.h"

namespace engine::testing {
namespace {

// Builds comment markup from strings and runs a whole transfer around it. The string functions
// give the pieces a test puts into its two packages; constructing a CommentRun writes both to a
// temporary folder, runs the transfer and reads the saved result back, and its methods then answer
// questions about that result. Names and texts go into the markup as they stand, so a caller has
// to pass them already escaped.
constexpr const char* DECLARATION = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// The visible text of the body in document order between two elements, collected while `inside`.
void collect(Element element, Element from, Element to, bool& inside, bool& done, std::u32string& out) {
    if (done) return;
    if (element == from) inside = true;
    if (element == to) {
        done = true;
        return;
    }
    // Deleted text is passed over with everything in it, so a marker inside a deletion is not seen
    // here. Runs aren't entered for markers either; they only give their text.
    if (element.is_any(DEL_TAGS) || element.is_any(SKIP_TAGS)) return;
    if (element.is(w("r"))) {
        if (inside) out += run_text(element);
        return;
    }
    for (Element child = element.first_element(); child; child = child.next_element())
        collect(child, from, to, inside, done, out);
}

Element with_id(Element root, const char* tag, const std::string& id) {
    for (Element marker : root.descendants(w(tag)))
        if (marker.attribute(w("id")) == id) return marker;
    return {};
}

}  // namespace

std::string comment(int id, const std::string& author, const std::string& text, const std::string& para_id,
                    const std::string& more) {
    // Without a paragraph id the comment can't be named by a w15:commentEx entry, which refers to
    // the paragraph and not to the comment's own id.
    const std::string pid = para_id.empty() ? "" : " w14:paraId=\"" + para_id + "\" w14:textId=\"77777777\"";
    return "<w:comment w:id=\"" + std::to_string(id) + "\" w:author=\"" + author +
           "\" w:date=\"2026-11-03T10:15:00Z\" w:initials=\"A\"><w:p" + pid +
           "><w:pPr><w:pStyle w:val=\"CommentText\"/></w:pPr><w:r><w:rPr><w:rStyle w:val=\"CommentReference\"/></w:rPr>"
           "<w:annotationRef/></w:r><w:r><w:t xml:space=\"preserve\">" +
           text + "</w:t></w:r>" + more + "</w:p></w:comment>";
}

std::string comments_part(const std::string& comments) {
    return std::string(DECLARATION) + "<w:comments " + WORD_NAMESPACES + ">" + comments + "</w:comments>";
}

std::string extended_part(const std::string& entries) {
    return std::string(DECLARATION) + "<w15:commentsEx xmlns:w15=\"" + W15_NS + "\" xmlns:mc=\"" + MC_NS +
           "\" mc:Ignorable=\"w15\">" + entries + "</w15:commentsEx>";
}

std::string comment_ex(const std::string& para_id, const std::string& done, const std::string& parent) {
    return "<w15:commentEx w15:paraId=\"" + para_id + "\"" +
           (parent.empty() ? "" : " w15:paraIdParent=\"" + parent + "\"") + " w15:done=\"" + done + "\"/>";
}

std::string range_start(int id) { return "<w:commentRangeStart w:id=\"" + std::to_string(id) + "\"/>"; }
std::string range_end(int id) { return "<w:commentRangeEnd w:id=\"" + std::to_string(id) + "\"/>"; }
std::string mark(int id) {
    return "<w:r><w:commentReference w:id=\"" + std::to_string(id) + "\"/></w:r>";
}

CommentRun::CommentRun(const TestPackage& main, const TestPackage& rider, const std::set<std::string>& selected,
                       TransferOptions options) {
    main.write(folder / "main.docx");
    rider.write(folder / "rider.docx");
    // A fixed seed makes the new paragraph ids the same on every run, so that tests can compare
    // results; a seed set by the test is kept.
    if (!options.para_id_seed) options.para_id_seed = 7;
    outcome = transfer_documents(folder / "rider.docx", folder / "main.docx", folder / "out.docx", selected, options);
    output = load_parts(folder / "out.docx");
    const Package result = Package::open(folder / "out.docx");
    comments = read_part(result, COMMENTS_PART);
    extended = read_part(result, COMMENTS_EXTENDED_PART);
}

// The pointers lead into outcome.records and hold only while this CommentRun lives and that list
// is unchanged.
std::vector<const Change*> CommentRun::records(Kind kind) const {
    std::vector<const Change*> out;
    for (const Change& record : outcome.records)
        if (record.kind == kind) out.push_back(&record);
    return out;
}

Element CommentRun::body() const { return output.find("word/document.xml")->root().child(w("body")); }

std::optional<std::u32string> CommentRun::covered(const std::string& id) const {
    const Element root = output.find("word/document.xml")->root();
    const Element start = with_id(root, "commentRangeStart", id);
    const Element end = with_id(root, "commentRangeEnd", id);
    const Element reference = with_id(root, "commentReference", id);
    // No value means a marker is missing or the mark is misplaced; an empty text means the markers
    // are right but enclose nothing visible.
    if (!start || !end || !reference) return std::nullopt;
    // The mark follows the end marker, or the insertion holding it, in the paragraph.
    Element outer = end;
    while (outer.parent() && !outer.parent().is(w("p"))) outer = outer.parent();
    // With the end marker inside an insertion, the climb stops at the insertion, and the run
    // holding the mark has to be the very next element after it.
    if (outer.next_element() != reference.parent()) return std::nullopt;
    std::u32string text;
    bool inside = false;
    bool done = false;
    collect(root, start, end, inside, done, text);
    return text;
}

std::vector<std::string> CommentRun::comment_ids() const {
    std::vector<std::string> ids;
    if (comments)
        for (Element entry : comments->root().children(w("comment"))) ids.push_back(entry.attribute_or(w("id"), ""));
    return ids;
}

// The qualified name is needed: inside this method a bare schema_failures would find the method
// itself and not the free function.
std::string CommentRun::schema_failures() const { return testing::schema_failures(folder / "out.docx"); }

}  // namespace engine::testing
