// The "Transfer changes" tab driven through its public operations, with its background tasks and
// events running for real.
#include <fstream>
#include <sstream>

#include <QTest>

#include "app/app.h"
#include "app/app_test_support.h"
#include "app/failures.h"
#include "app/look.h"
#include "app/transfer_page.h"
#include "cli/run.h"
#include "engine/package/test_docx.h"

namespace app::test {
namespace {

using engine::testing::TestPackage;

// Absolute as the window makes the paths it is given: under Wine the source folder's /work/… is Z:\work\….
std::filesystem::path examples() { return std::filesystem::absolute(std::filesystem::path(CORVALEN_SOURCE_DIR) / "examples"); }

QString q(const std::string& text) { return QString::fromStdString(text); }

// Joins without a trailing space, so the word count of the text is exactly the number asked for: 3
// gives "word word word", and 0 gives an empty string.
std::string words(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += i == 0 ? "word" : " word";
    return text;
}

// The text goes into the XML as it is, so a caller has to escape it first, as with "Zed &amp; Co"
// further down.
std::string paragraph(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

// Author and text are both pasted in unescaped. The change id is fixed at 1, so a body built from
// several of these repeats the id, and the counts expected below rest on the elements and not on
// distinct ids.
std::string inserted(const std::string& author, const std::string& text) {
    return "<w:p><w:ins w:id=\"1\" w:author=\"" + author + "\"><w:r><w:t>" + text + "</w:t></w:r></w:ins></w:p>";
}

// Hands the path back so that the call can sit inside set_main() or set_rider(). Writing to a name
// already used replaces the earlier document, which the loop over word counts does on purpose.
std::filesystem::path write_docx(const std::filesystem::path& path, const std::string& body) {
    TestPackage::word(body).write(path);
    return path;
}

// A window over a scratch data folder, with dialogs that answer from `answers`.
struct Window {
    // Declared before the application because members are destroyed in reverse order: the App goes
    // first, while its data folder and the answers still exist.
    Scratch scratch;
    // Shared with the dialogs, so a test can change an answer after the window is built and the
    // next question picks it up.
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
    std::unique_ptr<App> app;
    // Settings have to be on disk before the App is constructed, since the tests expect it to
    // start with them. An empty object writes no file, which gives the state of a first start.
    explicit Window(const Settings& settings = Settings::object()) {
        if (!settings.empty()) {
            std::filesystem::create_directories(scratch.data());
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before the App below is created.
            std::ofstream(scratch.data() / "corvalen_settings.json") << settings_text(settings);
        }
        app = std::make_unique<App>(answering(answers));
    }
    TransferPage& page() { return app->transfer_page(); }
    const TransferPage::Widgets& ui() { return page().widgets(); }
    bool settle() { return wait_for_tasks(*app); }
    // Waits first for the page to leave its busy state, which show_results() and
    // on_transfer_error() do, and then for remaining tasks. If the first wait fails, the second is
    // skipped and the result is false.
    bool finish() { return wait_until([&] { return !page().busy(); }) && settle(); }
};

}  // namespace

// Each test builds a window of its own, so settings, chosen files and recorded questions do not
// carry over from one test to the next. After a call that starts a task, a test has to settle() or
// finish() before it reads what the task produces.
class TransferPageTest : public QObject {
    Q_OBJECT
private slots:
    // Follows the status line as the gaps are filled one by one. The status names one thing to do
    // at a time, so the order of the calls here decides which message is expected at each step.
    void runTransferWaitsUntilNothingIsMissing() {
        Window window;
        QCOMPARE(window.app->status(), QString("Choose the main document."));
        const std::filesystem::path folder = window.scratch.path();
        const std::filesystem::path main = write_docx(folder / "main.docx", paragraph("The lease"));
        const std::filesystem::path rider = write_docx(folder / "rider.docx", inserted("Ann Example", "new"));

        window.page().set_main(main);
        QVERIFY(window.settle());
        QCOMPARE(window.app->status(), QString("Choose the rider document."));
        // These settings hold no save folder, so choosing the main document proposes no output,
        // and the user is asked for one later.
        QCOMPARE(window.ui().out_field->text(), QString());

        // The same file reached through a link is the same file, though its path reads differently.
        engine::testing::make_link(main, folder / "link.docx");
        window.page().set_rider(folder / "link.docx");
        QVERIFY(window.settle());
        QCOMPARE(window.app->status(),
                 QString("The main document and the rider are the same file. Choose two different documents."));
        QVERIFY(!window.ui().run->isEnabled());

        window.page().set_rider(rider);
        // Read before settle(), while the task that looks for the authors is still out. After
        // settling, the status has already moved on to the missing output.
        QCOMPARE(window.app->status(), QString("Waiting for the rider's authors…"));
        QVERIFY(window.settle());
        QCOMPARE(window.app->status(), QString("Choose where to save the result (Choose… next to \"Save result as\")."));

        // The rider has a single author, Ann Example, so clearing the ticks leaves nobody
        // selected. Ticking again restores the state that the output checks below need.
        window.page().set_all_authors(false);
        QCOMPARE(window.app->status(), QString("Tick at least one author."));
        window.page().set_all_authors(true);

        // The link leads to main.docx, so saving there would write over an original. Comparing
        // path text alone would miss it, because the two names differ.
        window.page().set_output(folder / "link.docx");
        QCOMPARE(window.app->status(),
                 QString("The result can't overwrite your originals. Choose a different name to save it as."));
        QVERIFY(!window.ui().run->isEnabled());

        window.page().set_output(folder / "out.docx");
        QCOMPARE(window.app->status(), QString("Ready. Press Run transfer."));
        QVERIFY(window.ui().run->isEnabled());
        // out.docx lies directly in the scratch folder, so that folder is what the next dialog can
        // start from.
        QCOMPARE(q(setting_text(window.app->settings, "last_folder").value()), to_qt(folder));
    }

    void proposalsFollowTheSavedFolder() {
        // A second scratch folder, because the saved folder's path has to be known before the
        // window, which owns the other one, is constructed.
        Scratch place;
        const std::filesystem::path saved = place.path() / "Results";
        std::filesystem::create_directories(saved);
        // "shade" is a key the application has no use for. It is here to prove, at the end of the
        // test, that saving settings keeps what it does not recognise.
        Window window(Settings{{"save_folder", saved.string()}, {"shade", "blue"}});
        QVERIFY(window.ui().remember_folder->isChecked());
        const std::filesystem::path main = write_docx(place.path() / "Lease v2.docx", paragraph("The lease"));
        const std::filesystem::path rider = write_docx(place.path() / "Lease v3.docx", inserted("Ann", "new"));
        window.page().set_main(main);
        window.page().set_rider(rider);
        QVERIFY(window.settle());
        // The main document holds v2 and the rider v3, so the proposal is v4. It lands in the
        // saved folder and not beside the two documents.
        QCOMPARE(window.page().out_path(), saved / "Lease v4.docx");
        QCOMPARE(window.ui().out_folder->text(), "in " + to_qt(saved));

        // A click goes through the check box's own signal, as a user's would. Unticking takes the
        // proposal away and drops the key from the settings at once.
        window.ui().remember_folder->click();
        QCOMPARE(window.page().out_path(), std::filesystem::path());
        QCOMPARE(window.app->status(), QString("You'll choose where to save each result."));
        QVERIFY(!window.app->settings.contains("save_folder"));

        // Ticking with no output asks for a folder; cancelling leaves the box and the settings alone.
        window.answers->folder.clear();
        window.ui().remember_folder->click();
        QVERIFY(!window.ui().remember_folder->isChecked());
        QVERIFY(!window.app->settings.contains("save_folder"));
        QCOMPARE(window.answers->asked.back(), QString("Choose the folder to save results in"));

        // The same click as before, now with a folder for the dialog to return: the box stays
        // ticked and the proposal comes back under the name it had.
        window.answers->folder = to_qt(saved);
        window.ui().remember_folder->click();
        QCOMPARE(window.page().out_path(), saved / "Lease v4.docx");
        QCOMPARE(window.app->status(), "Results will be saved in " + to_qt(saved) + " from now on.");
        // The key the application does not know is still there, in its place; the folder, removed and
        // set again, comes after it (as a JSON string: a Windows path's back-slashes are escaped).
        QCOMPARE(q(settings_text(load_settings())),
                 "{\n  \"shade\": \"blue\",\n  \"save_folder\": " + q(Settings(to_qt(saved).toStdString()).dump()) + "\n}");
    }

    void describesTheDocumentsAndTheirAuthors() {
        Window window;
        const std::filesystem::path folder = window.scratch.path();
        // The page figures fit 500 words a page, with halves rounded to the even number and at
        // least one page: 750 words is 1.5 and gives 2, 1,250 is 2.5 and also gives 2, and 250 is
        // 0.5, which is raised to 1.
        const struct {
            int words;
            const char* description;
        } mains[] = {
            {250, "250 words, about 1 page"},
            {750, "750 words, about 2 pages"},
            {1250, "1,250 words, about 2 pages, already has 1 tracked change"},
        };
        for (const auto& item : mains) {
            std::string body = paragraph(words(item.words));
            // Swaps one plain word for an inserted one, 1,249 plus 1, so the total shows that
            // inserted text counts as words while the insertion is also reported as a tracked
            // change.
            if (item.words == 1250) body = paragraph(words(item.words - 1)) + inserted("Ann", "word");
            // The same path is written again on each pass, so the description has to come from the
            // file's present content and not from something remembered for that path.
            window.page().set_main(write_docx(folder / "main.docx", body));
            QVERIFY(window.settle());
            QCOMPARE(window.ui().main_info->text(), QString(item.description));
        }
        // Words in table cells count as well; tracked changes count in every story part, and lists
        // named in any of them are in use.
        const std::string numbered = "<w:p><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>" +
                                     words(500) + "</w:t></w:r></w:p>";
        // The cell holds 500 words and the paragraph after the table 250, which makes 750. The
        // header's "Draft" is left out of that total, yet its insertion is the 1 tracked change.
        // Of the two list templates, number 0 is reached from the cell's paragraph through list 1,
        // and nothing refers to number 1, so 1 is unused.
        TestPackage::word("<w:tbl><w:tr><w:tc>" + numbered + "</w:tc></w:tr></w:tbl>" + paragraph(words(250)))
            .add("word/header1.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:hdr ") +
                                         engine::testing::WORD_NAMESPACES + ">" + inserted("Ann", "Draft") + "</w:hdr>")
            .add("word/numbering.xml",
                 std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:numbering ") +
                     engine::testing::WORD_NAMESPACES +
                     "><w:abstractNum w:abstractNumId=\"0\"/><w:abstractNum w:abstractNumId=\"1\"/>"
                     "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>")
            .write(folder / "lists.docx");
        window.page().set_main(folder / "lists.docx");
        QVERIFY(window.settle());
        QCOMPARE(window.ui().main_info->text(),
                 QString("750 words, about 2 pages, already has 1 tracked change\n2 list templates, 1 unused"));

        // A rider with comments but no tracked changes is still usable. Both comments carry the
        // same name, so they count as 2 but give one author and one row to tick.
        TestPackage::word(paragraph("Text"))
            .add("word/comments.xml",
                 std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:comments ") +
                     engine::testing::WORD_NAMESPACES +
                     "><w:comment w:id=\"0\" w:author=\"Cleo Sample\"><w:p><w:r><w:t>One</w:t></w:r></w:p></w:comment>"
                     "<w:comment w:id=\"1\" w:author=\"Cleo Sample\"><w:p><w:r><w:t>Two</w:t></w:r></w:p></w:comment>"
                     "</w:comments>")
            .write(folder / "comments.docx");
        window.page().set_rider(folder / "comments.docx");
        QVERIFY(window.settle());
        QCOMPARE(window.ui().rider_info->text(), QString("2 comments by 1 author"));
        QCOMPARE(window.page().author_rows().size(), std::size_t(1));
        QCOMPARE(window.page().author_rows().front().second->text(), QString("Cleo Sample"));

        window.page().set_rider(write_docx(folder / "plain.docx", paragraph("Nothing tracked")));
        QVERIFY(window.settle());
        QCOMPARE(window.ui().rider_info->text(), QString("No tracked changes or comments found"));
        QCOMPARE(window.page().author_message(),
                 QString("This rider has no tracked changes or comments. Check you chose the marked-up version."));
        // With no authors to tick, the status does not move past waiting. The explanation stands
        // in the author area instead.
        QCOMPARE(window.app->status(), QString("Waiting for the rider's authors…"));

        // Names sort by code point, capitals first; "&" shows as itself.
        window.page().set_rider(write_docx(folder / "names.docx", inserted("bea", "x") + inserted("Zed &amp; Co", "y") +
                                                                      inserted("Zed &amp; Co", "z")));
        QVERIFY(window.settle());
        QCOMPARE(window.ui().rider_info->text(), QString("3 tracked changes by 2 authors"));
        // Each row pairs the author's name as the document has it with the check box that shows
        // it. The name is the one to compare, since the box's text is altered for display.
        const auto rows = window.page().author_rows();
        QCOMPARE(rows.size(), std::size_t(2));
        // "Z" is code point 90 and "b" is 98, so Zed comes before bea. An order that ignored case
        // would put them the other way round.
        QCOMPARE(q(rows[0].first), QString("Zed & Co"));
        // Qt takes a single "&" in a check box's text as the mark of a shortcut key, so it has to
        // be doubled to be shown.
        QCOMPARE(rows[0].second->text(), QString("Zed && Co"));
        QCOMPARE(q(rows[1].first), QString("bea"));
    }

    // Covers several ways a path can fail to be a Word document, each tried as main document and
    // as rider. They share one message, and a file that is not there has another.
    void refusesWhatIsNotAWordDocument() {
        Window window;
        const std::filesystem::path folder = window.scratch.path();
        // Opening and closing the stream is enough to create the file, with a length of zero
        // bytes.
        std::ofstream(folder / "empty.docx").close();
        std::ofstream(folder / "old.doc") << "\xD0\xCF\x11\xE0 not a zip";
        write_docx(folder / "whole.docx", paragraph(words(50)));
        std::string bytes;
        {
            // Binary mode on both the read and the write keeps Windows from translating line
            // endings, so the damaged copy differs from the whole one just by being cut short.
            std::ifstream whole(folder / "whole.docx", std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(whole), std::istreambuf_iterator<char>());
        }
        // A zip file keeps its directory at the end, so the first half still begins like a proper
        // package but cannot be opened as one.
        std::ofstream(folder / "damaged.docx", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        // A folder with a document's name: the path exists and the extension fits, so neither test
        // alone is enough to accept it.
        std::filesystem::create_directories(folder / "folder.docx");
        for (const char* name : {"empty.docx", "old.doc", "damaged.docx", "folder.docx"}) {
            window.page().set_main(folder / name);
            QVERIFY(window.settle());
            QCOMPARE(window.ui().main_info->text(), QString(NOT_A_DOCX_MESSAGE));
            // A refused file is not kept as the main document, so a transfer cannot start from it.
            QCOMPARE(window.page().main_path(), std::filesystem::path());
            QCOMPARE(window.app->status(), QString(NOT_A_DOCX_MESSAGE));

            window.page().set_rider(folder / name);
            QVERIFY(window.settle());
            QCOMPARE(window.ui().rider_info->text(), QString(NOT_A_DOCX_MESSAGE));
            // A refused rider puts the author area back to its starting text, so the previous
            // rider's names cannot be ticked.
            QCOMPARE(window.page().author_message(), QString("Authors appear here once you choose the rider."));
        }
        window.page().set_main(folder / "gone.docx");
        QVERIFY(window.settle());
        QCOMPARE(window.ui().main_info->text(), QString(NOT_FOUND_MESSAGE));
    }

    // Runs the same transfer through the window and through the command line and compares the
    // counts, so the two ways in cannot drift apart. No counts are written into the test itself.
    void transfersTheExamplesThroughTheQueue() {
        Window window;
        const std::filesystem::path folder = window.scratch.path();
        window.page().set_main(examples() / "main.docx");
        window.page().set_rider(examples() / "rider.docx");
        QVERIFY(window.settle());
        QCOMPARE(window.ui().rider_info->text(), QString("10 tracked changes and 2 comments by 2 authors"));
        QCOMPARE(window.page().author_rows().size(), std::size_t(2));
        QCOMPARE(window.page().author_rows().front().second->parentWidget()->findChildren<QLabel*>().size() > 0, true);
        window.page().set_output(folder / "Lease v2.docx");

        // Returns as soon as the task is handed over. The page stays busy until the event with the
        // outcome is handled, which needs finish(), so the checks up to there see the page in
        // mid-run.
        window.page().run();
        QVERIFY(window.page().busy());
        QVERIFY(!window.ui().start_again->isEnabled());
        QCOMPARE(window.app->status(), QString("Transferring changes by Ann Example, Ben Sample…"));
        window.page().start_again();  // does nothing while busy
        QCOMPARE(window.page().main_path(), examples() / "main.docx");
        QVERIFY(window.finish());

        // The command line's own summary of the same transfer.
        std::ostringstream out, err;
        std::istringstream in;
        std::filesystem::create_directories(folder / "cli");
        // The command line takes the rider first and the main document second. It writes to a
        // folder of its own, so it cannot meet the result the window has just saved.
        QCOMPARE(cli::run_command({(examples() / "rider.docx").string(), (examples() / "main.docx").string(), "--authors",
                                   "Ann Example,Ben Sample", "--folder", (folder / "cli").string()},
                                  in, out, err),
                 0);
        const QString summary = q(out.str());
        // The two runs take different times, so the seconds are cut out of the command line's own
        // summary: from "Done in 0.4 seconds." the two section() calls keep "0.4". The three
        // counts come from the window's tiles, which makes them the part that is really compared.
        const QString tiles = QString("Done in %1 seconds. %2 applied, %3 need review, %4 not transferred.")
                                  .arg(summary.section("Done in ", 1).section(" seconds", 0, 0),
                                       window.ui().tiles.at("applied")->text(), window.ui().tiles.at("review")->text(),
                                       window.ui().tiles.at("not-transferred")->text());
        QVERIFY2(summary.contains(tiles), qPrintable(summary + " / " + tiles));
        QCOMPARE(window.ui().tiles.at("skipped")->text(), QString("0"));

        QVERIFY(window.ui().self_check->text().startsWith("Self-check passed: rejecting every transferred change"));
        QVERIFY(window.app->status().startsWith("Finished in "));
        QVERIFY(window.app->status().endsWith(" seconds. Saved as Lease v2.docx."));
        QVERIFY(std::filesystem::exists(folder / "Lease v2.docx"));
        QVERIFY(std::filesystem::exists(folder / "Lease v2 - report.txt"));
        // Once v2 is saved the page proposes v3, so pressing Run again does not aim at the result
        // just made.
        QCOMPARE(window.page().out_path(), folder / "Lease v3.docx");
        QCOMPARE(setting_count(window.app->settings, "runs"), 1LL);
        QVERIFY(window.ui().open_report->isEnabled());

        // The list has one row for each group that needs review or could not be transferred.
        // Nothing was left out here, so these two tiles account for the rows.
        QCOMPARE(window.ui().list->topLevelItemCount(),
                 window.ui().tiles.at("review")->text().toInt() + window.ui().tiles.at("not-transferred")->text().toInt());
        // This wording belongs to an empty list. With rows present the detail says something else,
        // so it is checked just in that case.
        if (window.ui().list->topLevelItemCount() == 0)
            QCOMPARE(window.ui().detail->text(), QString("Nothing needs review. Every selected change was applied."));

        // No longer busy, so this time the call takes effect and brings back the state of a new
        // window, apart from the status, which has a wording of its own.
        window.page().start_again();
        QCOMPARE(window.app->status(), QString("Ready for a new transfer. Choose the main document to begin."));
        QCOMPARE(window.ui().tiles.at("applied")->text(), QString("–"));
        QCOMPARE(window.ui().list->topLevelItemCount(), 0);
        QCOMPARE(window.ui().self_check->text(), QString("Nothing has been run yet."));
        QCOMPARE(window.ui().main_info->text(), QString("No document chosen"));
        QCOMPARE(window.page().author_message(), QString("Authors appear here once you choose the rider."));
        QVERIFY(!window.ui().open_result->isEnabled());
        QCOMPARE(window.page().out_path(), std::filesystem::path());
    }

    void listsWhatNeedsReviewWithItsDetail() {
        Window window;
        const std::filesystem::path folder = window.scratch.path();
        // The rider deletes a word that the main document no longer has.
        window.page().set_main(write_docx(folder / "main.docx", paragraph("Alpha beta gamma delta zeta eta theta")));
        window.page().set_rider(write_docx(
            folder / "rider.docx",
            "<w:p><w:r><w:t xml:space=\"preserve\">Alpha beta gamma delta </w:t></w:r><w:del w:id=\"1\" "
            "w:author=\"Ann\"><w:r><w:delText>epsilon</w:delText></w:r></w:del><w:r><w:t xml:space=\"preserve\"> eta "
            "theta</w:t></w:r></w:p>"));
        QVERIFY(window.settle());
        window.page().set_output(folder / "out.docx");
        window.page().run();
        QVERIFY(window.finish());
        QCOMPARE(window.ui().tiles.at("review")->text(), QString("1"));
        QCOMPARE(window.ui().list->topLevelItemCount(), 1);
        QTreeWidgetItem* row = window.ui().list->topLevelItem(0);
        QCOMPARE(row->text(0), QString("Main text"));
        QCOMPARE(row->text(1), QString("Ann"));
        // The colour of a row that needs review, as show_results() sets it for that tag. Rows left
        // out or not supported get the muted one.
        QCOMPARE(row->foreground(0).color(), QColor("#B4232A"));
        QCOMPARE(window.ui().detail->text(), QString("Each of these is marked with a comment from \"Corvalen\" in the "
                                                     "result. In Word, use Review > Next to work through them."));
        // Making the row current also selects it, and the selection signal runs show_detail(),
        // which replaces the general hint with this row's own text.
        window.ui().list->setCurrentItem(row);
        // The paragraph is quoted from the rider with the deleted word still in it. That lets the
        // user find a place the main document no longer shows.
        QCOMPARE(window.ui().detail->text(), "Ann " + row->text(2) +
                                                 "\nIn the paragraph: \"Alpha beta gamma delta epsilon eta theta\"\n" +
                                                 row->text(3));
    }

    void asksBeforeReplacingAFileItOnlyProposed() {
        Window window;
        const std::filesystem::path folder = window.scratch.path();
        window.page().set_main(examples() / "main.docx");
        window.page().set_rider(examples() / "rider.docx");
        QVERIFY(window.settle());
        // The file is there before the path is set. That shows set_output() itself counts as
        // consent to replace it, and not that the path happened to be free.
        std::ofstream(folder / "taken.docx") << "keep";
        window.page().set_output(folder / "taken.docx");  // picked in the dialog: replaced without asking
        window.page().run();
        QVERIFY(window.finish());
        QVERIFY(!window.answers->asked.contains("Replace the existing file?"));

        // The proposal after the run is the next version; once a file is there, the run asks.
        std::ofstream(window.page().out_path()) << "keep";
        window.answers->replace = false;
        window.page().run();
        // No waiting is needed: the question is asked inside run(), and a "no" returns before the
        // page turns busy or a task starts.
        QVERIFY(!window.page().busy());
        QCOMPARE(window.answers->asked.back(), QString("Replace the existing file?"));
        QCOMPARE(window.app->status(), QString("Not run. Choose a different name to save the result as."));
        // Still 1 from the first run, because a run that was refused is not counted.
        QCOMPARE(setting_count(window.app->settings, "runs"), 1LL);
    }

    void aFailedSaveIsShownAndLeavesNoFile() {
        Window window;
        const std::filesystem::path folder = window.scratch.path();
        window.page().set_main(examples() / "main.docx");
        window.page().set_rider(examples() / "rider.docx");
        QVERIFY(window.settle());
        // The folder does not exist, but that does not stop run() from starting. The failure comes
        // from the task when it saves, which is the path this test is after.
        window.page().set_output(folder / "missing" / "out.docx");
        window.page().run();
        QVERIFY(window.finish());
        QCOMPARE(window.answers->asked.back(), QString("The result wasn't saved"));
        QVERIFY(window.app->status().startsWith("The result couldn't be saved in "));
        QCOMPARE(window.ui().self_check->text(), window.app->status());
        // run() emptied the tiles when it started and the failure did not fill them, so no counts
        // stand beside the error.
        QCOMPARE(window.ui().tiles.at("applied")->text(), QString("–"));
        QVERIFY(window.ui().start_again->isEnabled());
        // The folder is not created on the user's behalf, and no part of a result is left behind.
        QVERIFY(!std::filesystem::exists(folder / "missing"));
        QCOMPARE(setting_count(window.app->settings, "runs"), 0LL);
    }

    // Builds outcomes by hand and sends them to the page as a finished task would, so the wording
    // can be checked for results that are hard to bring about with real documents.
    void wordsTheOutcomeOfARun() {
        using engine::Change;
        using engine::Kind;
        using engine::Status;
        // In the first case the left out tile adds 3 skipped and 2 already present to get 5. In
        // the second no comment was added to the result, so the detail stays empty although a
        // change needs review.
        const struct {
            const char* name;
            std::vector<Status> statuses;
            std::string check;
            std::optional<engine::UntrackedSummary> untracked;
            const char* left_out;
            const char* self_check;
            const char* warning;
            const char* detail;
        } cases[] = {
            {"notes left out", {Status::applied, Status::skipped, Status::skipped, Status::skipped, Status::already,
                                Status::already},
             "PASSED (rejecting every transferred change gives back the original main document exactly, and all existing "
             "tracked changes survive)",
             engine::UntrackedSummary{1, 1, 10, false, {}, {}}, "5",
             "Self-check passed: rejecting every transferred change gives back your main document exactly, and all its "
             "existing tracked changes are untouched.",
             "⚠ The rider also differs in 1 place that aren't tracked changes. These aren't in the result. Click for "
             "details.",
             "Nothing needs review. Every selected change was applied, apart from the notes you asked to leave out."},
            {"failed check", {Status::review}, "FAILED: the text differs in 1 paragraph",
             engine::UntrackedSummary{4, 4, 10, false, {{"Tenant", "Lessee", 3}}, {}}, "0",
             "Self-check FAILED: the text differs in 1 paragraph",
             "⚠ The rider also differs in 4 places that aren't tracked changes (e.g. \"Tenant\" replaced by \"Lessee\" 3 "
             "times). These aren't in the result. Click for details.",
             ""},
        };
        for (const auto& item : cases) {
            Window window;
            auto outcome = std::make_shared<engine::TransferOutcome>();
            int paragraph = 0;
            for (const Status status : item.statuses) {
                Change& record = outcome->records.emplace_back(Kind::ins, "Ann", std::nullopt);
                record.text = U"word";
                // A paragraph of its own for each record. The tiles count groups and not records,
                // so the expected 5 holds just as long as these are not merged.
                record.para = paragraph++;
                record.where = "Main text";
                record.status = status;
                record.reason = status == Status::review ? "Not found." : "";
            }
            // The pointers are collected after the last record is added, so no later growth of the
            // container can move the records they point to.
            std::vector<const Change*> records;
            for (const Change& record : outcome->records) records.push_back(&record);
            outcome->sections = engine::group_results(records);
            outcome->check = item.check;
            outcome->health.untracked = item.untracked;
            // The time is chosen for its rounding: 1.25 is held exactly in binary, and a tie goes
            // to the even digit, so the status says 1.2 and not 1.3.
            TransferDone done{outcome, 1.25, window.scratch.path() / "Lease v2.docx",
                              window.scratch.path() / "Lease v2 - report.txt", result_rows(outcome->sections)};
            // Goes through the window's own task and event route, under the name run() uses, so
            // show_results() is reached the way it is after a real transfer.
            window.app->background("_do_transfer", [done] { return Event{"done", done, {}, {}}; });
            QVERIFY(window.settle());
            QCOMPARE(window.ui().tiles.at("skipped")->text(), QString(item.left_out));
            QCOMPARE(window.ui().self_check->text(), QString(item.self_check));
            QCOMPARE(window.ui().untracked->text(), QString(item.warning));
            QCOMPARE(window.ui().detail->text(), QString(item.detail));
            QCOMPARE(window.app->status(), QString("Finished in 1.2 seconds. Saved as Lease v2.docx."));
            // No file was written in this test, so the next version follows from the name of the
            // result and does not need the result to exist.
            QCOMPARE(window.page().out_path(), window.scratch.path() / "Lease v3.docx");
        }
    }
};

namespace {
// A namespace-scope object is constructed before main() runs, so the class is registered without a
// list of tests kept elsewhere.
const Register<TransferPageTest> registered("TransferPageTest");
}

}  // namespace app::test

#include "transfer_page_test.moc"
