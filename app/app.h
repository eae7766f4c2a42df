// The main window: the header band, the notebook with its two tabs and the status line, and what
// every page shares (the settings, the status line, background tasks and their events, opening files).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <QTimer>

#include "app/events.h"
#include "app/settings.h"

namespace app {

class TransferPage;
class RenamePage;

// The questions and messages the window puts to the user, replaceable so that tests can answer them.
// A path of empty text means the user cancelled.
struct Dialogs {
    std::function<QString(QWidget* parent, const QString& title)> open_docx;
    std::function<QString(QWidget* parent, const QString& title, const QString& folder, const QString& name)> save_docx;
    std::function<QString(QWidget* parent, const QString& title, const QString& folder)> choose_folder;
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> ask_yes_no;  // warning icon
    std::function<void(QWidget* parent, const QString& title, const QString& text)> info;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warning;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> error;
};
// The system's own dialogs and message boxes.
Dialogs system_dialogs();

// What every program with this window does first, before any thread starts: libxml2 made ready for
// the background tasks, and the allocator of the Linux build (app/CMakeLists.txt) kept on the link.
void prepare_process();

// The one main window. Only its thread touches widgets, window state and `settings`; background
// tasks hand back their outcome as events, drained ten times a second.
class App : public QMainWindow {
    Q_OBJECT
public:
    explicit App(Dialogs dialogs = system_dialogs(), QWidget* parent = nullptr);
    ~App() override;

    // Loaded once at start-up; written back whole by save_settings whenever a page changes a value.
    Settings settings;
    void save_settings() const;

    QString status() const;
    void set_status(const QString& text);

    // The user name and initials set in Word, read once at start-up.
    std::optional<std::string> word_name;
    std::optional<std::string> word_initials;

    Dialogs dialogs;
    // How files and folders are handed to their program; open_path unless a test replaces it.
    std::function<void(const std::filesystem::path&)> opener;

    QTabWidget* tabs() const { return tabs_; }
    TransferPage& transfer_page() const { return *transfer_page_; }
    RenamePage& rename_page() const { return *rename_page_; }

    // Runs `task` on a background thread; its event (or an "error" event naming `name`) arrives
    // through the queue at the handler registered for its kind.
    void background(const std::string& name, std::function<Event()> task);
    void on_event(const std::string& kind, std::function<void(const Event&)> handler);
    // The handler of "error" events from the task `name`.
    void on_error(const std::string& name, std::function<void(const Event&)> handler);
    // Background tasks started and not yet finished.
    int tasks_running() const { return tasks_.running(); }

    // One pass of the poll loop: takes every waiting event and hands each to its handler. The timer
    // calls it every 100 ms; `after_poll`, when set, is told of each pass (for measuring).
    void poll();
    std::function<void()> after_poll;

    // Opens a result, report or folder for the user, saying so on the status line when it is missing
    // or cannot be opened.
    void open(const std::filesystem::path& path);

    bool on_rename_tab() const;
    // Called whenever the selected tab changes: refreshes the shown page's main button and status.
    void on_tab();

    void show_about();
    void show_feedback();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* build_header();
    QWidget* build_status_line();

    TaskRunner tasks_;
    std::map<std::string, std::function<void(const Event&)>> event_handlers_;
    std::map<std::string, std::function<void(const Event&)>> error_handlers_;
    QLabel* status_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    std::unique_ptr<TransferPage> transfer_page_;
    std::unique_ptr<RenamePage> rename_page_;
    QTimer poll_timer_;
    bool built_ = false;
};

}  // namespace app
