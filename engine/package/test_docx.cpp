// Fixtures for tests.
#include "engine/package/test_docx.h"

#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>

#include <zip.h>

#include "engine/package/zip.h"

namespace engine::testing {

// Builds what the tests feed to the engine: XML text for Word parts, parsed documents, temporary
// folders and packages written with libzip. The snippet helpers wrap their input through word_xml,
// and TestPackage::word uses the same wrapping for its main document. A TestPackage gathers its
// entries in memory and creates an archive when write is called; schema_failures can then run the
// external validator on the file.
const char* const WORD_NAMESPACES =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
    R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" )"
    R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
    R"(mc:Ignorable="w14")";

std::string document_xml(const std::string& body_snippet) { return word_xml("document", "<w:body>" + body_snippet + "</w:body>"); }

// The root declares the prefixes w, r, mc, w14 and wp, so a snippet may use these without
// declaring them. The root name is given without its w: prefix.
std::string word_xml(const std::string& root, const std::string& inner) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + "\n<w:" + root + " " +
           WORD_NAMESPACES + ">" + inner + "</w:" + root + ">";
}

Document word_part(const std::string& root, const std::string& inner) { return Document::parse(word_xml(root, inner), root); }

Document body_part(const std::string& snippet) { return Document::parse(document_xml(snippet), "test part"); }

// Gives an empty handle when the part has no paragraph. The handle points into the part's tree, so
// the document must outlive it.
Element first_paragraph(const Document& part) {
    const std::vector<Element> paragraphs = part.root().descendants(w("p"));
    return paragraphs.empty() ? Element() : paragraphs.front();
}

TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    // The random number makes it unlikely that tests running at the same time share a folder.
    path_ = std::filesystem::temp_directory_path() / ("corvalen-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code is used because a destructor must not throw; a folder that
    // cannot be removed is left behind without a report.
    std::filesystem::remove_all(path_, ignored);
}

// Returns the package itself so that calls can be chained. Entries keep the order of the calls.
TestPackage& TestPackage::add(std::string name, std::string bytes) {
    entries_.emplace_back(std::move(name), std::move(bytes));
    return *this;
}

// Three entries make up the package: the content types, the root relationships and the main
// document. The name word/document.xml appears in all three places and must stay the same in each,
// or the document is not found.
TestPackage TestPackage::word(const std::string& body_snippet) {
    TestPackage package;
    package
        .add("[Content_Types].xml",
             R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
             "\n"
             R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
             R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
             R"(<Default Extension="xml" ContentType="application/xml"/>)"
             R"(<Override PartName="/word/document.xml" )"
             R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
             R"(</Types>)")
        .add("_rels/.rels",
             R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
             "\n"
             R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
             R"(<Relationship Id="rId1" )"
             R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
             R"(Target="word/document.xml"/></Relationships>)")
        .add("word/document.xml", document_xml(body_snippet));
    return package;
}

void TestPackage::write(const std::filesystem::path& path, bool deflate) const {
    int code = 0;
    // ZIP_TRUNCATE drops the entries of an archive already at this path, so the result holds just
    // those of this package.
    zip_t* archive = zip_open(display_path(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);  // UTF-8 on Windows
    if (archive == nullptr) throw std::runtime_error("cannot create test package " + display_path(path));
    for (const auto& [name, bytes] : entries_) {
        // The final 0 leaves the bytes owned by entries_. libzip reads them as late as zip_close,
        // so they must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // libzip takes over the source only when the entry was added, so on failure it is
            // freed here. Discarding then drops the archive without writing it.
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name + " to test package");
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    // The archive is written at this point, so most write errors show up here. A failed close
    // leaves the handle open, hence the discard.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write test package " + path.string());
    }
}

std::string schema_failures(const std::filesystem::path& package) {
    // Where the validator cannot run, the answer is the same empty string as for a passing
    // package.
    if (!VALIDATOR_RUNS) return "";
    struct PipeClose {
        // A stream from popen must be closed with pclose, which also waits for the child process;
        // fclose would not.
        void operator()(FILE* pipe) const noexcept { pclose(pipe); }
    };
    const std::string command = "python3 '" + (shared_dir() / "tools" / "ooxml_validate.py").string() + "' --quiet '" +
                                package.string() + "' 2>&1";
    std::unique_ptr<FILE, PipeClose> pipe(popen(command.c_str(), "r"));
    std::string out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
    // Both phrases must appear for a pass. Otherwise the captured output is returned, including
    // error messages because of 2>&1, so that a failing test can show it.
    return out.find("0 failed") != std::string::npos && out.find("packages: 1 passed") != std::string::npos ? "" : out;
}

std::filesystem::path shared_dir() { return CORVALEN_SHARED_DIR; }

std::filesystem::path corpus_dir() { return shared_dir() / "corpus"; }

// The error code keeps a refused symbolic link from throwing, so the hard link can be tried. That
// second call has no error code and throws when it fails too.
void make_link(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code refused;
    std::filesystem::create_symlink(target, link, refused);
    if (refused) std::filesystem::create_hard_link(target, link);
}

}  // namespace engine::testing
