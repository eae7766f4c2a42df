// Renders the window in its main states to PNG pictures on whatever platform Qt runs on (the
// offscreen one in `make screenshots`), so the look can be checked without a display:
//
//   corvalen-screenshots OUT_FOLDER EXAMPLES_FOLDER DRIFTED_MAIN [LARGE_FOLDER]
//
// EXAMPLES_FOLDER holds main.docx and rider.docx; DRIFTED_MAIN is a main document with untracked
// edits (tools/make_screenshot_pair.py); LARGE_FOLDER, when given, holds a large main.docx and
// rider.docx whose transfer lasts long enough to be caught running. Each state is drawn at the
// smallest window size and at the starting size.
#include <filesystem>
#include <iostream>

#include <QApplication>

#include "app/app.h"
#include "app/scripted.h"
#include "app/transfer_page.h"

using app::scripted::draw_both_sizes;
using app::scripted::settle;
using app::scripted::wait_for;
using app::scripted::wait_for_tasks;

int main(int argc, char** argv) {
    app::prepare_process();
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

    app::scripted::Window scripted;
    app::App& window = scripted.app();
    app::TransferPage& page = window.transfer_page();
    if (!draw_both_sizes(window, out, "1-empty")) return 1;

    page.set_main(examples / "main.docx");
    page.set_rider(examples / "rider.docx");
    if (!wait_for_tasks(window)) return 1;
    page.set_output(out / "results" / "main v2.docx");
    if (!draw_both_sizes(window, out, "2-chosen")) return 1;

    page.set_main(large / "main.docx");
    page.set_rider(large / "rider.docx");
    if (!wait_for_tasks(window)) return 1;
    page.set_output(out / "results" / "large v2.docx");
    page.run();
    // Caught once the bar knows its share, or at the start when the run is too quick for that.
    wait_for([&] { return !page.busy() || page.widgets().progress->maximum() > 0; });
    if (page.busy() && !draw_both_sizes(window, out, "3-running")) return 1;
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
    return draw_both_sizes(window, out, "4-finished") ? 0 : 1;
}
