// How responsive the window stays while large documents are read and transferred: the longest gap
// between two passes of the event queue's 100 ms timer, measured on the real window (offscreen) with
// its background tasks, while the main document and the rider are read, while the transfer runs, and
// across the pass that shows the results.
//
//   app_responsiveness MAIN.docx RIDER.docx OUT_FOLDER
//
// Prints one line per phase: passes, the longest gap and the 99th percentile, in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include "app/app.h"
#include "app/scripted.h"
#include "app/transfer_page.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Phase {
    const char* name;
    std::vector<double> gaps;  // milliseconds between consecutive passes
};

void report(const Phase& phase) {
    std::vector<double> gaps = phase.gaps;
    std::sort(gaps.begin(), gaps.end());
    const double longest = gaps.empty() ? 0 : gaps.back();
    const double p99 = gaps.empty() ? 0 : gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)];
    std::printf("%-22s passes %5zu   longest gap %7.1f ms   99th percentile %7.1f ms\n", phase.name, gaps.size() + 1,
                longest, p99);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: app_responsiveness MAIN.docx RIDER.docx OUT_FOLDER\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set up as the application itself is, its allocator included.
    app::prepare_process();
    QApplication application(argc, argv);
    app::scripted::Window scripted;
    app::App& window = scripted.app();
    app::TransferPage& page = window.transfer_page();
    // The first paint loads the fonts and polishes every widget once; that is start-up, not a task.
    QElapsedTimer warm;
    warm.start();
    while (warm.elapsed() < 1000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }

    Phase* current = nullptr;
    Clock::time_point last{};
    window.after_poll = [&] {
        const Clock::time_point now = Clock::now();
        if (current != nullptr && last != Clock::time_point{})
            current->gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    };
    auto run_until = [&](Phase& phase, const std::function<bool()>& done) {
        current = &phase;
        last = {};
        while (!done()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        // Two more passes, so the pass that handled the last event is measured too.
        const std::size_t seen = phase.gaps.size();
        while (phase.gaps.size() < seen + 2) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        current = nullptr;
    };

    Phase reading{"reading both", {}};
    const auto read_started = Clock::now();
    page.set_main(argv[1]);
    page.set_rider(argv[2]);
    run_until(reading, [&] { return window.tasks_running() == 0; });
    const double read_seconds = std::chrono::duration<double>(Clock::now() - read_started).count();
    if (page.author_rows().empty()) {
        std::fprintf(stderr, "the documents could not be read: %s\n", window.status().toStdString().c_str());
        return 1;
    }

    const std::filesystem::path out = std::filesystem::path(argv[3]) / "responsiveness result.docx";
    page.set_output(out);
    Phase transfer{"transfer and results", {}};
    const auto started = Clock::now();
    page.run();
    run_until(transfer, [&] { return !page.busy(); });
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

    std::printf("%s\n", window.status().toStdString().c_str());
    std::printf("reading took %.1f s, the transfer %.1f s; %d rows listed\n", read_seconds, seconds,
                page.widgets().list->topLevelItemCount());
    report(reading);
    report(transfer);
    return 0;
}
