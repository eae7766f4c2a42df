// Shared test support of the application.
#include "app/app_test_support.h"

#include <QDir>
#include <QElapsedTimer>

namespace app::test {

// The map is a local static, built on the first call, so Register objects in other source files
// can add to it during static initialisation, whatever order those files are initialised in.
std::map<std::string, SuiteMaker>& suites() {
    static std::map<std::string, SuiteMaker> all;
    return all;
}

// qgetenv gives an empty array both for an unset variable and for an empty one, so the flag is
// what tells the destructor whether to restore or unset it.
Scratch::Scratch() : old_appdata_(qgetenv("APPDATA")), had_appdata_(qEnvironmentVariableIsSet("APPDATA")) {
    qputenv("APPDATA", dir_.path().toUtf8());
}

Scratch::~Scratch() {
    if (had_appdata_)
        qputenv("APPDATA", old_appdata_);
    else
        qunsetenv("APPDATA");
}

// In the system's own form, as the window shows paths: Qt's temporary folder reads C:/Users/… on Windows,
// the window C:\Users\….
std::filesystem::path Scratch::path() const { return from_qt(QDir::toNativeSeparators(dir_.path())); }

// Every callback shares one Answers, so a test can change an answer between two questions and the
// next one uses the new value.
Dialogs answering(std::shared_ptr<Answers> answers) {
    Dialogs dialogs;
    dialogs.open_docx = [answers](QWidget*, const QString& title) {
        answers->asked << title;
        return answers->open_path;
    };
    dialogs.save_docx = [answers](QWidget*, const QString& title, const QString&, const QString&) {
        answers->asked << title;
        return answers->save_path;
    };
    dialogs.choose_folder = [answers](QWidget*, const QString& title, const QString&) {
        answers->asked << title;
        return answers->folder;
    };
    dialogs.ask_yes_no = [answers](QWidget*, const QString& title, const QString&) {
        answers->asked << title;
        return answers->replace;
    };
    auto message = [answers](QWidget*, const QString& title, const QString&) { answers->asked << title; };
    dialogs.info = message;
    dialogs.warning = message;
    dialogs.error = message;
    return dialogs;
}

bool wait_until(const std::function<bool()>& done, int bound_ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > bound_ms) return false;
        // qWait keeps the event loop running, so the window's poll timer still fires during the
        // wait.
        QTest::qWait(10);
    }
    return true;
}

bool wait_for_tasks(App& window) {
    const bool finished = wait_until([&] { return window.tasks_running() == 0; });
    // Tasks post before they are counted as finished, so this pass delivers their last events
    // without waiting for the timer.
    window.poll();
    return finished;
}

}  // namespace app::test
