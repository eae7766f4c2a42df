// Driving the window from the drawing tools and the benchmark.
#include "app/scripted.h"

#include <iostream>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include "app/constants.h"

namespace app::scripted {
namespace {

// Pumps the Qt event loop by hand, so a program that doesn't enter exec() still gets its layouts,
// paints and finished tasks handled. settle() pumps for a fixed time and wait_for() until a
// condition holds; wait_for_tasks() is built on both, and draw_both_sizes() settles after each
// resize before it grabs the picture. All of it belongs on the window's thread.
constexpr qint64 PATIENCE_MS = 600000;

Dialogs answering_yes() {
    Dialogs dialogs;
    dialogs.ask_yes_no = [](QWidget*, const QString&, const QString&) { return true; };
    dialogs.error = dialogs.info = dialogs.warning = [](QWidget*, const QString&, const QString&) {};
    return dialogs;
}

}  // namespace

Window::Window() {
    // Set before the App is made, because data_folder() reads APPDATA at each use and the window
    // would otherwise find the user's own settings.
    qputenv("APPDATA", scratch_.path().toUtf8());
    window_ = std::make_unique<App>(answering_yes());
    window_->show();
}

void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

bool wait_for(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > PATIENCE_MS) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

bool wait_for_tasks(App& window) {
    do {
        if (!wait_for([&] { return window.tasks_running() == 0; })) return false;
        window.poll();
    } while (window.tasks_running() > 0);
    settle();
    return true;
}

bool save_png(QWidget& widget, const std::filesystem::path& file) {
    if (!widget.grab().save(to_qt(file), "PNG")) {
        std::cerr << "could not write " << file << '\n';
        return false;
    }
    std::cout << file.string() << '\n';
    return true;
}

bool draw_both_sizes(App& window, const std::filesystem::path& folder, const std::string& name) {
    bool saved = true;
    for (const QSize size : {QSize(SMALLEST_WIDTH, SMALLEST_HEIGHT), QSize(WINDOW_WIDTH, WINDOW_HEIGHT)}) {
        window.resize(size);
        settle();
        const std::string file = name + "-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png";
        // save_png() stands left of && so that the second size is still drawn when the first could
        // not be written.
        saved = save_png(window, folder / file) && saved;
    }
    return saved;
}

}  // namespace app::scripted
