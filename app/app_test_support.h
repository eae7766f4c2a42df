// What the application's test suites share: their registry, a scratch folder with APPDATA pointed
// into it, and waiting for background tasks through the window's own poll loop.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include "app/app.h"

namespace app::test {

using SuiteMaker = std::function<std::unique_ptr<QObject>()>;
std::map<std::string, SuiteMaker>& suites();

// Registers a suite class under its name at start-up.
template <typename Suite>
struct Register {
    explicit Register(const char* name) {
        suites()[name] = [] { return std::make_unique<Suite>(); };
    }
};

// A scratch folder for one test, with APPDATA pointing at it so settings and logs stay inside.
class Scratch {
public:
    Scratch();
    ~Scratch();
    std::filesystem::path path() const;
    std::filesystem::path data() const { return path() / "Corvalen"; }

private:
    QTemporaryDir dir_;
    QByteArray old_appdata_;
    bool had_appdata_;
};

// Dialogs that answer from the test's own values and remember what they were asked.
struct Answers {
    QString open_path;           // the file every open dialog picks; empty cancels
    QString save_path;           // the file the save dialog picks
    QString folder;              // the folder the chooser picks
    bool replace = true;         // the answer to yes/no questions
    QStringList asked;           // titles of every question and message shown, in order
};
Dialogs answering(std::shared_ptr<Answers> answers);

// Runs the window's event loop until `done` holds or a generous bound passes; true when it held.
bool wait_until(const std::function<bool()>& done, int bound_ms = 120000);
// Waits until no background task runs and the queue is drained.
bool wait_for_tasks(App& window);

}  // namespace app::test
