// The shell: the settings file, failure wording, the error log, tasks and events, opening files.
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <QTest>

#include "app/app.h"
#include "app/app_test_support.h"
#include "app/events.h"
#include "app/failures.h"
#include "app/settings.h"
#include "engine/package/errors.h"
#include "engine/package/test_docx.h"
#include "engine/transfer/driver.h"

namespace app::test {
namespace {

// Checks the parts around the pages: settings on disk, the wording of failures, the error log,
// background tasks and the bare window. Tests that touch files first make a Scratch, whose path
// serves as APPDATA, so load_settings() and save_settings() work inside it. Expected files are
// compared byte for byte through read_bytes(), which skips the settings code and so can't share
// its mistakes. Tests with tasks start them, wait until they are done and only then look at what
// arrived.
std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes can be read back by
    // the next one.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The size of the stack the calling thread was given.
std::size_t stack_size() {
#ifdef _WIN32
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return static_cast<std::size_t>(high - low);
#else
    pthread_attr_t attributes;
    std::size_t size = 0;
    // A failed query gives 0, so the stack test fails on it instead of passing by accident.
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
#endif
}

// Taken by value with its type deduced, so the exception keeps its concrete class; passing it
// through a base class would slice it and friendly_error() would see the wrong kind.
template <typename Failure>
std::exception_ptr failure(Failure value) {
    return std::make_exception_ptr(std::move(value));
}

}  // namespace

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void settingsFileIsWrittenInItsExactLayout() {
        const struct {
            const char* name;
            Settings data;
            const char* bytes;
        } cases[] = {
            {"empty", Settings::object(), "{}"},
            {"order kept and non-ASCII escaped",
             Settings{{"runs", 2}, {"ignore", "[NTD, [Note \xC3\xA9t\xC3\xA9"}, {"rider_styles", true}},
             "{\n  \"runs\": 2,\n  \"ignore\": \"[NTD, [Note \\u00e9t\\u00e9\",\n  \"rider_styles\": true\n}"},
            {"unknown nested value kept",
             Settings{{"zoom", Settings{{"level", 1.5}, {"list", {1, 2}}}}, {"save_folder", "/tmp/x"}},
             "{\n  \"zoom\": {\n    \"level\": 1.5,\n    \"list\": [\n      1,\n      2\n    ]\n  },\n"
             "  \"save_folder\": \"/tmp/x\"\n}"},
        };
        for (const auto& item : cases) {
            QCOMPARE(QString::fromStdString(settings_text(item.data)), QString::fromUtf8(item.bytes));
        }
    }

    // "ignore" is overwritten where it stands and stays second; "runs" is new and goes to the end.
    // "zeta" is known to nobody, yet its nested null survives, only laid out afresh.
    void settingsKeepTheFilesOrderAndUnknownKeysThroughASave() {
        Scratch scratch;
        write_bytes(scratch.data() / "corvalen_settings.json", "{\"zeta\": [1, {\"a\": null}], \"ignore\": \"x\"}");
        Settings data = load_settings();
        data["runs"] = 1;
        data["ignore"] = "y";
        save_settings(data);
        QCOMPARE(QString::fromStdString(read_bytes(scratch.data() / "corvalen_settings.json")),
                 QString("{\n  \"zeta\": [\n    1,\n    {\n      \"a\": null\n    }\n  ],\n  \"ignore\": \"y\",\n"
                         "  \"runs\": 1\n}"));
    }

    void olderSettingsFilesAreTakenOverInOrder() {
        Scratch scratch;
        // This is the second candidate of load_settings(), and the file of the same name in the
        // data folder is the third, so "old" must win over "later candidate" once the current file
        // is passed over.
        const std::filesystem::path old_file = scratch.path() / "Plenwick" / "plenwick_settings.json";
        write_bytes(old_file, "{\"ignore\": \"old\"}");
        write_bytes(scratch.data() / "plenwick_settings.json", "{\"ignore\": \"later candidate\"}");
        // A current file that does not parse, or is not one object, is passed over silently.
        write_bytes(scratch.data() / "corvalen_settings.json", "{\"ignore\": ");
        QCOMPARE(QString::fromStdString(load_settings()["ignore"].get<std::string>()), QString("old"));
        // Valid JSON this time, but an array, so it is turned down by the object check and not by
        // the parser.
        write_bytes(scratch.data() / "corvalen_settings.json", "[1, 2]");
        Settings data = load_settings();
        QCOMPARE(QString::fromStdString(data["ignore"].get<std::string>()), QString("old"));

        save_settings(data);
        QCOMPARE(QString::fromStdString(read_bytes(scratch.data() / "corvalen_settings.json")),
                 QString("{\n  \"ignore\": \"old\"\n}"));
        // Taking over copies the values: the older file must be left as it was, even after the
        // save.
        QCOMPARE(QString::fromStdString(read_bytes(old_file)), QString("{\"ignore\": \"old\"}"));
    }

    void noSettingsFileGivesAnEmptyMap() {
        Scratch scratch;
        // load_settings() also looks beside the executable, outside the scratch folder, so an
        // older settings file lying there would make this fail.
        QVERIFY(load_settings().empty());
    }

    void friendlyErrorWordsEachKindOfFailure() {
        using engine::PackageError;
        // Several kinds share one message, so the table fixes the grouping as well as the words. A
        // system_error is told apart by its code: permission denied speaks of the output, no such
        // file of something not found. Engine errors show their own text, unless it is empty; any
        // other exception gets its text behind "Something went wrong: ".
        const struct {
            const char* name;
            std::exception_ptr failure;
            const char* message;
        } cases[] = {
            {"not a zip", failure(PackageError(PackageError::Kind::not_zip, "x")), NOT_A_DOCX_MESSAGE},
            {"damaged", failure(PackageError(PackageError::Kind::damaged, "x")), NOT_A_DOCX_MESSAGE},
            {"malformed part", failure(engine::XmlError("word/document.xml is not well-formed XML")), NOT_A_DOCX_MESSAGE},
            {"no document part or a folder", failure(NotADocx("x")), NOT_A_DOCX_MESSAGE},
            {"input unreadable", failure(InputDenied("x")), INPUT_DENIED_MESSAGE},
            {"output refused",
             failure(std::system_error(std::make_error_code(std::errc::permission_denied), "report")),
             OUTPUT_DENIED_MESSAGE},
            {"missing input", failure(PackageError(PackageError::Kind::missing, "x")), NOT_FOUND_MESSAGE},
            {"missing folder",
             failure(std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), "x")),
             NOT_FOUND_MESSAGE},
            {"save error", failure(engine::SaveError("The result couldn't be saved in /x.")),
             "The result couldn't be saved in /x."},
            {"engine stop", failure(engine::Error("The main document doesn't look like a Word document.")),
             "The main document doesn't look like a Word document."},
            {"engine stop without words", failure(engine::Error("")), STOPPED_MESSAGE},
            {"anything else", failure(std::runtime_error("disk full")), "Something went wrong: disk full"},
        };
        for (const auto& item : cases) {
            QCOMPARE(QString::fromStdString(friendly_error(item.failure)), QString::fromUtf8(item.message));
        }
    }

    void checkInputRefusesFoldersAndUnreadableFiles() {
        Scratch scratch;
        QVERIFY_THROWS_EXCEPTION(NotADocx, check_input(scratch.path()));
        // No throw is expected here; an exception that escaped would fail the test.
        check_input(scratch.path() / "missing.docx");  // left for the engine to report
        const std::filesystem::path locked = scratch.path() / "locked.docx";
        write_bytes(locked, "PK");
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        // Tries the file itself instead of asking who the user is: an administrator, or a system
        // where these permissions don't block reading, can still open it, and then the last check
        // would mean nothing.
        if (std::ifstream(locked)) QSKIP("running with rights that read any file");
        QVERIFY_THROWS_EXCEPTION(InputDenied, check_input(locked));
    }

    void errorLogEntriesStartWithTheTimeAndEndWithAnEmptyLine() {
        Scratch scratch;
        // The text ends with its own line break, so the empty line after "detail" has to come from
        // append_error_log().
        append_error_log(scratch.path(), "first\ndetail\n");
        append_error_log(scratch.path(), "second\n");
        const std::string log = read_bytes(scratch.path() / "corvalen_errors.log");
        // Anchored at the start with both entries in one pattern, so a second call that replaced
        // the first entry would not match.
        const QRegularExpression entry("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d first\\ndetail\\n\\n"
                                       "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d second\\n\\n$");
        QVERIFY2(entry.match(QString::fromStdString(log)).hasMatch(), log.c_str());
    }

    void tasksPostOneEventEachAndFailuresArriveAsErrors() {
        Scratch scratch;
        App window(answering(std::make_shared<Answers>()));
        QStringList seen;
        // Results are looked up by the event's kind, failures by the name of the task that threw;
        // both handlers write to one list so that the order shows too.
        window.on_event("main-info", [&](const Event& event) { seen << QString::fromStdString(std::any_cast<std::string>(event.payload)); });
        window.on_error("_read_main", [&](const Event& event) {
            seen << "error " + QString::fromStdString(event.task) + ": " + QString::fromStdString(friendly_error(event.failure));
        });
        window.background("_read_main", [] { return Event{"main-info", std::string("read"), {}, {}}; });
        // Waiting between the two tasks fixes the order of `seen`; started together, they could
        // finish either way round.
        QVERIFY(wait_for_tasks(window));
        // The return type is spelled out because a lambda that only throws would be deduced to
        // return void.
        window.background("_read_main", []() -> Event { throw std::runtime_error("disk full"); });
        QVERIFY(wait_for_tasks(window));
        QCOMPARE(seen, QStringList({"read", "error _read_main: Something went wrong: disk full"}));
    }

    // A part may nest its elements up to 1,000 levels, and some of the engine's walks then take over
    // half a megabyte of stack: each task runs on a stack of its own size, whatever the system gives
    // a new thread, and carries a change through documents nested just under the limit.
    void tasksHaveTheirOwnStackForDocumentsNestedNearTheLimit() {
        Scratch scratch;
        // The document, its body, 994 levels of content controls, then a paragraph, a run and its text.
        std::string open, close;
        // Each pass adds two levels, so 497 passes give 994. With the document and body above and
        // the paragraph, run and text below, the main document is 999 deep; the rider's insertion
        // wraps its run once more and reaches 1,000.
        for (int level = 0; level < 497; ++level) {
            open += "<w:sdt><w:sdtContent>";
            close += "</w:sdtContent></w:sdt>";
        }
        const std::filesystem::path main = scratch.path() / "main.docx", rider = scratch.path() / "rider.docx";
        engine::testing::TestPackage::word(open + "<w:p><w:r><w:t>The rent is due each month.</w:t></w:r></w:p>" + close)
            .write(main);
        engine::testing::TestPackage::word(
            open + "<w:p><w:r><w:t>The rent is due </w:t></w:r>"
                   R"(<w:ins w:id="1" w:author="Ann" w:date="2024-01-01T00:00:00Z"><w:r><w:t>on the first day of </w:t></w:r></w:ins>)"
                   "<w:r><w:t>each month.</w:t></w:r></w:p>" + close)
            .write(rider);

        // The runner is used without a window, so nothing polls its queue and the test takes the
        // event out itself.
        TaskRunner runner;
        std::size_t stack = 0;
        runner.run("_deep", [&] {
            // Measured inside the task, since the size wanted is that of the task's thread and not
            // the test's.
            stack = stack_size();
            engine::TransferOutcome outcome =
                engine::transfer_documents(rider, main, scratch.path() / "out.docx", {"Ann"});
            return Event{"done", outcome.check, {}, {}};
        });
        // The task holds references to locals of this test, so `stack` and the event may be read
        // only after it has ended.
        QVERIFY(wait_until([&] { return runner.running() == 0; }));
        const std::optional<Event> event = runner.events().take();
        QVERIFY(event.has_value());
        // The kind comes first: a task that threw carries no string, and any_cast on its payload
        // would throw and hide the real failure.
        QVERIFY2(event->kind == "done", event->failure ? friendly_error(event->failure).c_str() : "");
        QVERIFY2(std::any_cast<std::string>(event->payload).starts_with("PASSED"),
                 std::any_cast<std::string>(event->payload).c_str());
        QVERIFY(stack >= TaskRunner::STACK_BYTES);
    }

    void theWindowStartsWithItsTitleSizesAndFirstStatus() {
        Scratch scratch;
        App window(answering(std::make_shared<Answers>()));
        // The title carries the version number, so this line has to change with it.
        QCOMPARE(window.windowTitle(), QString("Corvalen 0.9.22"));
        QCOMPARE(window.minimumSize(), QSize(980, 700));
        QCOMPARE(window.size(), QSize(1180, 780));
        QCOMPARE(window.tabs()->count(), 2);
        QCOMPARE(window.tabs()->tabText(0), QString("Transfer changes"));
        QCOMPARE(window.tabs()->tabText(1), QString("Rename author"));
        QCOMPARE(window.status(), QString("Choose the main document."));
    }

    void openingAMissingFileSaysSoWithoutOpeningAnything() {
        Scratch scratch;
        App window(answering(std::make_shared<Answers>()));
        int opened = 0;
        // The counter takes the place of the real opener, so no other program starts during the
        // test.
        window.opener = [&](const std::filesystem::path&) { ++opened; };
        window.open(scratch.path() / "Lease v2.docx");
        QCOMPARE(window.status(), QString("Can't find Lease v2.docx. It may have been moved, renamed or deleted."));
        // An empty path has no file name to show, hence the wording "that file".
        window.open({});
        QCOMPARE(window.status(), QString("Can't find that file. It may have been moved, renamed or deleted."));
        // The scratch folder exists, so this is the one call of the three that reaches the opener;
        // a count of 1 also proves that the two before it did not.
        window.open(scratch.path());
        QCOMPARE(opened, 1);
    }

    void closingSavesTheNotesField() {
        Scratch scratch;
        {
            App window(answering(std::make_shared<Answers>()));
            // Nothing was typed and no settings file existed, so what is saved is the field's
            // default text. The inner block destroys the window before the file is read.
            window.close();
        }
        QCOMPARE(QString::fromStdString(load_settings()["ignore"].get<std::string>()),
                 QString("[NTD, [Note to draft, [Drafting note"));
    }
};

namespace {
const Register<ShellTest> registered("ShellTest");
}

}  // namespace app::test

#include "shell_test.moc"
