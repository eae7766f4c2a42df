// Renders the window in its main states to PNG pictures on whatever platform Qt runs on (the
// offscreen one in `make screenshots`), so the look can be checked without a display:
//
//   corvalen-screenshots OUT_FOLDER EXAMPLES_FOLDER DRIFTED_MAIN [LARGE_FOLDER]
//
// EXAMPLES_FOLDER holds main.docx and rider.docx; DRIFTED_MAIN is a main document with untracked
// edits (tools/make_screenshot_pair.py); LARGE_FOLDER, when given, holds a large main.docx and
// rider.docx whose transfer lasts long enough to be caught running. Each state is drawn at the
// smallest window size and at the starting size.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include "app/app.h"
#include "app/transfer_page.h"
#include "engine/package/xml.h"

namespace {

void settle(int ms = 50) {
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
        if (timer.elapsed() > 600000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

bool wait_for_tasks(app::App& window) {
    const bool finished = wait_for([&] { return window.tasks_running() == 0; });
    window.poll();
    settle();
    return finished;
}

void draw(app::App& window, const std::filesystem::path& folder, const std::string& name) {
    for (const QSize size : {QSize(980, 700), QSize(1180, 780)}) {
        window.resize(size);
        settle();
        const std::filesystem::path file =
            folder / (name + "-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png");
        if (!window.grab().save(app::to_qt(file), "PNG")) std::cerr << "could not write " << file << '\n';
        else std::cout << file.string() << '\n';
    }
}

}  // namespace

int main(int argc, char** argv) {
    engine::initialise_xml();
    QApplication application(argc, argv);
    if (argc < 4) {
        std::cerr << "usage: corvalen-screenshots OUT_FOLDER EXAMPLES_FOLDER DRIFTED_MAIN [LARGE_FOLDER]\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::filesystem::path examples = argv[2];
    const std::filesystem::path drifted = argv[3];
    const std::filesystem::path large = argc > 4 ? std::filesystem::path(argv[4]) : examples;
    std::filesystem::create_directories(out / "results");

    // Settings and logs stay in a scratch folder, away from the user's own.
    QTemporaryDir scratch;
    qputenv("APPDATA", scratch.path().toUtf8());

    app::Dialogs dialogs;
    dialogs.ask_yes_no = [](QWidget*, const QString&, const QString&) { return true; };
    dialogs.error = dialogs.info = dialogs.warning = [](QWidget*, const QString&, const QString&) {};
    app::App window(dialogs);
    window.show();
    app::TransferPage& page = window.transfer_page();
    draw(window, out, "1-empty");

    page.set_main(examples / "main.docx");
    page.set_rider(examples / "rider.docx");
    if (!wait_for_tasks(window)) return 1;
    page.set_output(out / "results" / "main v2.docx");
    draw(window, out, "2-chosen");

    page.set_main(large / "main.docx");
    page.set_rider(large / "rider.docx");
    if (!wait_for_tasks(window)) return 1;
    page.set_output(out / "results" / "large v2.docx");
    page.run();
    // Caught once the bar knows its share, or at the start when the run is too quick for that.
    wait_for([&] { return !page.busy() || page.widgets().progress->maximum() > 0; });
    if (page.busy()) draw(window, out, "3-running");
    if (!wait_for([&] { return !page.busy(); })) return 1;

    page.set_main(drifted);
    page.set_rider(examples / "rider.docx");
    if (!wait_for_tasks(window)) return 1;
    page.set_output(out / "results" / "drifted v2.docx");
    page.run();
    if (!wait_for([&] { return !page.busy(); })) return 1;
    settle();
    if (page.widgets().list->topLevelItemCount() > 0)
        page.widgets().list->setCurrentItem(page.widgets().list->topLevelItem(0));
    draw(window, out, "4-finished");
    return 0;
}
