// The about and feedback windows: the guide lookup, where they stand, the feedback text and its mail link.
#include <fstream>
#include <iterator>

#include <QTest>

#include "app/about.h"
#include "app/app.h"
#include "app/app_test_support.h"
#include "app/constants.h"
#include "engine/results/report.h"

namespace app::test {
namespace {

// Tests the helpers with plain values and the two dialogs with real widgets, real files in a
// scratch folder and an App whose message boxes are answered by a shared record. The record lists
// the title of each message, which is how the tests see whether a save failed or succeeded. Saved
// files are read back in binary, so that line ends and a possible byte-order mark are compared
// exactly as they stand on disk.
std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The opening that both expected texts share. It holds only for feedback_text called with 5 March
// 2026 and 12 runs, and ends with the blank line before the ratings.
const QString HEAD = QString("Corvalen feedback\n\nVersion: %1\nDate: 5 March 2026\nTransfers run so far: 12\n\n")
                         .arg(engine::VERSION);

}  // namespace

// Qt Test runs each private slot as a test of its own. Each one builds the windows and scratch
// folder it needs, so none relies on another having run.
class AboutTest : public QObject {
    Q_OBJECT
private slots:
    void theGuideIsFoundBesideTheProgramThenInTheResources() {
        Scratch scratch;
        const std::filesystem::path beside = scratch.path() / "bin";
        // This lies below the program's folder, so creating its parent creates both folders at
        // once.
        const std::filesystem::path in_resources = scratch.path() / "bin" / "resources" / GUIDE_NAME;
        std::filesystem::create_directories(in_resources.parent_path());
        // Both folders exist by now but neither file does, which must give no guide.
        QVERIFY(!find_guide(beside, in_resources));
        // The temporary stream closes at the end of the statement, so the file is on disk before
        // the next lookup.
        std::ofstream(in_resources) << "pdf";
        QVERIFY(find_guide(beside, in_resources) == in_resources);
        std::ofstream(beside / GUIDE_NAME) << "pdf";
        // Both files exist here, so this checks the order of preference and not merely that one is
        // found.
        QVERIFY(find_guide(beside, in_resources) == beside / GUIDE_NAME);
        // A folder of that name is no guide.
        std::filesystem::remove(beside / GUIDE_NAME);
        std::filesystem::create_directory(beside / GUIDE_NAME);
        QVERIFY(find_guide(beside, in_resources) == in_resources);
    }

    // Covers even, odd and negative differences in width, and the lower limit of 0 for both
    // coordinates.
    void windowsStandCentredBelowTheMainWindowsTop() {
        // 1180 - 480 is 700, half of it 350, so x is 100 + 350 = 450 and y is 50 + 120 = 170.
        QCOMPARE(placed_over(QRect(100, 50, 1180, 780), QSize(480, 300), 120), QPoint(450, 170));
        // One pixel wider gives 701, whose half is rounded down to 350, so x doesn't move.
        QCOMPARE(placed_over(QRect(100, 50, 1181, 780), QSize(480, 300), 40), QPoint(450, 90));
        // Never at a negative coordinate, also when wider than the main window.
        QCOMPARE(placed_over(QRect(0, -200, 400, 300), QSize(601, 300), 40), QPoint(0, 0));
        // 400 - 601 is -201, rounded down to -101, so x is 199. Rounding towards zero would give
        // 200.
        QCOMPARE(placed_over(QRect(300, 0, 400, 300), QSize(601, 300), 40), QPoint(199, 40));
    }

    void theAboutWindowSaysWhereTheSettingsAre() {
        Scratch scratch;
        App window(answering(std::make_shared<Answers>()));
        AboutWindow about(window);
        QCOMPARE(about.windowTitle(), QString("About Corvalen"));
        // Matches as long as SUPPORT_CONTACT is empty; with a contact the window adds a second
        // sentence.
        QCOMPARE(about.help_label()->text(), QString("For help, see the user guide."));
        QCOMPARE(about.folder_label()->text(), "Your settings are kept in " + to_qt(data_folder()));
        // Compared with a lookup of its own, so the test holds whether or not a guide is present
        // where it runs.
        QCOMPARE(about.guide_button()->isEnabled(), find_guide(app_folder(), resource(GUIDE_NAME)).has_value());
        // Shown without exec(), which would block the test. It has to be visible first, or the
        // check after Escape would prove nothing.
        about.show();
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(!about.isVisible());
    }

    void theFeedbackTextForItsEdgeCases() {
        const QDate day(2026, 3, 5);
        FeedbackAnswers none;
        // Blanks and line breaks alone must come out as a dash, just like the fields left empty
        // here.
        none.time_by_hand = "   ";
        none.worked_well = " \n ";
        QCOMPARE(feedback_text(none, day, 12),
                 HEAD + "Overall: not rated\nEase of use: not rated\nAccuracy of the results: not rated\n"
                        "Time saved: not rated\n\nTime it would have taken by hand: -\nWould use it on real work: -\n\n"
                        "What worked well:\n-\n\nWhat didn't work, or was confusing:\n-");

        FeedbackAnswers some;
        some.ratings = {5, 1, 4, 0};
        some.time_by_hand = " two hours ";
        some.would_use = "Maybe";
        // The outer line breaks and blanks must go while the break between the two sentences
        // stays.
        some.worked_well = "\nThe report.\nThe comments. \n";
        some.did_not_work = "Nothing";
        QCOMPARE(feedback_text(some, day, 12),
                 HEAD + QString::fromUtf8("Overall: ★★★★★ (5/5)\nEase of use: ★☆☆☆☆ (1/5)\n"
                                          "Accuracy of the results: ★★★★☆ (4/5)\nTime saved: not rated\n\n") +
                     "Time it would have taken by hand: two hours\nWould use it on real work: Maybe\n\n"
                     "What worked well:\nThe report.\nThe comments.\n\nWhat didn't work, or was confusing:\nNothing");
    }

    void theMailLinkIsPercentEncoded() {
        QCOMPARE(percent_encoded("Corvalen feedback"), QString("Corvalen%20feedback"));
        // The unreserved signs and the slash pass unchanged, the star becomes three escapes, and
        // "%" itself becomes %25, without which the link couldn't be decoded unambiguously.
        QCOMPARE(percent_encoded(QString::fromUtf8("a-b.c_d~e/f\n★&?=+%")),
                 QString("a-b.c_d~e/f%0A%E2%98%85%26%3F%3D%2B%25"));
        QCOMPARE(mailto_link("help@example.org", "Hi there"),
                 QString("mailto:help@example.org?subject=Corvalen%20feedback&body=Hi%20there"));
    }

    void theFeedbackWindowRatesAndSaves() {
        Scratch scratch;
        auto answers = std::make_shared<Answers>();
        App window(answering(answers));
        // Set before the text is made, and looked for in the saved file as the run count.
        window.settings["runs"] = 3;
        FeedbackWindow feedback(window);
        QCOMPARE(feedback.windowTitle(), QString("Corvalen: give feedback"));
        // Without a feedback address only saving is offered.
        QCOMPARE(feedback.widgets().save->text(), QString("Save feedback…"));
        QVERIFY(feedback.widgets().email == nullptr);
        feedback.show();
        // Index 3 in row 2 is the fourth star of the third rating, so the click must give 4 and
        // leave the fifth star white.
        QTest::mouseClick(feedback.widgets().stars[2][3], Qt::LeftButton);
        QCOMPARE(feedback.answers().ratings[2], 4);
        QCOMPARE(feedback.widgets().stars[2][3]->text(), QString::fromUtf8("★"));
        QCOMPARE(feedback.widgets().stars[2][4]->text(), QString::fromUtf8("☆"));
        // Lowers the rating from 4 to 1, which must turn the second star white again.
        feedback.rate(2, 1);
        QCOMPARE(feedback.widgets().stars[2][1]->text(), QString::fromUtf8("☆"));
        feedback.widgets().choices[0]->click();
        QCOMPARE(feedback.answers().would_use, QString("Yes"));

        QStringList asked_names;
        // Captured by reference below, so changing it decides what the next save is given. While
        // it is empty, the dialog counts as cancelled.
        QString to;
        feedback.ask_save_path = [&](QWidget*, const QString& title, const QString& folder, const QString& name) {
            asked_names << title << folder << name;
            return to;
        };
        feedback.save();  // cancelled: still open
        QCOMPARE(asked_names.mid(0, 2), (QStringList{"Save your feedback", QDir::homePath()}));
        QVERIFY(asked_names[2].startsWith("Corvalen feedback - ") && asked_names[2].endsWith(".txt"));
        QVERIFY(feedback.isVisible());

        // The parent folder doesn't exist and isn't created by saving, so opening the file fails
        // and the error message is shown.
        to = to_qt(scratch.path() / "no folder" / "f.txt");
        feedback.save();
        QCOMPARE(answers->asked, QStringList{"Feedback not saved"});
        QVERIFY(feedback.isVisible());

        to = to_qt(scratch.path() / "f.txt");
        feedback.save();
        // The record grows across saves, so the earlier failure is still listed first.
        QCOMPARE(answers->asked, (QStringList{"Feedback not saved", "Thank you"}));
        QVERIFY(!feedback.isVisible());
        const std::string saved = read_bytes(scratch.path() / "f.txt");
#ifdef _WIN32
        QVERIFY(saved.find("Transfers run so far: 3\r\n") != std::string::npos);  // the platform's line end
        // The closed window is hidden but not destroyed, so its widgets can still give the text to
        // compare with.
        QCOMPARE(QString::fromStdString(saved), QString(feedback.text()).replace("\n", "\r\n"));
#else
        QVERIFY(saved.find("Transfers run so far: 3\n") != std::string::npos);
        QCOMPARE(QString::fromStdString(saved), feedback.text());
#endif
        QVERIFY(saved.find(QString::fromUtf8("Accuracy of the results: ★☆☆☆☆ (1/5)").toStdString()) != std::string::npos);
        // Searching backwards from position 0 can match only at the very start, where a UTF-8
        // byte-order mark would stand.
        QVERIFY(saved.rfind("\xEF\xBB\xBF", 0) != 0);
    }
};

namespace {
// Its constructor runs at start-up, which registers the test class without a call from here.
const Register<AboutTest> registered("AboutTest");
}

}  // namespace app::test

#include "about_test.moc"
