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

#include "app/about.h"
#include "app/app.h"
#include "app/constants.h"
#include "app/rename_page.h"
#include "app/scripted.h"

using app::scripted::draw_both_sizes;
using app::scripted::settle;
using app::scripted::wait_for_tasks;

namespace {

bool draw_window(app::SmallWindow& small, const std::filesystem::path& file) {
    small.show();
    settle();
    const bool saved = app::scripted::save_png(small, file);
    small.close();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    app::prepare_process();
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

    app::scripted::Window scripted;
    app::App& window = scripted.app();
    if (!draw_both_sizes(window, out, "transfer-1-empty")) return 1;

    window.tabs()->setCurrentIndex(1);
    app::RenamePage& page = window.rename_page();
    if (!draw_both_sizes(window, out, "rename-1-empty")) return 1;

    page.set_document(lease);
    if (!wait_for_tasks(window) || page.names().size() < 2) return 1;
    const std::string wrong = page.names().back().first;
    page.tick(wrong, true);
    page.widgets().new_name->setText("Ben Example");
    page.widgets().initials->setText("BE");
    if (!draw_both_sizes(window, out, "rename-2-names")) return 1;

    page.run_rename();
    if (!wait_for_tasks(window) || !page.last_out()) return 1;
    if (!draw_both_sizes(window, out, "rename-3-done")) return 1;

    window.resize(app::WINDOW_WIDTH, app::WINDOW_HEIGHT);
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
