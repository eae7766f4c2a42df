// The results panel of the "Transfer changes" tab, and running a transfer: its checks, the question
// before replacing a file, the progress while it runs, and what it did.
#include <charconv>

#include <QHBoxLayout>
#include <QHeaderView>

#include "app/app.h"
#include "app/constants.h"
#include "app/failures.h"
#include "app/look.h"
#include "app/transfer_page.h"
#include "engine/package/records.h"
#include "engine/package/vocabulary.h"
#include "engine/results/report.h"
#include "engine/rider/notes.h"
#include "engine/package/text.h"

namespace app {
namespace {

// Shared by build_results() and start_again(), so a page that was reset reads the same as a new
// one.
constexpr const char* NOT_RUN = "Nothing has been run yet.";
constexpr const char* EMPTY_TILE = "–";

QString q(const std::string& text) { return QString::fromStdString(text); }

// The key serves twice: it finds the count label in ui_.tiles, and it is also the name of a
// section of the outcome. A key changed here has to change in show_results() as well.
struct Tile {
    const char* key;
    const char* caption;
    const char* tone;
};
constexpr Tile TILES[] = {
    {"applied", "applied", "APPLIED"},
    {"review", "need your review", "REDLINE"},
    {"skipped", "left out", "MUTED"},
    {"not-transferred", "not supported yet", "MUTED"},
};

// A section that is absent counts as 0, so an outcome without, say, any "review" part still fills
// its tile with a number.
std::size_t groups_in(const engine::Sections& sections, const char* name) {
    const std::vector<engine::Item>* items = sections.find(name);
    return items != nullptr ? items->size() : 0;
}

// No summary gives an empty text, which leaves the label blank. A rider that looks like another
// document gets its own warning before any counting, because a number of places would mean little
// there. Otherwise the first repeated replacement, if there is one, serves as the example.
QString untracked_warning(const std::optional<engine::UntrackedSummary>& untracked) {
    if (!untracked) return QString();
    if (untracked->different)
        return "⚠ The rider looks like a different document or a very different version. Check you chose the right "
               "files. Click for details.";
    QString text = QString("⚠ The rider also differs in %1 place%2 that aren't tracked changes")
                       .arg(untracked->places)
                       .arg(untracked->places == 1 ? "" : "s");
    if (!untracked->repeated.empty()) {
        const engine::RepeatedReplacement& first = untracked->repeated.front();
        text += QString(" (e.g. \"%1\" replaced by \"%2\" %3 times)").arg(q(first.old_words), q(first.new_words)).arg(first.count);
    }
    return text + ". These aren't in the result. Click for details.";
}

QString stage_text(const engine::TransferProgress& progress) {
    using Stage = engine::TransferProgress::Stage;
    switch (progress.stage) {
        case Stage::reading: return "Reading the documents…";
        case Stage::transferring:
            // The three values go in with one arg() call, which replaces the markers in a single
            // pass. Chained calls would also replace a marker that came in with the pool's text.
            return QString("%1: %2 of %3 paragraphs").arg(q(progress.pool), grouped(static_cast<long long>(progress.done)),
                                                           grouped(static_cast<long long>(progress.total)));
        case Stage::checking: return "Running the self-check…";
        case Stage::saving: return "Saving the result…";
    }
    // The four cases above each return, so this is reached just by a value outside them.
    return QString();
}

}  // namespace

QFrame* TransferPage::build_results() {
    // Giving the frame to the layout installs it there, and the widgets added afterwards become
    // the frame's children, which then owns and deletes them.
    auto* column = new QVBoxLayout(results_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addWidget(styled_label("Results", "Section"));

    auto* tiles = new QHBoxLayout;
    tiles->setContentsMargins(0, 10, 0, 4);
    tiles->setSpacing(26);
    for (const Tile& tile : TILES) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(0);
        QLabel* count = styled_label(EMPTY_TILE, "Big");
        count->setProperty("tone", tile.tone);
        stack->addWidget(count);
        stack->addWidget(styled_label(tile.caption, "BigLabel"));
        tiles->addLayout(stack);
        // Kept under its key so that show_results() and clear_results() can change the number
        // later without searching the layout.
        ui_.tiles[tile.key] = count;
    }
    tiles->addStretch(1);
    column->addLayout(tiles);

    ui_.self_check = wrapped_label(NOT_RUN, "Info", 560);
    ui_.self_check->setContentsMargins(0, 6, 0, 0);
    column->addWidget(ui_.self_check);
    // The callback can stay connected while the text is empty, because show_untracked() returns at
    // once when there is no summary.
    ui_.untracked = new LinkLabel(QString(), "Warning", [this] { show_untracked(); }, 560);
    ui_.untracked->setContentsMargins(0, 4, 0, 0);
    column->addWidget(ui_.untracked);
    ui_.lists = wrapped_label(QString(), "Info", 560);
    ui_.lists->setContentsMargins(0, 2, 0, 10);
    column->addWidget(ui_.lists);
    column->addWidget(styled_label("To check", "StepTitle"));

    ui_.list = new QTreeWidget;
    // Four is repeated in show_results(), both in the texts of an item and in the loop that
    // colours its columns, so a new column has to be added there too.
    ui_.list->setColumnCount(4);
    ui_.list->setHeaderLabels({"Where", "Author", "Change", "Why"});
    ui_.list->setRootIsDecorated(false);
    // Lets Qt measure one row and use its height for the rest, which keeps a long list quick. It
    // requires rows of one line each.
    ui_.list->setUniformRowHeights(true);
    ui_.list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The bar keeps its place when it is not needed, so the stretched columns do not change width
    // as the list fills or empties.
    ui_.list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui_.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui_.list->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = ui_.list->header();
    header->setMinimumSectionSize(60);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Change and Why share the remaining width through their own Stretch mode below. Where and
    // Author keep a width the user can drag.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    ui_.list->setColumnWidth(0, 80);
    ui_.list->setColumnWidth(1, 100);
    // Also fires when a selected row is removed by clearing the list. show_detail() therefore has
    // to cope with an empty selection.
    QObject::connect(ui_.list, &QTreeWidget::itemSelectionChanged, results_, [this] { show_detail(); });
    auto* list_margin = new QVBoxLayout;
    list_margin->setContentsMargins(0, 6, 0, 0);
    list_margin->addWidget(ui_.list);
    // The list's stretch factor of 1 gives it the spare height of the panel, while the parts with
    // no factor keep the height they ask for.
    column->addLayout(list_margin, 1);

    ui_.detail = wrapped_label(QString(), "Info", 560);
    ui_.detail->setContentsMargins(0, 6, 0, 0);
    column->addWidget(ui_.detail);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 10, 0, 0);
    buttons->setSpacing(8);
    ui_.open_result = new QPushButton("Open result in Word");
    ui_.open_report = new QPushButton("Open report");
    ui_.open_folder = new QPushButton("Open folder");
    // The path is looked up when the button is clicked and not when it is connected, so the
    // buttons always follow the latest finished run. Before there is one they are disabled, and
    // the empty path is a fallback.
    QObject::connect(ui_.open_result, &QPushButton::clicked, results_, [this] { window_.open(last_output_.value_or(std::filesystem::path())); });
    QObject::connect(ui_.open_report, &QPushButton::clicked, results_, [this] { window_.open(last_report_.value_or(std::filesystem::path())); });
    QObject::connect(ui_.open_folder, &QPushButton::clicked, results_, [this] {
        window_.open(last_output_ ? last_output_->parent_path() : std::filesystem::path());
    });
    for (QPushButton* button : {ui_.open_result, ui_.open_report, ui_.open_folder}) {
        button->setEnabled(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    return results_;
}

// run() turns this on, and show_results() or on_transfer_error() turns it off. The Run button is
// not touched here, so those callers have to bring it up to date themselves.
void TransferPage::set_busy(bool busy) {
    busy_ = busy;
    ui_.progress->setVisible(busy);
    ui_.stage->setVisible(busy);
    ui_.start_again->setEnabled(!busy);
    if (busy) {
        // Drops the last progress of an earlier run. Otherwise show_progress() could show its
        // stage before the new task has reported anything.
        progress_->clear();
        // A range of 0 to 0 makes Qt show a bar that moves back and forth, which suits a time when
        // the total is not known.
        ui_.progress->setRange(0, 0);
        ui_.stage->setText(stage_text({}));
    }
}

// Copies the task's latest progress to the widgets. Does nothing once the run is over, so a late
// call cannot overwrite the page, nor before the task has made its first report.
void TransferPage::show_progress() {
    if (!busy_) return;
    const std::optional<engine::TransferProgress> progress = progress_->get();
    if (!progress) return;
    ui_.stage->setText(stage_text(*progress));
    if (progress->stage == engine::TransferProgress::Stage::transferring && progress->total > 0) {
        // The share is known: the bar stops moving back and forth and fills.
        const int total = static_cast<int>(std::min<std::size_t>(progress->total, 1 << 30));
        if (ui_.progress->maximum() != total) ui_.progress->setRange(0, total);
        ui_.progress->setValue(static_cast<int>(std::min<std::size_t>(progress->done, static_cast<std::size_t>(total))));
    } else if (ui_.progress->maximum() != 0) {
        // Checking and saving have no known share, so the bar goes back to moving. The test above
        // avoids setting the same range again on each call.
        ui_.progress->setRange(0, 0);
    }
}

// The list and rows_ have to be emptied together, since show_detail() uses a row's position in one
// as an index into the other. The self-check line and the two notes under it are left alone, so
// start_again() resets those itself.
void TransferPage::clear_results() {
    for (auto& [key, tile] : ui_.tiles) tile->setText(EMPTY_TILE);
    ui_.list->clear();
    rows_.clear();
    outcome_.reset();
    ui_.detail->clear();
}

// The checks and the question come first, while nothing has changed, so returning early leaves the
// page and the previous results as they were. After that the inputs are copied into a request and
// the work goes to a background task.
void TransferPage::run() {
    if (problem()) return;
    // With an error code, exists() answers false instead of throwing when the path cannot be
    // examined. A real obstacle then shows up when the result is saved.
    std::error_code error;
    // The consent is for one particular path. If the output has moved on since, for example to the
    // next version after a run, the stored path no longer matches and the question is asked.
    if (std::filesystem::exists(out_path_, error) && (!confirmed_out_ || *confirmed_out_ != out_path_)) {
        const QString question = QString("%1 already exists in %2.\n\nDo you want to replace it with the new result?")
                                     .arg(to_qt(out_path_.filename()), to_qt(out_path_.parent_path()));
        if (!window_.dialogs.ask_yes_no(&window_, "Replace the existing file?", question)) {
            window_.set_status("Not run. Choose a different name to save the result as.");
            return;
        }
    }
    const std::vector<std::string> selected = selected_authors();

    ui_.run->setEnabled(false);
    set_busy(true);
    QStringList names;
    for (const std::string& name : selected) names << q(name);
    window_.set_status("Transferring changes by " + names.join(", ") + "…");
    clear_results();

    // Saved before the transfer starts, so these choices are remembered even if it fails.
    window_.settings["ignore"] = ui_.ignore->text().toStdString();
    window_.settings["rider_styles"] = ui_.rider_styles->isChecked();
    window_.save_settings();

    // Widgets may be read on the interface's thread alone, so what the task needs is taken from
    // them here. Later changes on the page do not affect a transfer already under way.
    TransferRequest request;
    request.rider = rider_path_;
    request.main = main_path_;
    request.out = out_path_;
    request.selected = std::set<std::string>(selected.begin(), selected.end());
    request.comments = ui_.add_comments->isChecked();
    request.clean_lists = ui_.clean_lists->isChecked();
    request.labels = engine::parse_labels(engine::to_utf32(ui_.ignore->text().toStdString()));
    request.rider_styles = ui_.rider_styles->isChecked();
    request.author_counts = author_counts_;  // a copy: another rider may be chosen while this runs
    // The lambda holds its own copy of the request and does not capture the page. The progress
    // object is the one thing both sides use: the task reports to it and show_progress() reads it.
    window_.background("_do_transfer", [request, progress = progress_] { return do_transfer(request, progress); });
}

void TransferPage::show_results(const TransferDone& done) {
    set_busy(false);
    const engine::TransferOutcome& outcome = *done.outcome;
    const engine::Sections& sections = outcome.sections;

    // These are numbers of groups, so several changes reported as one item count once.
    ui_.tiles["applied"]->setText(grouped(static_cast<long long>(groups_in(sections, "applied"))));
    ui_.tiles["review"]->setText(grouped(static_cast<long long>(groups_in(sections, "review"))));
    // Changes already present in the main document are counted together with those left out: 3
    // skipped and 2 already there show as 5.
    ui_.tiles["skipped"]->setText(
        grouped(static_cast<long long>(groups_in(sections, "skipped") + groups_in(sections, "already"))));
    ui_.tiles["not-transferred"]->setText(grouped(static_cast<long long>(groups_in(sections, "not-transferred"))));

    // The verdict is read from the wording of the check: it has to begin with "PASSED", and
    // "existing tracked" in it decides the end of the sentence. Rewording the check's text means
    // changing these tests too.
    if (outcome.check.starts_with("PASSED")) {
        ui_.self_check->setText(
            QString("Self-check passed: rejecting every transferred change gives back your main document exactly") +
            (outcome.check.find("existing tracked") != std::string::npos
                 ? ", and all its existing tracked changes are untouched."
                 : "."));
        set_tone(ui_.self_check, "APPLIED");
    } else {
        // The text already begins with its verdict, so "FAILED: the text differs in 1 paragraph"
        // needs just the prefix.
        ui_.self_check->setText("Self-check " + q(outcome.check));
        set_tone(ui_.self_check, "REDLINE");
    }
    ui_.lists->setText(outcome.health.before ? q(engine::describe_health(outcome.health)) : QString());
    // Kept because show_untracked() needs the full summary when the warning is clicked, possibly
    // long after this event is gone.
    untracked_ = outcome.health.untracked;
    ui_.untracked->setText(untracked_warning(untracked_));

    // The rows were worded on the task's thread; here they are only added, in one batch.
    ui_.list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(done.rows.size()));
    for (const ResultRow& row : done.rows) {
        auto* item = new QTreeWidgetItem({q(row.where), q(row.author), q(row.change), q(row.reason)});
        const std::string_view tag = row.tag;
        // Rows with any other tag keep the list's normal colour.
        if (tag == "review" || tag == "skipped" || tag == "unsupported") {
            const QColor colour(tag == "review" ? REDLINE : MUTED);
            for (int column = 0; column < 4; ++column) item->setForeground(column, colour);
        }
        items.push_back(item);
    }
    ui_.list->addTopLevelItems(items);
    // Same order as the items just added, which show_detail() relies on. The list must not be
    // sorted unless that lookup changes with it.
    rows_ = done.rows;
    outcome_ = done.outcome;

    // Looks at "skipped" and not at "already", although the tile adds the two: a change that was
    // already there was not left out at the user's request.
    if (groups_in(sections, "review") == 0 && groups_in(sections, "not-transferred") == 0)
        ui_.detail->setText(QString("Nothing needs review. Every selected change was applied") +
                            (groups_in(sections, "skipped") != 0 ? ", apart from the notes you asked to leave out." : "."));
    else if (outcome.comments_added > 0)
        ui_.detail->setText(QString("Each of these is marked with a comment from \"%1\" in the result. In Word, use "
                                    "Review > Next to work through them.")
                                .arg(engine::COMMENT_AUTHOR));
    else
        ui_.detail->clear();

    last_output_ = done.out;
    last_report_ = done.report_path;
    for (QPushButton* button : {ui_.open_result, ui_.open_report, ui_.open_folder}) button->setEnabled(true);

    refresh_run_button();
    // One decimal, rounded as the command line rounds it, whatever the user's locale.
    char seconds[32];
    // to_chars() ignores the locale and writes no terminating zero, so the length has to come from
    // the returned pointer. 1.25 becomes "1.2".
    const auto written = std::to_chars(seconds, seconds + sizeof seconds, done.seconds, std::chars_format::fixed, 1);
    window_.set_status(QString("Finished in %1 seconds. Saved as %2.")
                           .arg(QString::fromLatin1(seconds, static_cast<int>(written.ptr - seconds)), to_qt(done.out.filename())));
    // The rider's path is passed as one to avoid, so the next proposal cannot fall on it. From
    // "Lease v2.docx" the output moves to "Lease v3.docx", or further if the rider has that name.
    const std::filesystem::path avoid[] = {rider_path_};
    out_path_ = engine::next_version_path(done.out, std::nullopt, avoid);
    show_paths();
    // Counted here and nowhere in the error path, so the number covers finished transfers.
    window_.settings["runs"] = setting_count(window_.settings, "runs") + 1;
    window_.save_settings();
}

// Leaves the output path as it was, so the user can put the cause right and run again. The tiles
// and the list stay empty from the start of the run.
void TransferPage::on_transfer_error(const Event& event) {
    set_busy(false);
    const QString message = q(friendly_error(event.failure));
    ui_.self_check->setText(message);
    set_tone(ui_.self_check, "REDLINE");
    window_.dialogs.error(&window_, "The result wasn't saved", message);
    refresh_run_button();
    // Set after the button is refreshed, so the reason for the failure is the last message written
    // to the status line.
    window_.set_status(message);
}

void TransferPage::show_detail() {
    const QList<QTreeWidgetItem*> selected = ui_.list->selectedItems();
    // Clearing the list ends up here as well. The detail is left alone then, because its text is
    // set by whoever cleared the list.
    if (selected.isEmpty()) return;
    const int index = ui_.list->indexOfTopLevelItem(selected.front());
    // Guards the moments when the list and rows_ are not in step, for instance while one of them
    // has been emptied and the other has not.
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return;
    const ResultRow& row = rows_[static_cast<std::size_t>(index)];
    QString text = q(row.author) + " " + q(row.change) + "\n";
    if (!row.context.empty()) text += "In the paragraph: \"" + q(row.context) + "\"\n";
    ui_.detail->setText(text + q(row.reason));
}

// Builds the longer account behind the warning. For a rider that looks like a different document
// the pairs of differing text are left out, since they would not help.
void TransferPage::show_untracked() {
    if (!untracked_) return;
    QString text = q(engine::describe_untracked(untracked_));
    if (!untracked_->different && !untracked_->examples.empty()) {
        QStringList entries;
        for (const engine::UntrackedExample& example : untracked_->examples)
            entries << QString("• \"%1\"\n   → \"%2\"").arg(q(example.main_text), q(example.rider_text));
        text += "\n\nFirst differences (main document → rider):\n" + entries.join("\n");
    }
    text += "\n\nThe report lists these too.";
    window_.dialogs.warning(&window_, "Differences that aren't tracked changes", text);
}

// Ignored during a run, because the event that ends it would fill in results for documents no
// longer chosen. The options and the saved settings are not reset, just the files, the authors and
// the results.
void TransferPage::start_again() {
    if (busy_) return;
    main_path_.clear();
    rider_path_.clear();
    out_path_.clear();
    out_was_chosen_ = false;
    ui_.main_info->setText("No document chosen");
    ui_.rider_info->setText("No document chosen");
    author_counts_.clear();
    show_author_message("Authors appear here once you choose the rider.");

    clear_results();
    ui_.self_check->setText(NOT_RUN);
    set_tone(ui_.self_check, "MUTED");
    ui_.lists->clear();
    ui_.untracked->clear();
    untracked_.reset();
    last_output_.reset();
    last_report_.reset();
    for (QPushButton* button : {ui_.open_result, ui_.open_report, ui_.open_folder}) button->setEnabled(false);

    // Comes after the paths and authors are cleared, so the button is judged on the empty page.
    refresh_run_button();
    window_.set_status("Ready for a new transfer. Choose the main document to begin.");
}

}  // namespace app
