// The "Rename author" tab: what stops a rename, the proposals, the names list, real renames through the
// background tasks and the queue, and the page reloading itself on the corrected copy.
#include <fstream>

#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include "app/app.h"
#include "app/app_test_support.h"
#include "app/failures.h"
#include "app/rename_page.h"
#include "engine/package/package.h"
#include "engine/package/test_docx.h"

namespace app::test {
namespace {

// The root element carries the namespace declarations because `inner` uses the `w:` prefix, which
// an XML parser rejects when it is unbound.
std::string comments_part(const std::string& inner) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:comments ") +
           engine::testing::WORD_NAMESPACES + ">" + inner + "</w:comments>";
}

// One tracked change by Ann, two comments by Ann, one change by "Ann Example" and one by Ben.
void write_lease(const std::filesystem::path& path) {
    // Several tests rest on these numbers: Ann has 3 entries (1 insertion and 2 comments), Ann
    // Example 1 and Ben 1, which gives 5 entries by 3 names. "Ann" is also the start of "Ann
    // Example", so a rename that matched part of a name would change 4 entries instead of 3.
    engine::testing::TestPackage::word(R"(<w:p><w:ins w:id="1" w:author="Ann"><w:r><w:t>new</w:t></w:r></w:ins>)"
                                       R"(<w:ins w:id="2" w:author="Ann Example"><w:r><w:t>more</w:t></w:r></w:ins>)"
                                       R"(<w:del w:id="3" w:author="Ben"><w:r><w:delText>old</w:delText></w:r></w:del></w:p>)")
        .add("word/comments.xml", comments_part(R"(<w:comment w:id="0" w:author="Ann" w:initials="A"><w:p/></w:comment>)"
                                                R"(<w:comment w:id="1" w:author="Ann" w:initials="A"><w:p/></w:comment>)"))
        .write(path);
}

QString q(const std::filesystem::path& path) { return to_qt(path); }

// The width a line edit has for its text: inside its border and padding, less its own 2 pixels either side.
int text_room(QLineEdit* field) {
    // `initFrom` fills in just the state common to all widgets, so the frame width has to be asked
    // from the style separately. The contents rectangle then leaves out border and padding, and
    // the 4 is the 2 pixels on each side.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QMargins text = field->textMargins();
    return field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).width() - 4 - text.left() -
           text.right();
}

// A shown window with the rename tab selected, so the page sets the status line.
std::unique_ptr<App> shown_on_rename_tab() {
    auto window = std::make_unique<App>(answering(std::make_shared<Answers>()));
    window->show();
    // Index 1 is the rename tab's place in the notebook, so this number must follow any change in
    // the order of the tabs.
    window->tabs()->setCurrentIndex(1);
    return window;
}

}  // namespace

// Qt Test runs each private slot as a test of its own. Reading and renaming happen in background
// tasks, so a test first starts the work, then lets `wait_for_tasks` finish it and deliver its
// event, and looks at the widgets after that.
class RenamePageTest : public QObject {
    Q_OBJECT
private slots:
    void withoutAWordNameTheFieldsAreEmptyAndTheLinkDisabled() {
        Scratch scratch;
        App window(answering(std::make_shared<Answers>()));
        // A page fills its name fields while it is being built, so the window's values must be in
        // place before the constructor runs. That is also why the second half of the test builds a
        // second page.
        window.word_name.reset();
        window.word_initials.reset();
        RenamePage without(window);
        // The page's frame has no parent until it is added to a notebook, which doesn't happen
        // here, so the test owns it and deletes it. Being declared after the page, it goes first.
        const std::unique_ptr<QWidget> without_widgets(without.widget());
        QCOMPARE(without.widgets().new_name->text(), QString());
        QCOMPARE(without.widgets().initials->text(), QString());
        QVERIFY(!without.widgets().use_word_name->isEnabled());

        window.word_name = "Ann Example";
        window.word_initials = "AE";
        RenamePage with(window);
        const std::unique_ptr<QWidget> with_widgets(with.widget());
        QCOMPARE(with.widgets().new_name->text(), QString("Ann Example"));
        QCOMPARE(with.widgets().initials->text(), QString("AE"));
        QVERIFY(with.widgets().use_word_name->isEnabled());
        // Both fields are changed first, so the checks below can pass just when `use_word_name`
        // writes both back.
        with.widgets().new_name->setText("x");
        with.widgets().initials->setText("");
        with.use_word_name();
        QCOMPARE(with.widgets().new_name->text(), QString("Ann Example"));
        QCOMPARE(with.widgets().initials->text(), QString("AE"));
    }

    // Takes the obstacles in the order the page reports them: no document, no ticked name, no new
    // name, a new name equal to the ticked one, and last a copy that would land on the original.
    // The status line shows the first one that applies.
    void whatStopsARenameInOrder() {
        Scratch scratch;
        const std::filesystem::path lease = scratch.path() / "Lease.docx";
        write_lease(lease);
        const std::unique_ptr<App> shown = shown_on_rename_tab();
        App& window = *shown;
        RenamePage& page = window.rename_page();
        page.widgets().new_name->setText("");
        QVERIFY(!page.widgets().rename->isEnabled());
        QCOMPARE(window.status(), QString("Choose the document to correct."));
        QCOMPARE(page.widgets().message->text(), QString("Names appear here once you choose the document."));

        page.set_document(lease);
        // `set_document` returns before the document has been read, so the interim texts can be
        // checked here. They are replaced when the task's event is handled during the wait.
        QCOMPARE(page.widgets().info->text(), QString("Reading…"));
        QCOMPARE(page.widgets().message->text(), QString("Reading names…"));
        QVERIFY(wait_for_tasks(window));
        QCOMPARE(page.widgets().info->text(), QString("5 tracked changes and comments by 3 names"));
        QCOMPARE(page.widgets().doc_field->text(), QString("Lease.docx"));
        QCOMPARE(page.widgets().out_field->text(), QString("Lease - renamed.docx"));
        QCOMPARE(page.ren_out(), scratch.path() / "Lease - renamed.docx");
        const std::vector<std::pair<std::string, bool>> listed = {{"Ann", false}, {"Ann Example", false}, {"Ben", false}};
        QVERIFY(page.names() == listed);
        // The message label exists just while the box has no names to show. Once names are listed
        // the pointer is null, so code using it must test it first.
        QVERIFY(page.widgets().message == nullptr);

        // Spaces around the new name don't count: "   " is the same as nothing typed, and " Ann
        // Example " equals the ticked name. With both "Ann" and "Ann Example" ticked the new name
        // may be one of them, because Ann's entries still have something to change.
        const struct {
            std::vector<std::string> ticked;
            QString new_name;
            QString expected;
        } cases[] = {
            {{}, "Ann Example", "Tick the name that's wrong."},
            {{"Ann Example"}, "   ", "Type the correct name."},
            {{"Ann Example"}, " Ann Example ", "The correct name is the same as the one ticked."},
            {{"Ann", "Ann Example"}, "Ann Example", "Ready. Press Rename."},
            {{"Ann"}, "Ann Example", "Ready. Press Rename."},
        };
        for (const auto& item : cases) {
            // Ticks stay from one row to the next, so all names are unticked before the row's own
            // are set.
            for (const auto& [name, ticked] : listed) page.tick(name, false);
            for (const std::string& name : item.ticked) QVERIFY(page.tick(name, true));
            page.widgets().new_name->setText(item.new_name);
            // No wait is needed, since ticking a name or editing the field updates the status line
            // and the button at once.
            QCOMPARE(window.status(), item.expected);
            QCOMPARE(page.widgets().rename->isEnabled(), item.expected == "Ready. Press Rename.");
        }

        // The copy is compared with the document by the file itself: a link to it is the same file.
        const std::filesystem::path link = scratch.path() / "link.docx";
        engine::testing::make_link(lease, link);
        auto answers = std::make_shared<Answers>();
        answers->save_path = q(link);
        // The window and the test share one `Answers` object, so the dialog titles it records can
        // be read back through `answers` afterwards.
        window.dialogs = answering(answers);
        page.choose_rename_out();
        QCOMPARE(answers->asked, QStringList{"Save the corrected copy as"});
        QCOMPARE(window.status(), QString("The copy can't overwrite your original. Choose a different name to save it as."));
        QVERIFY(!page.widgets().rename->isEnabled());
        // Calling the method directly goes around the disabled button and shows that `run_rename`
        // checks for itself. With 0 tasks running, it has stopped before any background work
        // began.
        page.run_rename();
        QCOMPARE(window.tasks_running(), 0);
        QVERIFY(!std::filesystem::exists(scratch.path() / "Lease - renamed.docx"));
    }

    void theProposedNameIsSeenWholeAtTheSmallestWindowSize() {
        Scratch scratch;
        // As long as the name proposed after a rename of Lease.docx, "Lease - renamed (2).docx".
        const std::filesystem::path lease = scratch.path() / "Lease (2).docx";
        // "Lease (2) - renamed.docx" and "Lease - renamed (2).docx" both have 24 characters.
        write_lease(lease);
        const std::unique_ptr<App> shown = shown_on_rename_tab();
        App& window = *shown;
        window.resize(window.minimumSize());
        QLineEdit* field = window.rename_page().widgets().out_field;
        window.rename_page().set_document(lease);
        QVERIFY(wait_for_tasks(window));
        QCOMPARE(field->text(), QString("Lease (2) - renamed.docx"));
        QCOMPARE(field->toolTip(), field->text());
        // The layout settles while events are processed, so the check is repeated until it holds
        // or times out; a single look could still see the old width.
        QTRY_VERIFY(text_room(field) >= field->fontMetrics().horizontalAdvance(field->text()));

        // A name too long for any field keeps the window's smallest size: only its start is seen.
        const std::filesystem::path long_name = scratch.path() / (std::string(120, 'x') + ".docx");
        // The stem of 120 characters gives a proposed name of 135 with " - renamed" and ".docx"
        // added.
        std::filesystem::copy_file(lease, long_name);
        window.rename_page().set_document(long_name);
        QVERIFY(wait_for_tasks(window));
        QVERIFY(window.minimumSizeHint().width() <= window.minimumSize().width());
        // A line edit scrolls to keep its cursor in view, and `setText` leaves the cursor at the
        // end. Position 0 is what makes the start of the name the visible part.
        QCOMPARE(field->cursorPosition(), 0);
    }

    void aRefusedDocumentSaysWhyAndEmptiesTheList() {
        Scratch scratch;
        const struct {
            const char* name;
            const char* bytes;  // nothing: the file is missing
            QString message;
        } cases[] = {
            {"notes.docx", "plain text, not a package", NOT_A_DOCX_MESSAGE},
            {"missing.docx", nullptr, NOT_FOUND_MESSAGE},
        };
        for (const auto& item : cases) {
            // Each case gets a new window, so nothing left by the first refusal can satisfy the
            // checks of the second.
            App window(answering(std::make_shared<Answers>()));
            const std::filesystem::path path = scratch.path() / item.name;
            if (item.bytes != nullptr) std::ofstream(path, std::ios::binary) << item.bytes;
            auto answers = std::make_shared<Answers>();
            answers->open_path = q(path);
            window.dialogs = answering(answers);
            window.rename_page().choose_rename_doc();
            QCOMPARE(answers->asked, QStringList{"Choose the document to correct"});
            QVERIFY(wait_for_tasks(window));
            const RenamePage& page = window.rename_page();
            QCOMPARE(page.widgets().info->text(), item.message);
            QCOMPARE(window.status(), item.message);
            QCOMPARE(page.widgets().message->text(), QString("Names appear here once you choose the document."));
            // A refused document isn't kept as the page's path, so no rename can be started on it.
            QVERIFY(page.ren_path().empty());
            QVERIFY(page.names().empty());
        }
    }

    void aDocumentWithoutChangesSaysSo() {
        Scratch scratch;
        const std::filesystem::path plain = scratch.path() / "Plain.docx";
        // A valid package with nothing tracked is not a failure: the info line shows zero counts,
        // and the box gives a message different from the one shown before a document is chosen.
        engine::testing::TestPackage::word("<w:p><w:r><w:t>text</w:t></w:r></w:p>").write(plain);
        App window(answering(std::make_shared<Answers>()));
        window.rename_page().set_document(plain);
        QVERIFY(wait_for_tasks(window));
        QCOMPARE(window.rename_page().widgets().info->text(), QString("0 tracked changes and comments by 0 names"));
        QCOMPARE(window.rename_page().widgets().message->text(), QString("This document has no tracked changes or comments."));
    }

    void aRenameShowsItsOutcomeAndReloadsOnTheCopy() {
        Scratch scratch;
        const std::filesystem::path lease = scratch.path() / "Lease.docx";
        write_lease(lease);
        const std::unique_ptr<App> shown = shown_on_rename_tab();
        App& window = *shown;
        std::vector<std::filesystem::path> opened;
        // Recording the paths in place of opening them lets the test click both buttons without
        // starting another program.
        window.opener = [&opened](const std::filesystem::path& path) { opened.push_back(path); };
        RenamePage& page = window.rename_page();
        QVERIFY(!page.widgets().open_copy->isEnabled() && !page.widgets().open_folder->isEnabled());
        page.set_document(lease);
        QVERIFY(wait_for_tasks(window));
        page.tick("Ann", true);
        page.widgets().new_name->setText("Ann Example");
        page.widgets().initials->setText(" AE ");
        page.run_rename();
        QCOMPARE(window.status(), QString("Renaming…"));
        QVERIFY(!page.widgets().rename->isEnabled());
        // The rename, then the reading of the copy it starts.
        QVERIFY(wait_for_tasks(window));
        QVERIFY(wait_for_tasks(window));

        const std::filesystem::path copy = scratch.path() / "Lease - renamed.docx";
        // 1 insertion and 2 comments by Ann make 3; the entry already under "Ann Example" isn't
        // counted as changed.
        QCOMPARE(page.widgets().count->text(), QString("3"));
        QCOMPARE(page.widgets().result->text(),
                 QString("1 tracked change and 2 comments changed from \"Ann\" to \"Ann Example\".\n\n"
                         "Check passed: only the names changed. All text, dates and tracked changes are exactly as before."));
        QCOMPARE(page.widgets().result->property("tone").toString(), QString("APPLIED"));
        QCOMPARE(window.status(), QString("Saved as Lease - renamed.docx. The list now shows the names in the corrected copy."));
        QVERIFY(page.last_out() == copy);
        QCOMPARE(page.ren_path(), copy);
        QCOMPARE(page.widgets().doc_field->text(), QString("Lease - renamed.docx"));
        // The document is now the copy, whose name already ends in " - renamed". The proposal
        // therefore adds a number instead of repeating the suffix.
        QCOMPARE(page.ren_out(), scratch.path() / "Lease - renamed (2).docx");
        const std::vector<std::pair<std::string, bool>> after = {{"Ann Example", false}, {"Ben", false}};
        QVERIFY(page.names() == after);
        // The total stays at 5 because entries only move between names: Ann Example now has 3 + 1
        // = 4 and Ben 1.
        QCOMPARE(page.widgets().info->text(), QString("5 tracked changes and comments by 2 names"));
        QVERIFY(std::filesystem::exists(lease));
        // Reads the original again from disk to show that its authors are unchanged. The extra
        // parentheses keep the commas in the braces and template arguments from splitting the
        // macro's argument.
        QVERIFY((engine::document_authors(engine::Package::open(lease)) == std::map<std::string, int>{{"Ann", 3}, {"Ann Example", 1}, {"Ben", 1}}));

        page.widgets().open_copy->click();
        page.widgets().open_folder->click();
        QVERIFY((opened == std::vector<std::filesystem::path>{copy, scratch.path()}));
    }

    void aCorpusDocumentIsRenamedWithTheCheckPassing() {
        Scratch scratch;
        const std::filesystem::path source = engine::testing::corpus_dir() / "real" / "aspose__comments.docx";
        App window(answering(std::make_shared<Answers>()));
        RenamePage& page = window.rename_page();
        page.set_document(source);
        QVERIFY(wait_for_tasks(window));
        QVERIFY(!page.names().empty());
        // Copied into a string because `names()` returns a temporary vector, which is gone after
        // this statement.
        const std::string old_name = page.names().front().first;
        page.tick(old_name, true);
        page.widgets().new_name->setText("Corvalen Test Author");
        // The copy goes to the scratch folder, never beside the shared document.
        auto answers = std::make_shared<Answers>();
        answers->save_path = q(scratch.path() / "comments - renamed.docx");
        window.dialogs = answering(answers);
        page.choose_rename_out();
        page.run_rename();
        QVERIFY(wait_for_tasks(window));
        QVERIFY(wait_for_tasks(window));
        // The counts and the old name depend on the corpus document, so just the fixed closing
        // sentence is compared.
        QVERIFY(page.widgets().result->text().endsWith(
            "Check passed: only the names changed. All text, dates and tracked changes are exactly as before."));
        bool listed = false;
        for (const auto& [name, ticked] : page.names()) listed = listed || name == "Corvalen Test Author";
        QVERIFY(listed);
    }

    void aFailedRenameShowsTheMessageAndKeepsTheCount() {
        Scratch scratch;
        const std::filesystem::path lease = scratch.path() / "Lease.docx";
        write_lease(lease);
        App window(answering(std::make_shared<Answers>()));
        RenamePage& page = window.rename_page();
        page.set_document(lease);
        QVERIFY(wait_for_tasks(window));
        auto answers = std::make_shared<Answers>();
        // The missing folder isn't among the obstacles checked beforehand, so the task starts and
        // fails when it writes the copy.
        answers->save_path = q(scratch.path() / "no such folder" / "copy.docx");
        window.dialogs = answering(answers);
        page.choose_rename_out();
        page.tick("Ben", true);
        page.widgets().new_name->setText("Ben Example");
        page.run_rename();
        // One wait is enough here, as a failed rename doesn't go on to read a copy.
        QVERIFY(wait_for_tasks(window));
        QCOMPARE(page.widgets().count->text(), QString("–"));
        QCOMPARE(page.widgets().result->property("tone").toString(), QString("REDLINE"));
        QVERIFY(!page.widgets().result->text().isEmpty());
        QCOMPARE(window.status(), page.widgets().result->text());
        // The document, tick and new name survive the failure, so the user can choose another
        // place and press Rename again.
        QVERIFY(page.widgets().rename->isEnabled());
        QVERIFY(!page.last_out());
    }

    void theResultTextNamesEveryOldNameAndAFailedCheck() {
        // The values are given by position: changes, comments and check text, then the old names,
        // new name and copy. 1234 and 1 cover both the thousands separator and the singular
        // "comment".
        Renamed renamed{{1234, 1, "FAILED: something other than the author names changed. Please check the copy carefully."},
                        {"Ann", "Ann E"}, "Ann Example", "x.docx"};
        QCOMPARE(renamed_text(renamed),
                 QString("1,234 tracked changes and 1 comment changed from \"Ann\", \"Ann E\" to \"Ann Example\".\n\n"
                         "Check FAILED: something other than the author names changed. Please check the copy carefully."));
        QCOMPARE(name_count_text(1), QString("1 tracked change or comment"));
        QCOMPARE(name_count_text(7), QString("7 tracked changes or comments"));
        QCOMPARE(name_count_text(1500), QString("1,500 tracked changes or comments"));
    }
};

namespace {
// Constructing this object is what enters the test class under its name, as nothing else here
// refers to the class.
const Register<RenamePageTest> registered("RenamePageTest");
}

}  // namespace app::test

#include "rename_page_test.moc"
