// Fixtures for tests: WordprocessingML snippets parsed in place and small .docx packages built in code.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/package/xml.h"

namespace engine::testing {

// The namespace declarations of a Word document part's root.
extern const char* const WORD_NAMESPACES;

// Wraps a snippet of body content in w:document/w:body and parses it.
Document body_part(const std::string& snippet);
// The first w:p of a part, at any depth.
Element first_paragraph(const Document& part);
// A whole document part (with the XML declaration) around a body snippet, as bytes for a package.
std::string document_xml(const std::string& body_snippet);
// Any WordprocessingML part: the declaration and a w:`root` element with the usual namespaces around
// `inner`, as bytes for a package; and the same parsed.
std::string word_xml(const std::string& root, const std::string& inner);
Document word_part(const std::string& root, const std::string& inner);

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A .docx assembled from named entries, in the order given, each DEFLATE-compressed.
class TestPackage {
public:
    TestPackage& add(std::string name, std::string bytes);
    // The entries of a minimal valid package around a document body, in the usual order.
    static TestPackage word(const std::string& body_snippet);
    // DEFLATE-compressed unless `deflate` is false, when every entry is stored as it is.
    void write(const std::filesystem::path& path, bool deflate = true) const;

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// What the schema validator of the shared tools says of one package: empty when every part passes.
std::string schema_failures(const std::filesystem::path& package);

// Another name for the file at `target`: a symbolic link, or, where the system refuses those
// (Windows without the privilege, Wine), a hard link.
void make_link(const std::filesystem::path& target, const std::filesystem::path& link);

// Whether the schema validator (a Python program among the shared tools) can run: not from the
// Windows build of the tests, which runs under Wine and cannot start it.
#ifdef _WIN32
inline constexpr bool VALIDATOR_RUNS = false;
#else
inline constexpr bool VALIDATOR_RUNS = true;
#endif

// The shared folder of real documents and tools beside the project.
std::filesystem::path shared_dir();
std::filesystem::path corpus_dir();

}  // namespace engine::testing
