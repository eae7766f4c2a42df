// Reading the two documents and running a transfer, on background threads.
#include "app/transfer_tasks.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "app/failures.h"
#include "app/look.h"
#include "app/platform.h"
#include "engine/package/census.h"
#include "engine/package/errors.h"
#include "engine/package/package.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"
#include "engine/results/report.h"

namespace app {
namespace {

std::string s(const QString& text) { return text.toStdString(); }

// An array of one name, the form has_ancestor_in takes, used to tell an outermost paragraph from
// one nested inside another.
constexpr engine::QName PARAGRAPH[] = {engine::w("p")};

// Counts the spaces in the normalised text and adds one, so "one two three" has two spaces and
// gives 3. This relies on normalise leaving single spaces between words and none at the ends.
// Empty text returns early, or it would count as one word.
long long word_count(std::u32string_view text) {
    const std::u32string words = engine::normalise(text);
    if (words.empty()) return 0;
    long long count = 1;
    for (const char32_t c : words)
        if (c == U' ') ++count;
    return count;
}

void write_report(const std::filesystem::path& path, const std::string& text) {
    // Text mode gives the platform's line ends.
    std::FILE* file = open_file(path, "w");
    if (file == nullptr) throw std::system_error(errno, std::generic_category(), path.string());
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose can change errno, so the write's error is saved first. The file is closed even after
    // a failed write, and a failed close counts as an error too, because buffered text may reach
    // the disk only then.
    const int error = errno;
    if (std::fclose(file) != 0 || !written)
        throw std::system_error(written ? errno : error, std::generic_category(), path.string());
}

}  // namespace

// Overwrites the previous stage instead of queueing it, so a reader sees just the latest and may
// miss short ones. The mutex is needed because the transfer's thread writes while another thread
// may read; get() returns a copy made under the lock.
void ProgressSlot::set(const engine::TransferProgress& progress) {
    const std::lock_guard<std::mutex> lock(mutex_);
    latest_ = progress;
}

std::optional<engine::TransferProgress> ProgressSlot::get() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return latest_;
}

void ProgressSlot::clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    latest_.reset();
}

// Builds the description and list health in a single pass over the parts and returns them as a
// "main-info" event. It touches no widgets, since it runs off the window's thread, and failures
// leave as exceptions.
Event read_main(const std::filesystem::path& path) {
    check_input(path);
    const engine::Package package = engine::Package::open(path);
    // Each story part is read once, and counted as it is read: the words of every paragraph of the
    // document part, the tracked changes and the lists named in every part. Once an outermost
    // paragraph has been counted (with any paragraph inside it), its content is let go, so a long
    // document never stands whole in memory.
    long long words = 0;
    long long existing = 0;
    std::set<std::string> list_ids;
    const engine::PartsMap parts = engine::load_parts(package, [&](const std::string& part, engine::Element finished) {
        if (finished.is_any(engine::REVISION_TAGS)) ++existing;
        // A set, because many paragraphs name the same list and each should count as used just
        // once.
        if (finished.is(engine::w("numId")))
            if (std::optional<std::string> value = finished.attribute(engine::w("val"))) list_ids.insert(*value);
        if (!finished.is(engine::w("p"))) return;
        if (part == "word/document.xml") words += word_count(engine::visible_text(finished));
        if (!finished.has_ancestor_in(PARAGRAPH)) finished.remove_children();
    });
    if (parts.find("word/document.xml") == nullptr) throw NotADocx(path.string() + " has no document part.");

    // Half a page goes to the even neighbour: 1,250 words make 2 pages, 1,750 make 4.
    const long long pages = std::max(1LL, static_cast<long long>(std::nearbyint(static_cast<double>(words) / 500.0)));

    QString description = grouped(words) + " words, about " + counted(pages, "page");
    if (existing != 0) description += ", already has " + counted(existing, "tracked change");
    MainInfo info;
    info.health = engine::list_health(package, list_ids);
    if (info.health)
        description += "\n" + counted(info.health->templates, "list template") + ", " +
                       grouped(info.health->unused_templates) + " unused";
    info.description = s(description);
    return Event{"main-info", std::move(info), {}, {}};
}

// counts holds each author's total with comments included, while comments has entries only for
// authors who made some. The setup panel depends on both: it subtracts one from the other and
// treats a missing entry as 0.
Event read_rider(const std::filesystem::path& path) {
    check_input(path);
    const engine::Package package = engine::Package::open(path);
    // An empty file opens as an empty archive; without a document part it is no Word document.
    const std::vector<std::string>& names = package.names();
    if (std::find(names.begin(), names.end(), "word/document.xml") == names.end())
        throw NotADocx(path.string() + " has no document part.");
    RiderInfo info;
    for (const auto& [author, activity] : engine::author_activity(package)) {
        info.counts[author] = activity.total();
        if (activity.comments != 0) info.comments[author] = activity.comments;
    }
    return Event{"rider-info", std::move(info), {}, {}};
}

// Puts the report beside the result: "Deal.docx" gives "Deal - report.txt". Only the last
// extension is dropped, so "Deal.v2.docx" gives "Deal.v2 - report.txt".
std::filesystem::path report_path_for(const std::filesystem::path& out) {
    std::filesystem::path report = out;
    report.replace_filename(out.stem().string() + " - report.txt");
    return report;
}

// Makes one row per group, with place, author and context taken from its first change, so a group
// must not be empty. Rows needing review come first, then skipped ones, then unsupported ones.
// Applied groups are left out, except those with a copied comment that carries a note.
std::vector<ResultRow> result_rows(const engine::Sections& sections) {
    std::vector<ResultRow> rows;
    auto add = [&rows](const engine::Item& group, std::string reason, const char* tag) {
        const engine::Change& first = *group.front();
        rows.push_back({first.where, first.author, engine::describe(group), std::move(reason),
                        first.context, tag});
    };
    auto first_reason = [](const engine::Item& group) {
        for (const engine::Change* record : group)
            if (!record->reason.empty()) return record->reason;
        return std::string();
    };
    // Returns a reference, so a missing section needs an empty list that outlives the call; the
    // static one serves for that.
    auto section = [&sections](const char* name) -> const std::vector<engine::Item>& {
        static const std::vector<engine::Item> none;
        const std::vector<engine::Item>* found = sections.find(name);
        return found != nullptr ? *found : none;
    };
    for (const engine::Item& group : section("review")) add(group, first_reason(group), "review");
    for (const engine::Item& group : section("applied"))
        for (const engine::Change* record : group)
            if (record->kind == engine::Kind::comment && !record->note.empty()) {
                add(group, "Copied, but " + record->note + ".", "review");
                // One row is enough for a group, even if several of its comments carry notes.
                break;
            }
    for (const engine::Item& group : section("already")) add(group, first_reason(group), "skipped");
    for (const engine::Item& group : section("skipped")) add(group, first_reason(group), "skipped");
    for (const engine::Item& group : section("not-transferred")) add(group, first_reason(group), "unsupported");
    return rows;
}

// The inputs and the report's path are checked before the transfer starts, so a clash with an
// original stops the job before the engine is called. The report is built afterwards because it
// needs the outcome and the time taken.
Event do_transfer(const TransferRequest& request, const std::shared_ptr<ProgressSlot>& progress) {
    const auto started = std::chrono::steady_clock::now();
    check_input(request.rider);
    check_input(request.main);
    const std::filesystem::path report_path = report_path_for(request.out);
    // The report must not land on an input either, however its path is spelled.
    if (engine::same_file(report_path, request.rider) || engine::same_file(report_path, request.main))
        throw engine::Error(engine::OVERWRITES_ORIGINALS);

    engine::TransferOptions options;
    options.comments = request.comments;
    options.clean_lists = request.clean_lists;
    options.ignore_labels = request.labels;
    options.use_rider_style_definitions = request.rider_styles;
    // The callback holds its own shared_ptr, so the slot stays alive for as long as the engine may
    // call it, whatever happens to the page. A null slot simply means no progress is reported.
    if (progress) options.progress = [progress](const engine::TransferProgress& stage) { progress->set(stage); };
    auto outcome = std::make_shared<engine::TransferOutcome>(
        engine::transfer_documents(request.rider, request.main, request.out, request.selected, options));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const std::vector<std::string> included(request.selected.begin(), request.selected.end());
    std::vector<std::string> excluded;
    // Authors in the rider's counts who weren't selected are listed as excluded, so the report
    // accounts for everyone found.
    for (const auto& [author, count] : request.author_counts)
        if (request.selected.count(author) == 0) excluded.push_back(author);
    write_report(report_path, engine::build_report(outcome->sections, {request.rider, request.main, request.out}, included,
                                                   excluded, outcome->check, outcome->comments_added, seconds,
                                                   outcome->health));

    TransferDone done;
    // The rows are built before outcome is moved on the next line; after the move the pointer is
    // empty and must not be used.
    done.rows = result_rows(outcome->sections);
    done.outcome = std::move(outcome);
    done.seconds = seconds;
    done.out = request.out;
    done.report_path = report_path;
    return Event{"done", std::move(done), {}, {}};
}

}  // namespace app
