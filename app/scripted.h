// The window driven by a program instead of a person: the tools that draw it to pictures and the
// benchmark that times it. Its settings and error log go to a scratch folder, never the user's own;
// every question is answered yes and every message passed over.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QTemporaryDir>
#include <QWidget>

#include "app/app.h"

namespace app::scripted {

// The window, shown. Made after the QApplication.
class Window {
public:
    Window();
    App& app() { return *window_; }

private:
    QTemporaryDir scratch_;  // APPDATA while the window lives
    std::unique_ptr<App> window_;
};

// Runs the event loop for `ms` milliseconds, so that layouts and paints catch up.
void settle(int ms = 50);
// Runs the event loop until `done` holds; false when ten minutes pass first.
bool wait_for(const std::function<bool()>& done);
// Waits until no background task runs and the queue is drained, then settles. A handler may start a
// further task (a rename reads its copy), so it waits again until nothing is left.
bool wait_for_tasks(App& window);

// Writes what `widget` shows now to a PNG file and names the file on the standard output.
bool save_png(QWidget& widget, const std::filesystem::path& file);
// The window at its smallest and at its starting size, as NAME-980x700.png and NAME-1180x780.png.
bool draw_both_sizes(App& window, const std::filesystem::path& folder, const std::string& name);

}  // namespace app::scripted
