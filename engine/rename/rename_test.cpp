// Author renaming on small documents built in code.
#include "engine/rename/rename.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/errors.h"
#include "engine/package/package.h"
#include "engine/package/test_docx.h"
#include "engine/package/zip.h"

namespace engine {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;
using testing::TestPackage;

// Builds a small Word package before each test, runs rename_authors on it, and reads the copy back
// part by part or through document_authors. The expected tallies for Ann, Ben, Cleo and the
// unnamed author depend on the markup in SetUp, so a change there moves numbers in several tests.
// PASSED is the full message of a successful check and is compared word for word, while a failed
// check is matched by its first word.
constexpr const char* PASSED = "PASSED (only the author names changed; all text and tracked changes are as before)";

// Puts inner, unescaped, inside a root element. Prefixes used in root or inner must be declared in
// namespaces for the part to parse, which is why the people and core properties parts pass their
// own declarations.
std::string part(const char* root, const std::string& inner, const std::string& namespaces = testing::WORD_NAMESPACES) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<") + root + " " + namespaces +
           ">" + inner + "</" + root + ">";
}

class Rename : public ::testing::Test {
protected:
    void SetUp() override {
        // Ann stands in two insertions, a range marker, a comment, a person entry and the creator
        // field. The insertion with id 4 has no author and gives the Unknown tally. Ann Example is
        // already listed ahead of Ann, so renaming Ann to that name makes a duplicate person to
        // merge.
        TestPackage::word(
            R"(<w:p><w:pPr><w:rPr><w:ins w:id="1" w:author="Ann" w:date="2026-01-01T00:00:00Z"/></w:rPr></w:pPr>)"
            R"(<w:ins w:id="2" w:author="Ann"><w:r><w:t>new</w:t></w:r></w:ins>)"
            R"(<w:del w:id="3" w:author="Ben"><w:r><w:delText>old</w:delText></w:r></w:del>)"
            R"(<w:ins w:id="4"><w:r><w:t>nobody's</w:t></w:r></w:ins>)"
            R"(<w:customXmlInsRangeStart w:id="5" w:author="Ann"/></w:p>)")
            .add("word/comments.xml",
                 part("w:comments", R"(<w:comment w:id="0" w:author="Ann" w:initials="A"><w:p/></w:comment>)"
                                    R"(<w:comment w:id="1" w:author="Cleo" w:initials="C"><w:p/></w:comment>)"))
            .add("word/people.xml",
                 part("w15:people",
                      R"(<w15:person w15:author="Ann Example"><w15:presenceInfo w15:providerId="None" w15:userId="x"/></w15:person>)"
                      R"(<w15:person w15:author="Ann"><w15:presenceInfo w15:providerId="None" w15:userId="y"/></w15:person>)",
                      R"(xmlns:w15="http://schemas.microsoft.com/office/word/2012/wordml")"))
            .add("docProps/core.xml",
                 part("cp:coreProperties", "<dc:creator>Ann</dc:creator><cp:lastModifiedBy>Ben</cp:lastModifiedBy>",
                      R"(xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" )"
                      R"(xmlns:dc="http://purl.org/dc/elements/1.1/")"))
            .add("word/media/image1.png", "not really a picture")
            .write(input_);
    }
    std::string entry(const std::string& name) const { return *ZipReader::open(output_).read(name); }

    // Declared ahead of the two paths because members are initialised in declaration order and
    // both paths are built from it.
    TempDir folder_;
    std::filesystem::path input_ = folder_ / "doc.docx";
    std::filesystem::path output_ = folder_ / "doc - renamed.docx";
};

TEST_F(Rename, CountsChangesAndCommentsPerAuthor) {
    // Ann's 3 are the paragraph mark (id 1), the insertion (id 2) and one comment; the range
    // marker (id 5) adds nothing. Ben has one deletion, Cleo one comment, and the insertion
    // without an author falls under Unknown.
    EXPECT_EQ(document_authors(Package::open(input_)), (std::map<std::string, int>{{"Ann", 3}, {"Ben", 1}, {"Cleo", 1}, {"Unknown", 1}}));
}

TEST_F(Rename, RenamesEveryPlaceTheNameStands) {
    const RenameResult result = rename_authors(input_, output_, {"Ann"}, "Ann Example", "AE");
    EXPECT_EQ(result.changes, 2);  // the paragraph mark and the insertion; the range marker is not counted
    EXPECT_EQ(result.comments, 1);
    EXPECT_EQ(result.check, PASSED);
    EXPECT_EQ(document_authors(Package::open(output_)), (std::map<std::string, int>{{"Ann Example", 3}, {"Ben", 1}, {"Cleo", 1}, {"Unknown", 1}}));
    EXPECT_THAT(entry("word/document.xml"), HasSubstr(R"(<w:customXmlInsRangeStart w:id="5" w:author="Ann Example"/>)"));
    EXPECT_THAT(entry("word/comments.xml"), HasSubstr(R"(w:author="Ann Example" w:initials="AE")"));
    EXPECT_THAT(entry("word/comments.xml"), HasSubstr(R"(w:author="Cleo" w:initials="C")"));
    // One person per name, the earlier entry kept.
    EXPECT_THAT(entry("word/people.xml"),
                HasSubstr(R"(<w15:person w15:author="Ann Example"><w15:presenceInfo w15:providerId="None" w15:userId="x"/></w15:person></w15:people>)"));
    EXPECT_THAT(entry("docProps/core.xml"), HasSubstr("<dc:creator>Ann Example</dc:creator><cp:lastModifiedBy>Ben</cp:lastModifiedBy>"));
    EXPECT_EQ(entry("word/media/image1.png"), "not really a picture");
}

TEST_F(Rename, KeepsInitialsUnlessGivenAndSetsEmptyOnes) {
    // With no initials given, A stays beside the new name. An empty string counts as given and
    // replaces A. The second call starts again from the input and writes over the first copy, so
    // both results come from the same document.
    rename_authors(input_, output_, {"Ann"}, "Ann Example", std::nullopt);
    EXPECT_THAT(entry("word/comments.xml"), HasSubstr(R"(w:author="Ann Example" w:initials="A")"));
    rename_authors(input_, output_, {"Ann"}, "Ann Example", "");
    EXPECT_THAT(entry("word/comments.xml"), HasSubstr(R"(w:author="Ann Example" w:initials="")"));
}

TEST_F(Rename, MergesSeveralWrongNamesIntoOne) {
    // The new name may also be one of the old ones. Ann's two insertions are counted although
    // their name stays the same, and Ben's deletion makes 3. With Ann's comment the tally is 4,
    // and Ben drops out of the map.
    const RenameResult result = rename_authors(input_, output_, {"Ann", "Ben"}, "Ann", std::nullopt);
    EXPECT_EQ(result.changes, 3);
    EXPECT_EQ(result.check, PASSED);
    EXPECT_EQ(document_authors(Package::open(output_)), (std::map<std::string, int>{{"Ann", 4}, {"Cleo", 1}, {"Unknown", 1}}));
}

TEST_F(Rename, RenamesCommentsOnlyAndLeavesUnknownAlone) {
    const RenameResult cleo = rename_authors(input_, output_, {"Cleo"}, "Cleo Sample", std::nullopt);
    EXPECT_EQ(cleo.changes, 0);
    EXPECT_EQ(cleo.comments, 1);
    EXPECT_EQ(cleo.check, PASSED);
    // Unknown is the label document_authors gives a change without an author, not a name in the
    // markup, so nothing matches. This run rewrites the copy from the input, which is why Cleo is
    // back under the old name below.
    const RenameResult unknown = rename_authors(input_, output_, {"Unknown"}, "Someone", std::nullopt);
    EXPECT_EQ(unknown.changes + unknown.comments, 0);
    EXPECT_EQ(document_authors(Package::open(output_)), document_authors(Package::open(input_)));
}

TEST_F(Rename, RefusesToOverwriteTheInputHoweverItIsSpelled) {
    std::filesystem::create_directory(folder_ / "sub");
    testing::make_link(input_, folder_ / "link.docx");
    // Three paths that lead to one file: the same spelling, a detour through a subfolder and a
    // link. Comparing the path strings would catch the first alone.
    const std::filesystem::path spellings[] = {input_, folder_ / "sub" / ".." / "doc.docx", folder_ / "link.docx"};
    for (const std::filesystem::path& spelling : spellings) {
        SCOPED_TRACE(spelling.string());
        EXPECT_THAT([&] { rename_authors(input_, spelling, {"Ann"}, "Ann Example", std::nullopt); },
                    ::testing::ThrowsMessage<Error>("The corrected copy can't overwrite the original. Choose a different name."));
    }
    EXPECT_EQ(document_authors(Package::open(input_)).at("Ann"), 3);
}

TEST_F(Rename, LeavesNoFileWhenAPartDoesNotParse) {
    // Replaces the fixture's package. The insertion is still open when the paragraph closes, so
    // the XML isn't well formed.
    TestPackage::word("<w:p><w:ins w:author='Ann'></w:p>").write(input_);
    EXPECT_THROW(rename_authors(input_, output_, {"Ann"}, "Ann Example", std::nullopt), XmlError);
    EXPECT_FALSE(std::filesystem::exists(output_));
}

// The input replaced by a second version once it has been read, as Word's saving does: the copy and
// its check both work on the version read first.
TEST_F(Rename, WorksWhollyOnTheInputAsFirstRead) {
    // Writes the second version under another name, then renames it over the input. rename_authors
    // takes this as its last argument and calls it during the run.
    const auto replace = [&] {
        TestPackage::word(R"(<w:p><w:ins w:id="2" w:author="Ann"><w:r><w:t>second</w:t></w:r></w:ins></w:p>)")
            .add("word/comments.xml", part("w:comments", R"(<w:comment w:id="0" w:author="Ann"><w:p/></w:comment>)"))
            .add("word/media/image1.png", "second picture")
            .write(folder_ / "saved by Word.docx");
        std::filesystem::rename(folder_ / "saved by Word.docx", input_);
    };
    const RenameResult result = rename_authors(input_, output_, {"Ann"}, "Ann Example", std::nullopt, replace);
    EXPECT_EQ(result.check, PASSED);
    // The first version holds two insertions by Ann and the second holds one, so the 2 shows which
    // version was counted.
    EXPECT_EQ(result.changes, 2);
    EXPECT_THAT(entry("word/document.xml"), HasSubstr("nobody's"));
    EXPECT_THAT(entry("word/document.xml"), ::testing::Not(HasSubstr("second")));
    EXPECT_EQ(entry("word/media/image1.png"), "not really a picture");
}

// The check compares every part the rename wrote, not only the story parts: a comment whose text
// changed behind the rename fails it, while the copy as written passes.
TEST_F(Rename, ChecksEveryPartItWrote) {
    ASSERT_EQ(rename_authors(input_, output_, {"Ann"}, "Ann Example", std::string("AE")).check, PASSED);
    const std::set<std::string> touched = {"word/document.xml", "word/comments.xml", "word/people.xml", "docProps/core.xml"};
    // Runs the check by itself with the same names, to show that the failure below comes from the
    // changed comment and not from these arguments.
    EXPECT_EQ(check_rename(Package::open(input_), Package::open(output_), touched, {"Ann"}, "Ann Example", true), PASSED);

    const ZipReader written = ZipReader::open(output_);
    TestPackage doctored;
    for (const std::string& name : written.names()) {
        std::string bytes = *written.read(name);
        if (name == "word/comments.xml") {
            // The first match is Ann's comment; Cleo's keeps its empty paragraph. The match is 6
            // characters long, the count that replace takes out below. Without the assertion, a
            // missing match would make replace throw.
            const std::size_t at = bytes.find("<w:p/>");
            ASSERT_NE(at, std::string::npos);
            bytes.replace(at, 6, "<w:p><w:r><w:t>Agreed.</w:t></w:r></w:p>");
        }
        doctored.add(name, bytes);
    }
    doctored.write(folder_ / "doctored.docx");
    EXPECT_THAT(check_rename(Package::open(input_), Package::open(folder_ / "doctored.docx"), touched, {"Ann"},
                             "Ann Example", true),
                ::testing::StartsWith("FAILED"));
}

// A name or initials that XML cannot carry are refused before anything is written.
TEST_F(Rename, RefusesNamesWithControlCharacters) {
    // A hex escape takes in as many hex digits as follow it. The space after \x01 ends it; without
    // that space the E of Example would be read as part of the number.
    const struct {
        std::string name;
        std::optional<std::string> initials;
        const char* message;
    } cases[] = {
        {"Ann\x01 Example", std::nullopt,
         "The new name contains a control character, which a Word document can't hold. Type the name again without it."},
        {"Ann Example", std::string("A\x1F"),
         "The new initials contain a control character, which a Word document can't hold. Type them again without it."},
    };
    for (const auto& [name, initials, message] : cases) {
        SCOPED_TRACE(message);
        EXPECT_THAT([&] { rename_authors(input_, output_, {"Ann"}, name, initials); },
                    ::testing::ThrowsMessage<Error>(message));
        // SetUp writes the input alone, so a file here could come from the refused call.
        EXPECT_FALSE(std::filesystem::exists(output_));
    }
}

}  // namespace
}  // namespace engine
