// The shared fixture of the editor's tests.
#include "engine/editor/editor_test_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "engine/package/test_docx.h"
#include "engine/package/text.h"

namespace engine::testing {
namespace {

// Builds a main document and a rider in memory, each with its own styles, and sets an editor on
// the main one. Edits made through the editor land in the document held by parts_, where body and
// paragraph read them back and validate saves them for an outside check. The free functions at the
// end turn elements into comparable text and build changes for tests to apply.
std::string style(const char* type, const char* id, const char* name, const std::string& inside = "") {
    std::string markup = std::string(R"(<w:style w:type=")") + type + R"(" w:styleId=")" + id + R"(">)";
    return markup + R"(<w:name w:val=")" + name + R"("/>)" + inside + "</w:style>";
}

Document styles_part(const std::string& styles) {
    return Document::parse(
        R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)" + styles + "</w:styles>",
        "word/styles.xml");
}

// Gives a paragraph style its own numbering, so text can be numbered through its style alone.
std::string numbered(const char* num_id) {
    return std::string(R"(<w:pPr><w:numPr><w:numId w:val=")") + num_id + R"("/></w:numPr></w:pPr>)";
}

constexpr const char* DEFAULT_NORMAL = R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal">)"
                                       R"(<w:name w:val="Normal"/></w:style>)";

// Pairs with rider_styles by style name: "heading 1" is Heading1 here and Kop1 there, and the
// Emphasis style is Nadruk there. Changing a name on one side breaks the mapping the tests expect.
std::string main_styles() {
    return std::string(DEFAULT_NORMAL) + style("paragraph", "Heading1", "heading 1") +
           style("paragraph", "ListNumber", "List Number", numbered("7")) +
           style("paragraph", "ListBullet", "List Bullet", numbered("8")) +
           style("paragraph", "BodyText", "Body Text") + style("character", "Emphasis", "Emphasis") +
           style("table", "TableGrid", "Table Grid");
}

// Rider only, Rider strong and Rider table have no namesake in the main styles and serve the
// missing-style cases. ListNumber has the same id on both sides but another numbering, 3 against
// 7, and Opsomming has none where List Bullet has 8.
std::string rider_styles() {
    return std::string(DEFAULT_NORMAL) + style("paragraph", "Kop1", "heading 1") +
           style("paragraph", "RiderOnly", "Rider only") +
           style("paragraph", "ListNumber", "List Number", numbered("3")) +
           style("paragraph", "Opsomming", "List Bullet") + style("character", "Nadruk", "Emphasis") +
           style("character", "RiderStrong", "Rider strong") + style("table", "RiderTable", "Rider table");
}

PartsMap main_parts(const std::string& body) {
    PartsMap parts;
    parts.set("word/document.xml", body_part(body));
    return parts;
}

struct PipeClose {
    void operator()(FILE* pipe) const noexcept { pclose(pipe); }
};

}  // namespace

// styles_ and editor are built from members listed before them, and members are initialised in the
// order the class declares them, so that order must be kept. main_body is moved from first; later
// steps read main_body_.
Documents::Documents(std::string main_body, const std::string& rider_body, bool main_formatting, int start_id,
                     const std::vector<std::u32string>& labels)
    : main_body_(std::move(main_body)),
      main_styles_(styles_part(main_styles())),
      rider_styles_(styles_part(rider_styles())),
      styles_(main_styles_.root(), rider_styles_.root()),
      parts_(main_parts(main_body_)),
      rider_(body_part(rider_body)),
      finder_(labels),
      editor(parts_.find("word/document.xml")->root(), styles_, start_id, {ANN}, main_formatting, &finder_) {}

Element Documents::body() const { return parts_.find("word/document.xml")->root().child(w("body")); }

// Counts from 0 in document order at any depth, so paragraphs in table cells count too. An index
// past the end gives an empty Element.
Element Documents::paragraph(int index) const {
    const std::vector<Element> paragraphs = body().descendants(w("p"));
    return index < static_cast<int>(paragraphs.size()) ? paragraphs[static_cast<std::size_t>(index)] : Element();
}

Element Documents::rider_paragraph(int index) const {
    const std::vector<Element> paragraphs = rider_.root().descendants(w("p"));
    return index < static_cast<int>(paragraphs.size()) ? paragraphs[static_cast<std::size_t>(index)] : Element();
}

std::vector<Element> Documents::rider_runs(int paragraph) const {
    return rider_paragraph(paragraph).descendants(w("r"));
}

// Returns early, without setting ran, when the validator is switched off, python3 can't be started
// or the pipe can't be opened, so callers can tell a skipped check from a failed one.
Validation Documents::validate() const {
    Validation validation;
    if (!VALIDATOR_RUNS || std::system("python3 --version > /dev/null 2>&1") != 0) return validation;
    const TempDir dir;
    // The package is written from the original body text; saving then puts the edited parts_ over
    // it, so the validator sees the result of the edits.
    TestPackage::word(main_body_).write(dir / "main.docx");
    save_document(Package::open(dir / "main.docx"), dir / "out.docx", parts_, ExtraMap());
    const std::string command = "python3 '" + (shared_dir() / "tools" / "ooxml_validate.py").string() + "' '" +
                                (dir / "out.docx").string() + "' 2>&1";
    std::unique_ptr<FILE, PipeClose> pipe(popen(command.c_str(), "r"));
    if (!pipe) return validation;
    char buffer[4096];
    // Reads until nothing is left before closing, so that the script can't stall on a full pipe
    // while pclose waits for it.
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        validation.output.append(buffer, read);
    // release hands the pipe over, so PipeClose doesn't close it a second time; the deleter is
    // there for leaving early.
    const int status = pclose(pipe.release());
    validation.ran = true;
#ifdef _WIN32
    validation.status = status;
#else
    // A script ended by a signal has no exit code and is reported as -1.
    validation.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return validation;
}

// Shortens Ann's author and date pair to {Ann} to keep expected markup readable. An author without
// that date stays as it is. The search can resume at the same place because the replacement
// doesn't contain the stamp.
std::string xml(Element element) {
    std::string markup = element.serialise();
    const std::string stamp = std::string(R"(w:author="Ann" w:date=")") + ANN_DATE + "\"";
    for (std::size_t at = markup.find(stamp); at != std::string::npos; at = markup.find(stamp, at))
        markup.replace(at, stamp.size(), "{Ann}");
    return markup;
}
std::string accepted(Element element) { return to_utf8(visible_text(element)); }
std::string rejected(Element element) { return to_utf8(_reject_text(element)); }

Change insertion(std::vector<Element> runs, Element ctx_run, const char* author) {
    Change change(Kind::ins, author, ANN_DATE);
    // The text is gathered before the runs are moved into the change, after which the parameter
    // can't be relied on.
    for (Element run : runs) change.text += run_text(run);
    change.runs = std::move(runs);
    change.ctx_run = ctx_run;
    return change;
}

// Carries only a range in the main text, with no runs or text of its own.
Change deletion(int mstart, int mend) {
    Change change(Kind::del, ANN, ANN_DATE);
    change.mstart = mstart;
    change.mend = mend;
    return change;
}

}  // namespace engine::testing
