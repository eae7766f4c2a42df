// Loading story parts and saving result packages, including the failures a user can meet.
#include "engine/package/package.h"

#include <fstream>
#include <functional>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include "engine/package/errors.h"
#include "engine/package/test_docx.h"
#include "engine/package/text.h"
#include "engine/package/zip.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;
using testing::document_xml;
using testing::TempDir;
using testing::TestPackage;

// Builds small packages in a temporary folder, runs the loading, reading and saving functions on
// them, and compares the resulting trees, entry bytes and error messages with what is expected.
// TestPackage writes the input, load_parts turns it into a PartsMap, save_document writes a result
// from that map, and ZipReader or a second load_parts reads the result back. Damaged input is
// mostly made by writing a sound package and then changing bytes in place with patch_headers. Save
// tests also list the folder, so that a working file left behind shows up.
std::string part_xml(const char* root) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:") + root + " " +
           testing::WORD_NAMESPACES + "><w:p><w:r><w:t>" + root + "</w:t></w:r></w:p></w:" + root + ">";
}

// Binary mode keeps CR LF pairs and other bytes as they are on Windows, so positions in the string
// are positions in the file. A file that can't be opened gives an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Only names that start with "~zl_" are listed, so an empty result says nothing about other files
// in the folder. A save that left a working file under another prefix would pass the checks built
// on this.
std::vector<std::string> leftovers(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("~zl_")) names.push_back(entry.path().filename().string());
    return names;
}

// The refused names each break one part of the pattern: the case of the letters, digits alone
// after the stem, no folder below word/, nothing before word/ and nothing after .xml. A numbered
// name such as header12.xml falls in the same pool as an unnumbered one.
TEST(StoryPart, FollowsThePartPattern) {
    const struct {
        const char* name;
        const char* pool;  // nullptr: not a story part
    } cases[] = {
        {"word/document.xml", "body"},    {"word/header12.xml", "header"}, {"word/footnotes.xml", "footnotes"},
        {"word/document2.xml", "body"},   {"word/endnotes1.xml", "endnotes"},
        {"word/Header1.xml", nullptr},    {"word/headerA.xml", nullptr},   {"word/glossary/document.xml", nullptr},
        {"xword/document.xml", nullptr},  {"word/document.xml.rels", nullptr},
    };
    for (const auto& [name, pool] : cases) {
        SCOPED_TRACE(name);
        const std::optional<StoryPart> part = story_part(name);
        // This has to stop the test on a mismatch, because the check of the pool below
        // dereferences `part`.
        ASSERT_EQ(part.has_value(), pool != nullptr);
        if (pool != nullptr) {
            EXPECT_EQ(part->pool, pool);
        }
    }
}

// The archive order is shuffled on purpose: footer1 is stored first but comes seventh. header10
// after header2 shows that numbers are compared as numbers, since as text "10" would sort before
// "2". The glossary's document.xml is in the archive but not in the result, as it is no story
// part.
TEST(LoadParts, OrdersByPoolThenNumberThenArchiveOrder) {
    TempDir folder;
    TestPackage package;
    package.add("word/footer1.xml", part_xml("ftr"))
        .add("word/header10.xml", part_xml("hdr"))
        .add("word/header.xml", part_xml("hdr"))
        .add("word/endnotes.xml", part_xml("endnotes"))
        .add("word/header2.xml", part_xml("hdr"))
        .add("word/header0.xml", part_xml("hdr"))
        .add("word/footnotes.xml", part_xml("footnotes"))
        .add("word/document.xml", document_xml("<w:p/>"))
        .add("word/header1.xml", part_xml("hdr"))
        .add("word/glossary/document.xml", document_xml(""));
    package.write(folder / "a.docx");
    std::vector<std::string> names;
    for (const auto& [name, part] : load_parts(folder / "a.docx")) names.push_back(name);
    EXPECT_THAT(names, ElementsAre("word/document.xml", "word/header.xml", "word/header0.xml", "word/header1.xml",
                                   "word/header2.xml", "word/header10.xml", "word/footer1.xml", "word/footnotes.xml",
                                   "word/endnotes.xml"));
}

// The first map is changed in memory and stays alive during the second load. If the two loads
// shared a tree, the attribute set on the first would show in the second.
TEST(LoadParts, GivesFreshTreesEveryTime) {
    TempDir folder;
    TestPackage::word("<w:p/>").write(folder / "a.docx");
    PartsMap first = load_parts(folder / "a.docx");
    first.find("word/document.xml")->root().set_attribute(w("x"), "1");
    const PartsMap second = load_parts(folder / "a.docx");
    EXPECT_FALSE(second.find("word/document.xml")->root().has_attribute(w("x")));
}

// For the body pool the container is the w:body inside the part, for a header it is the part's
// root. document2.xml belongs to the body pool by its name but has no w:body, so it adds nothing
// and the count stays 1. A pool without parts gives an empty list.
TEST(Containers, GiveBodiesOrPartRoots) {
    TempDir folder;
    TestPackage::word("<w:p/>")
        .add("word/header1.xml", part_xml("hdr"))
        .add("word/document2.xml", part_xml("document"))  // a document part without w:body
        .write(folder / "a.docx");
    const PartsMap parts = load_parts(folder / "a.docx");
    ASSERT_EQ(containers(parts, "body").size(), 1u);
    EXPECT_TRUE(containers(parts, "body").front().is(w("body")));
    ASSERT_EQ(containers(parts, "header").size(), 1u);
    EXPECT_TRUE(containers(parts, "header").front().is(w("hdr")));
    EXPECT_TRUE(containers(parts, "footnotes").empty());
}

// An absent part is an ordinary result here, not an error: the package has styles but no
// numbering, and read_numbering returns an empty optional instead of throwing.
TEST(ReadPart, GivesNoValueForAnAbsentPart) {
    TempDir folder;
    TestPackage::word("<w:p/>").add("word/styles.xml", part_xml("styles")).write(folder / "a.docx");
    EXPECT_TRUE(read_styles(Package::open(folder / "a.docx"))->root().is(w("styles")));
    EXPECT_FALSE(read_numbering(Package::open(folder / "a.docx")).has_value());
}

TEST(ReadEntry, GivesAnEntrysBytesAsStoredAndTheNamesInArchiveOrder) {
    TempDir folder;
    // The length is given because the bytes hold a NUL: without it the string would end after the
    // first 8 bytes, and the test could not show that read_entry carries a NUL through.
    const std::string picture("\x89PNG\r\n\x1a\n\0\x01", 10);
    TestPackage::word("<w:p/>").add("word/media/image1.png", picture).write(folder / "a.docx");
    EXPECT_EQ(read_entry(Package::open(folder / "a.docx"), "word/media/image1.png"), picture);
    EXPECT_FALSE(read_entry(Package::open(folder / "a.docx"), "word/media/image2.png").has_value());
    const std::vector<std::string> names = entry_names(Package::open(folder / "a.docx"));
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "word/media/image1.png");
}

TEST(LoadParts, RefusesUnusableInputWithOneSentence) {
    TempDir folder;
    TestPackage::word("<w:p><w:r><w:t>lease</w:t></w:r></w:p>").write(folder / "good.docx");
    {
        // The streams in this block are temporaries, closed at the end of their statements, so
        // both files are complete on disk before load_parts opens them.
        std::ofstream(folder / "text.docx") << "not a zip at all";
        const std::string good = read_file(folder / "good.docx");
        // A ZIP archive's directory is at its end, so the first half of a good file has lost it
        // and is refused like text that was never an archive.
        std::ofstream(folder / "truncated.docx", std::ios::binary) << good.substr(0, good.size() / 2);
    }
    // The paragraph is never closed, so the archive opens and only the XML parse fails. The
    // expected text stops at "in " because the path of the temporary folder follows.
    TestPackage::word("<w:p>").write(folder / "malformed.docx");
    TestPackage()
        .add("word/document.xml", "<!DOCTYPE w [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><w>&e;</w>")
        .write(folder / "doctype.docx");
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"missing.docx", "doesn't exist."},
        {"text.docx", "text.docx is not a Word document: it isn't a ZIP archive."},
        {"truncated.docx", "truncated.docx is not a Word document: it isn't a ZIP archive."},
        {"malformed.docx", "word/document.xml in "},
        {"doctype.docx", "declares a document type, which Word documents never do."},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        // Catching the base class Error lets one table cover failures of different types. A load
        // that succeeds is recorded as a failure without ending the loop, while an exception that
        // is not an Error escapes and fails the test.
        try {
            load_parts(folder / file);
            ADD_FAILURE() << "loaded";
        } catch (const Error& error) {
            EXPECT_THAT(error.what(), HasSubstr(message));
        }
    }
}

// Zeros inflate about a thousandfold, so a bomb needs no gigabyte of memory to build: the source
// hands out zeros as libzip asks for them.
zip_int64_t zeros(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    // `state` points to the caller's count of bytes still to give. It goes down with each read and
    // opening does not set it back, so the source gives its bytes once.
    auto* left = static_cast<zip_uint64_t*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN: return 0;
        case ZIP_SOURCE_READ: {
            // Once the count is 0 this returns 0, which libzip takes as the end of the data. The
            // last read may be shorter than the buffer it was offered.
            const zip_uint64_t n = std::min(length, *left);
            std::memset(data, ' ', n);
            *left -= n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            // The stat is left with no field marked valid, so the source announces no size and
            // libzip learns it only by reading to the end.
            zip_stat_init(static_cast<zip_stat_t*>(data));
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
        case ZIP_SOURCE_FREE: return 0;
        case ZIP_SOURCE_SUPPORTS:
            // The list ends at -1, as the function takes a variable number of arguments. Seeking
            // is not in it, so libzip reads the source from front to back.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: return -1;
    }
}

TEST(LoadParts, RefusesAnEntryThatInflatesPastOneGibibyte) {
    TempDir folder;
    const std::filesystem::path bomb = folder / "bomb.docx";
    int code = 0;
    zip_t* archive = zip_open(display_path(bomb).c_str(), ZIP_CREATE, &code);
    ASSERT_NE(archive, nullptr);
    // One byte over the limit is the smallest size that must be refused. `left` has to stay in
    // scope until zip_close returns, because libzip calls the source while it closes the archive,
    // not when the entry is added.
    zip_uint64_t left = MAX_ENTRY_SIZE + 1;
    zip_source_t* source = zip_source_function(archive, zeros, &left);
    const zip_int64_t index = zip_file_add(archive, "word/document.xml", source, 0);
    ASSERT_GE(index, 0);
    // Level 1 is deflate's fastest, which is enough for a gibibyte of one repeated byte.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    ASSERT_EQ(zip_close(archive), 0);
    EXPECT_THAT([&] { load_parts(bomb); },
                ThrowsMessage<PackageError>(HasSubstr("unpacks to more than 1 GiB, which no Word document needs.")));
}

// Bytes that do not repeat, from a fixed seed.
std::string scrambled(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        // Unsigned arithmetic wraps at 32 bits, which keeps the sequence the same on each
        // platform. The top byte is taken because the low bits of such a generator repeat after
        // few steps. From seed 7 the first state is 1025555898, and its top byte is 61.
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Deflated in pieces on several threads, an entry reads back as its bytes through libzip, which checks
// the CRC: nothing, a few bytes, text whose repeats reach back across the pieces' edges, and bytes
// that do not compress.
TEST(DeflateEntry, ReadsBackAsItsBytes) {
    std::string repeating;
    // The block hardly compresses by itself, so nearly all the gain comes from its earlier copy.
    // That copy lies about 20,000 bytes back, inside the 32 KB that deflate can reach, so matches
    // run across a piece's edge wherever it falls. The size added after each block keeps the
    // copies from lining up at a fixed distance.
    const std::string block = scrambled(20000, 7);
    while (repeating.size() < 3500000) repeating += block + std::to_string(repeating.size());
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {{"empty", ""}, {"short", "<w:t>lease</w:t>"}, {"repeating", repeating}, {"scrambled", scrambled(2500000, 3)}};
    TempDir folder;
    for (const auto& [what, bytes] : cases)
        for (const unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(std::string(what) + " on " + std::to_string(threads));
            // Whole, or in pieces as a serialiser writes them: short ones, and one past the size of a piece.
            const std::size_t cut = std::min<std::size_t>(bytes.size(), 100);
            // The 16 bytes of the short case become 8, 8 and none, the large cases 50, 50 and the
            // rest, and the empty case three empty views. `cut` is at most the size, so substr
            // never throws. The views point into `bytes`, which outlives them.
            const std::string_view pieces[] = {std::string_view(bytes).substr(0, cut / 2),
                                               std::string_view(bytes).substr(cut / 2, cut - cut / 2),
                                               std::string_view(bytes).substr(cut)};
            // One thread is given the bytes as a whole and three threads the list of pieces, so
            // both overloads are run.
            const DeflatedEntry entry = threads == 1 ? deflate_entry(bytes, 6, threads) : deflate_entry(pieces, 6, threads);
            EXPECT_EQ(entry.size, bytes.size());
            const std::filesystem::path path = folder / (std::string(what) + std::to_string(threads) + ".zip");
            int code = 0;
            zip_t* archive = zip_open(display_path(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
            ASSERT_NE(archive, nullptr);
            zip_source_t* source = deflated_source(archive, entry);
            ASSERT_NE(source, nullptr);
            ASSERT_GE(zip_file_add(archive, "part.xml", source, 0), 0);
            ASSERT_EQ(zip_close(archive), 0);
            const ZipReader reader = ZipReader::open(path);
            EXPECT_NO_THROW(reader.verify(0));
            // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of bytes.
            EXPECT_TRUE(reader.read(0) == bytes);
            EXPECT_TRUE(reader.read_raw(0) == entry.data);  // written as handed over, not deflated again
        }
}

// The file's bytes with `patch` applied to each ZIP header (local and central) of the entry named
// `name`: it gets the header's start and the offset of its name field.
void patch_headers(const std::filesystem::path& path, const std::string& name,
                   const std::function<void(std::string&, std::size_t, std::size_t)>& patch) {
    std::string bytes = read_file(path);
    // The name begins 30 bytes into a local header and 46 bytes into a central one. A signature
    // found by chance in an entry's data is passed over unless the name follows at that distance.
    // Only the length of `name` is compared, so it must not be the beginning of another entry's
    // name. `patch` must keep the length of the bytes, or the archive's stored offsets no longer
    // fit.
    for (const auto& [signature, name_at] : {std::pair<std::string, std::size_t>{"PK\x03\x04", 30}, {"PK\x01\x02", 46}})
        for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4))
            if (bytes.compare(at + name_at, name.size(), name) == 0) patch(bytes, at, at + name_at);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A damaged main package stops the save, before anything is written, with a sentence that says what
// is wrong with it: an entry taken over as stored whose data fails its CRC, an XML part taken over
// that does not parse, two entries of one name, entries that claim to unpack to more than 2 GiB.
TEST(SaveDamaged, StopsBeforeWritingAnything) {
    TempDir folder;
    const std::filesystem::path input = folder / "main.docx";
    const std::string shown = input.string();
    const struct {
        const char* what;
        std::function<void()> damage;
        std::string message;
    } cases[] = {
        {"a picture whose data fails its CRC",
         [&] {
             patch_headers(input, "word/media/image1.png", [](std::string& bytes, std::size_t at, std::size_t name) {
                 if (bytes.compare(at, 4, "PK\x03\x04") != 0) return;
                 // The local header's extra field has its length at offset 28, low byte first, and
                 // its data follows the 21 characters of the name. Adding both leads to the
                 // entry's data, and 1000 more lands well inside its 5000 bytes. The flipped bit
                 // turns an x into a y while the CRC in the headers stays the same.
                 const std::size_t extra = static_cast<unsigned char>(bytes[at + 28]) | static_cast<unsigned char>(bytes[at + 29]) << 8;
                 bytes[name + 21 + extra + 1000] ^= 1;  // inside the stored data
             });
         },
         shown + " is damaged: its entry word/media/image1.png can't be read (CRC error)."},
        {"a theme that is not XML",
         [&] {
             // This replaces the whole package instead of patching it. The theme is no story part,
             // so load_parts succeeds and it is the save that must notice the unclosed element.
             TestPackage::word("<w:p/>").add("word/theme/theme1.xml", "<a:theme>").write(input);
         },
         "word/theme/theme1.xml in " + shown + " is not well-formed XML: "},
        {"two entries of one name",
         [&] {
             TestPackage::word("<w:p/>").add("word/media/image1.png", "one").add("word/media/image2.png", "two").write(input);
             // Offset 16 is the digit after "word/media/image". It is changed in the local and the
             // central header, so the two agree and the duplicate name is the only thing wrong.
             patch_headers(input, "word/media/image2.png",
                           [](std::string& bytes, std::size_t, std::size_t name) { bytes[name + 16] = '1'; });
         },
         shown + " is damaged: it holds two entries named word/media/image1.png."},
        {"entries that claim more than 2 GiB",
         [&] {
             TestPackage::word("<w:p/>").add("word/media/a.png", "a").add("word/media/b.png", "b").add("word/media/c.png", "c").write(input);
             for (const char* name : {"word/media/a.png", "word/media/b.png", "word/media/c.png"})
                 patch_headers(input, name, [](std::string& bytes, std::size_t at, std::size_t) {
                     // Offset 24 of a central header is the unpacked size, low byte first, so
                     // these bytes claim 0x30000000, or 768 MiB. Three such entries make 2.25 GiB
                     // and pass the limit, where two would make 1.5 GiB. Each one alone stays
                     // under 1 GiB, so it is the total that is refused.
                     if (bytes.compare(at, 4, "PK\x01\x02") == 0) bytes.replace(at + 24, 4, std::string("\0\0\0\x30", 4));
                 });
         },
         shown + " can't be read: its entries unpack to more than 2 GiB, which no Word document needs."},
    };
    for (const auto& [what, damage, message] : cases) {
        SCOPED_TRACE(what);
        // Stored, not deflated, so that a flipped bit lands in the data itself.
        TestPackage::word("<w:p/>").add("word/media/image1.png", std::string(5000, 'x')).write(input, false);
        // The damage must follow the write above, since the first case patches the package that
        // write has just made. The other cases put their own package over it.
        damage();
        EXPECT_THAT(
            [&] {
                // Opening, loading and saving are all inside the lambda, so the error may come
                // from whichever step first meets the damage. Only the start of the message is
                // compared, as the parser's own words may follow.
                const Package main = Package::open(input);
                save_document(main, folder / "out.docx", load_parts(main), {});
            },
            ::testing::Throws<Error>(::testing::Property(&Error::what, StartsWith(message))));
        EXPECT_FALSE(std::filesystem::exists(folder / "out.docx"));
        EXPECT_TRUE(leftovers(folder.path()).empty());
    }
}

// A story part is parsed as it is inflated; a damaged one is still told as damaged, never as XML that
// is not well-formed, whether the damage keeps the XML whole (the CRC fails once all of it is read)
// or breaks it (the parse stops early, and the rest is read through to find out why).
TEST(LoadParts, TellsADamagedStoryPartAsDamaged) {
    TempDir folder;
    const std::filesystem::path input = folder / "main.docx";
    // Offset 0 breaks the markup at once, so the parser fails before the CRC is known. Offset 3000
    // turns an x in the text into a y, which is still good XML, so only the CRC can tell. Both
    // must give the same message.
    for (const std::size_t offset : {std::size_t{0}, std::size_t{3000}}) {
        SCOPED_TRACE(offset);
        TestPackage::word("<w:p><w:r><w:t>" + std::string(5000, 'x') + "</w:t></w:r></w:p>").write(input, false);
        patch_headers(input, "word/document.xml", [offset](std::string& bytes, std::size_t at, std::size_t name) {
            if (bytes.compare(at, 4, "PK\x03\x04") != 0) return;
            const std::size_t extra = static_cast<unsigned char>(bytes[at + 28]) | static_cast<unsigned char>(bytes[at + 29]) << 8;
            // 17 is the length of "word/document.xml". The package is stored uncompressed, so the
            // offset counts bytes of the XML itself.
            bytes[name + 17 + extra + offset] ^= 1;  // the first byte of the data, or one of the x's
        });
        EXPECT_THAT([&] { load_parts(Package::open(input)); },
                    ::testing::ThrowsMessage<PackageError>(input.string() +
                                                           " is damaged: its entry word/document.xml can't be read (CRC error)."));
    }
}

// Gives each test its own package of five entries and the trees loaded from it. A test may change
// `parts_` or overwrite `main_` freely, because GoogleTest builds a new fixture for each one.
class SaveDocument : public ::testing::Test {
protected:
    void SetUp() override {
        TestPackage::word("<w:p><w:r><w:t>lease</w:t></w:r></w:p>")
            .add("word/styles.xml", part_xml("styles"))
            .add("word/media/image1.png", std::string(2000, 'x'))
            .write(main_);
        parts_ = load_parts(main_);
    }
    // Must be declared before `main_`, whose initialiser uses it.
    TempDir folder_;
    std::filesystem::path main_ = folder_ / "main.docx";
    PartsMap parts_;
};

TEST_F(SaveDocument, WritesEntriesInTheMainOrderWithNewOnesAfter) {
    // The element refers into the tree held by `parts_`, so appending to this local variable
    // changes what is saved. The text "lease renewed" read back below depends on that.
    Element paragraph = parts_.find("word/document.xml")->root().descendants(w("p")).front();
    paragraph.append(paragraph.make(w("r"))).append(paragraph.make(w("t"))).set_content(" renewed");
    ExtraMap extra;
    // The three extras meet three different fates: a new name is added at the end, a name the main
    // package has is replaced in its place, and a story part's name is ignored.
    extra.set("word/comments.xml", "<comments/>");
    extra.set("word/styles.xml", "<styles/>");
    extra.set("word/document.xml", "<dropped/>");  // story parts always come from the trees
    save_document(Package::open(main_), folder_ / "out.docx", parts_, extra);

    const ZipReader out = ZipReader::open(folder_ / "out.docx");
    EXPECT_THAT(out.names(), ElementsAre("[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/styles.xml",
                                         "word/media/image1.png", "word/comments.xml"));
    EXPECT_EQ(*out.read("word/styles.xml"), "<styles/>");
    EXPECT_EQ(*out.read("word/comments.xml"), "<comments/>");
    EXPECT_EQ(visible_text(load_parts(folder_ / "out.docx").find("word/document.xml")->root()), U"lease renewed");
    const ZipReader in = ZipReader::open(main_);
    // Index 4 is the picture in both archives, as the main order is kept. Equal raw bytes show
    // that it was copied in its compressed form.
    EXPECT_EQ(out.read_raw(4), in.read_raw(4));  // passed through as stored
    EXPECT_TRUE(leftovers(folder_.path()).empty());
}

// A story part of many pieces is deflated whole into one entry, and a part the main package stores
// uncompressed is stored again.
TEST_F(SaveDocument, WritesLargePartsWithTheMainPackagesMethods) {
    std::string body;
    for (int i = 0; body.size() < 3000000; ++i) body += "<w:p><w:r><w:t>Clause " + std::to_string(i) + " of the lease</w:t></w:r></w:p>";
    for (const bool deflated : {true, false}) {
        SCOPED_TRACE(deflated);
        // Overwrites the package from SetUp, so the trees are loaded again below: `parts_` still
        // holds the short document.
        TestPackage::word(body).write(main_, deflated);
        const PartsMap parts = load_parts(main_);
        save_document(Package::open(main_), folder_ / "out.docx", parts, {});
        const ZipReader out = ZipReader::open(folder_ / "out.docx");
        const std::size_t index = *out.find("word/document.xml");
        zip_stat_t stat;
        // The method is read from the archive's own record, because reading the entry gives the
        // same bytes whether it was deflated or stored. `out` is closed at the end of each round,
        // before the next save replaces the file, which Windows would refuse while it is open.
        ASSERT_EQ(zip_stat_index(out.raw(), index, 0, &stat), 0);
        EXPECT_EQ(stat.comp_method, deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE);
        EXPECT_NO_THROW(out.verify(index));
        EXPECT_TRUE(out.read(index) == parts.find("word/document.xml")->serialise());
    }
}

TEST_F(SaveDocument, ReplacesAnExistingFileOnlyWhenComplete) {
    std::ofstream(folder_ / "out.docx") << "old";
    save_document(Package::open(main_), folder_ / "out.docx", parts_, {});
    // Five entries are those of the main package, so the three bytes of the old file are gone and
    // nothing was added.
    EXPECT_EQ(ZipReader::open(folder_ / "out.docx").names().size(), 5u);
    EXPECT_TRUE(leftovers(folder_.path()).empty());
}

TEST_F(SaveDocument, ExplainsAMissingFolderAndLeavesNothing) {
    const std::filesystem::path missing = folder_ / "no such folder";
#ifdef _WIN32
    const std::string reason = std::system_category().message(3);  // ERROR_PATH_NOT_FOUND, in the system's words
#else
    const std::string reason = "No such file or directory";
#endif
    // The reason inside the sentence is the system's own text, which is why it is chosen per
    // platform above. The save must not create the folder, as the last check shows.
    EXPECT_THAT([&] { save_document(Package::open(main_), missing / "out.docx", parts_, {}); },
                ThrowsMessage<SaveError>("The result couldn't be saved in " + missing.string() + ": " + reason +
                                         ". Check the folder exists and that you can save files there."));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(SaveDocument, ExplainsARefusedRenameAndKeepsTheFileThere) {
    // A folder in the way refuses the rename as a file held open by Word does on Windows.
    const std::filesystem::path blocked = folder_ / "out.docx";
    // The folder inside is there to be looked for afterwards: it shows that the refused save
    // neither removed nor emptied what stood in its way.
    std::filesystem::create_directories(blocked / "inside");
    EXPECT_THAT([&] { save_document(Package::open(main_), blocked, parts_, {}); },
                ThrowsMessage<SaveError>(
                    "The result couldn't be saved as out.docx, because a file with that name is open in another "
                    "program (usually Word). Close it there and run the transfer again, or choose a different "
                    "name. The existing file hasn't been changed."));
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
    EXPECT_TRUE(leftovers(folder_.path()).empty());
}

TEST_F(SaveDocument, NeverTouchesTheMainDocument) {
    // Compares the whole file, so even a rewrite that kept the same entries but changed a header
    // would be noticed.
    const std::string before = read_file(main_);
    save_document(Package::open(main_), folder_ / "out.docx", parts_, {});
    EXPECT_EQ(read_file(main_), before);
}

}  // namespace
}  // namespace engine
