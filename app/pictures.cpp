// Draws the "Rename author" tab, the about window and the feedback window to PNG pictures on whatever
// platform Qt runs on (the offscreen one during the build), for checking the look and for the user guide:
//
//   corvalen-pictures OUT_FOLDER DOCUMENT
//
// DOCUMENT is a .docx with tracked changes by at least two names; it is copied into OUT_FOLDER as
// "Lease.docx" and renamed there, so the given file is never written. The window states are drawn at
// the smallest window size and at the starting size.
#include <filesystem>
#include <iostream>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include "app/about.h"
#include "app/app.h"
#include "app/rename_page.h"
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

bool wait_for_tasks(app::App& window) {
    QElapsedTimer timer;
    timer.start();
    // A rename starts the reading of its copy, so the queue is drained until nothing runs any more.
    do {
        while (window.tasks_running() > 0) {
            if (timer.elapsed() > 600000) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        window.poll();
    } while (window.tasks_running() > 0);
    settle();
    return true;
}

bool save(QWidget& widget, const std::filesystem::path& file) {
    if (!widget.grab().save(app::to_qt(file), "PNG")) {
        std::cerr << "could not write " << file << '\n';
        return false;
    }
    std::cout << file.string() << '\n';
    return true;
}

bool draw(app::App& window, const std::filesystem::path& folder, const std::string& name) {
    bool saved = true;
    for (const QSize size : {QSize(980, 700), QSize(1180, 780)}) {
        window.resize(size);
        settle();
        saved = save(window, folder / (name + "-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                       ".png")) && saved;
    }
    return saved;
}

bool draw_window(app::SmallWindow& small, const std::filesystem::path& file) {
    small.show();
    settle();
    const bool saved = save(small, file);
    small.close();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    engine::initialise_xml();
    QApplication application(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: corvalen-pictures OUT_FOLDER DOCUMENT\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out / "work");
    const std::filesystem::path lease = out / "work" / "Lease.docx";
    std::filesystem::copy_file(argv[2], lease, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(out / "work" / "Lease - renamed.docx");

    // Settings and logs stay in a scratch folder, away from the user's own.
    QTemporaryDir scratch;
    qputenv("APPDATA", scratch.path().toUtf8());

    app::Dialogs dialogs;
    dialogs.ask_yes_no = [](QWidget*, const QString&, const QString&) { return true; };
    dialogs.error = dialogs.info = dialogs.warning = [](QWidget*, const QString&, const QString&) {};
    app::App window(dialogs);
    window.show();
    if (!draw(window, out, "transfer-1-empty")) return 1;

    window.tabs()->setCurrentIndex(1);
    app::RenamePage& page = window.rename_page();
    if (!draw(window, out, "rename-1-empty")) return 1;

    page.set_document(lease);
    if (!wait_for_tasks(window) || page.names().size() < 2) return 1;
    const std::string wrong = page.names().back().first;
    page.tick(wrong, true);
    page.widgets().new_name->setText("Ben Example");
    page.widgets().initials->setText("BE");
    if (!draw(window, out, "rename-2-names")) return 1;

    page.run_rename();
    if (!wait_for_tasks(window) || !page.last_out()) return 1;
    if (!draw(window, out, "rename-3-done")) return 1;

    window.resize(1180, 780);
    settle();
    app::AboutWindow about(window);
    if (!draw_window(about, out / "about.png")) return 1;
    app::FeedbackWindow feedback(window);
    feedback.rate(0, 4);
    feedback.rate(1, 5);
    feedback.rate(2, 4);
    feedback.widgets().time_by_hand->setText("About two hours");
    feedback.widgets().choices[0]->setChecked(true);
    feedback.widgets().worked_well->setPlainText("The report listed the two changes I had to place myself.");
    if (!draw_window(feedback, out / "feedback.png")) return 1;
    return 0;
}
