// The background tasks of the "Transfer changes" tab and the records their events carry: reading the
// main document, reading the rider, and running a transfer with its report. Nothing here touches a
// widget; each task runs on its own thread and returns its event.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/events.h"
#include "engine/results/results.h"
#include "engine/styles/list_health.h"
#include "engine/transfer/driver.h"

namespace app {

// "main-info": the main document's description and its list statistics (none without a numbering part).
struct MainInfo {
    std::string description;
    std::optional<engine::ListStats> health;
};

// "rider-info": tracked changes and comments added together per author, and the comments alone. The
// comments travel in the event rather than being stored by the task, so the window's state is only
// ever written on its own thread.
struct RiderInfo {
    std::map<std::string, int> counts;
    std::map<std::string, int> comments;
};

// What a transfer needs, copied from the window when "Run transfer" is pressed, so that choosing
// another rider meanwhile changes nothing under the running task.
struct TransferRequest {
    std::filesystem::path rider;
    std::filesystem::path main;
    std::filesystem::path out;
    std::set<std::string> selected;
    bool comments = true;
    bool clean_lists = false;
    std::vector<std::u32string> labels;
    bool rider_styles = false;
    std::map<std::string, int> author_counts;  // the rider's authors, to list the ones left out
};

// One row of the "To check" list, worded on the task's thread so that a run with thousands of items
// does not hold up the window.
struct ResultRow {
    std::string where;
    std::string author;
    std::string change;   // describe(group)
    std::string reason;
    std::string context;  // the first record's paragraph, for the detail line
    const char* tag;      // "review", "skipped" or "unsupported"
};

// "done": the outcome of a run (its records and sections), with what the results panel shows.
struct TransferDone {
    std::shared_ptr<const engine::TransferOutcome> outcome;
    double seconds = 0;
    std::filesystem::path out;
    std::filesystem::path report_path;
    std::vector<ResultRow> rows;
};

// The latest stage of a running transfer, written by the task and read by the window's poll.
class ProgressSlot {
public:
    void set(const engine::TransferProgress& progress);
    std::optional<engine::TransferProgress> get() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::optional<engine::TransferProgress> latest_;
};

// The description under the main document's field: "12,408 words, about 25 pages, already has 3
// tracked changes", and on a second line "41 list templates, 27 unused" when it has lists. Throws
// NotADocx for a package without a document part.
Event read_main(const std::filesystem::path& path);
Event read_rider(const std::filesystem::path& path);
// Runs the transfer, writes its report beside the result and returns the "done" event.
Event do_transfer(const TransferRequest& request, const std::shared_ptr<ProgressSlot>& progress);

// The report's path: the result's without its last extension, followed by " - report.txt".
std::filesystem::path report_path_for(const std::filesystem::path& out);
// The rows of the "To check" list, in the order the results panel lists them.
std::vector<ResultRow> result_rows(const engine::Sections& sections);

}  // namespace app
