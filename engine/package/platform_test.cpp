// The operating-system layer: names outside ASCII, replacing a file in one step, and on Windows a
// result that another program holds open.
#include "engine/package/platform.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/package/errors.h"
#include "engine/package/package.h"
#include "engine/package/test_docx.h"
#include "engine/package/zip.h"

#ifdef _WIN32
#include <process.h>
#endif

namespace engine {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ThrowsMessage;
using testing::TempDir;
using testing::TestPackage;

// Checks on real files that UTF-8 names survive the way into a path and back, and that
// replace_file swaps a file whole or leaves it alone. The Windows tests add a second process, run
// by HeldOpen, which keeps the target open while a replace or a save is tried. They check the
// error and the untouched file first, then release the file and repeat the same call, which must
// now succeed. The small helpers read, write and list files, so that both contents and leftover
// names can be compared.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The stream is a temporary and closes at the end of the statement, so the file is complete and no
// longer open when a test goes on to rename it.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sorted because a directory is listed in no particular order. The comparison is by UTF-8 bytes,
// so capitals come before small letters and names that start outside ASCII come last.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(display_path(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// Names a lawyer's folder may hold: accents, a dash, the euro sign, CJK, and a character outside
// the Basic Multilingual Plane (a UTF-16 surrogate pair on Windows).
constexpr const char* NAMES[] = {"Vertrag Müller – Entwurf.docx", "Prix 100 €.docx", "合同 v2.docx",
                                 "Zoë \xF0\x9F\x93\x84.docx"};

TEST(Utf8Path, NamesFilesOutsideAsciiAndGivesTheSameTextBack) {
    TempDir folder;
    for (const char* name : NAMES) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = folder.path() / utf8_path(name);
        EXPECT_EQ(display_path(path.filename()), name);
        TestPackage::word("<w:p/>").write(path);
        EXPECT_THAT(ZipReader::open(path).names(), Contains("word/document.xml"));
    }
    // By first byte the order is P, V, Z and then the Chinese name, whose first byte is above
    // 0x7F.
    EXPECT_THAT(names_in(folder.path()), ElementsAre(NAMES[1], NAMES[0], NAMES[3], NAMES[2]));
}

TEST(ReplaceFile, PutsTheNewFileInPlaceOfTheOld) {
    TempDir folder;
    write_file(folder / "new.docx", "new");
    write_file(folder / "old.docx", "old");
    // An error code converts to true when it holds an error, so false means that the file was
    // replaced.
    EXPECT_FALSE(replace_file(folder / "new.docx", folder / "old.docx"));
    EXPECT_EQ(read_file(folder / "old.docx"), "new");
    EXPECT_THAT(names_in(folder.path()), ElementsAre("old.docx"));
}

#ifdef _WIN32

// Another process holding a file open as Word does (hold_open_main.cpp), until destroyed.
class HeldOpen {
public:
    // Starts the helper and waits until the marker file appears, at most 3000 times 10 ms, about
    // 30 seconds. It does not throw when the start fails or the time runs out, so a test must
    // check holding() before relying on the file being open.
    explicit HeldOpen(const std::filesystem::path& path) : marker_(path.wstring() + L".held") {
        const std::wstring helper = std::filesystem::absolute(CORVALEN_HOLD_OPEN).make_preferred().wstring();
        // _wspawnv joins the arguments with spaces, so each is quoted.
        const std::wstring quoted_helper = L"\"" + helper + L"\"", quoted_path = L"\"" + path.wstring() + L"\"";
        // The list must end with a null pointer, and its first entry is by convention the
        // program's own name. The path given to _wspawnv as the program to start is not quoted.
        const wchar_t* arguments[] = {quoted_helper.c_str(), quoted_path.c_str(), nullptr};
        process_ = _wspawnv(_P_NOWAIT, helper.c_str(), arguments);
        for (int i = 0; i < 3000 && process_ != -1 && !std::filesystem::exists(marker_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Two copies would both wait for the same process, so copying is ruled out.
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    ~HeldOpen() { release(); }

    bool holding() const { return std::filesystem::exists(marker_); }

    // Removing the marker is the signal for the helper to finish. Waiting for it to exit ensures
    // that the file is closed on return, so a replace can follow at once. Setting the handle to -1
    // makes a second call do nothing, as when the destructor runs after an explicit release.
    void release() {
        if (process_ == -1) return;
        std::error_code ignored;
        std::filesystem::remove(marker_, ignored);
        int status = 0;
        _cwait(&status, process_, 0);
        process_ = -1;
    }

private:
    std::filesystem::path marker_;
    // -1 means that there is no process to wait for: not started, failed to start, or already
    // released.
    intptr_t process_ = -1;
};

TEST(ReplaceFile, CannotReplaceAFileAnotherProgramHoldsOpen) {
    TempDir folder;
    write_file(folder / "new.docx", "new");
    write_file(folder / "old.docx", "old");
    HeldOpen word(folder / "old.docx");
    ASSERT_TRUE(word.holding());
    // The refused move must leave new.docx where it was, because the same call is repeated after
    // the release.
    EXPECT_TRUE(replace_file(folder / "new.docx", folder / "old.docx"));
    EXPECT_EQ(read_file(folder / "old.docx"), "old");
    word.release();
    EXPECT_FALSE(replace_file(folder / "new.docx", folder / "old.docx"));
    EXPECT_EQ(read_file(folder / "old.docx"), "new");
}

TEST(SaveOverAnOpenFile, ExplainsAResultOpenInAnotherProgramAndLeavesItAsItWas) {
    TempDir folder;
    const std::filesystem::path main = folder / "main.docx", result = folder.path() / utf8_path("Vertrag v2.docx");
    TestPackage::word("<w:p/>").write(main);
    write_file(result, "the result from last time, open in Word");
    const Package package = Package::open(main);
    const PartsMap parts = load_parts(package);
    {
        // The block ends the hold through the destructor, which also removes the marker, so the
        // listing after it shows just the two documents.
        HeldOpen word(result);
        ASSERT_TRUE(word.holding());
        EXPECT_THAT([&] { save_document(package, result, parts, {}); },
                    ThrowsMessage<SaveError>(
                        "The result couldn't be saved as Vertrag v2.docx, because a file with that name is open in "
                        "another program (usually Word). Close it there and run the transfer again, or choose a "
                        "different name. The existing file hasn't been changed."));
        EXPECT_EQ(read_file(result), "the result from last time, open in Word");
    }
    EXPECT_THAT(names_in(folder.path()), ElementsAre("Vertrag v2.docx", "main.docx"));
    // The same package and trees are used again, which shows that a refused save does not spoil
    // them for another try.
    save_document(package, result, parts, {});
    EXPECT_THAT(ZipReader::open(result).names(), Contains("word/document.xml"));
}

#endif

}  // namespace
}  // namespace engine
