// The setup panel of the "Transfer changes" tab: the documents, the authors, the notes to leave out,
// where to save and the options; what stops a transfer, shown on the status line.
#include <QGridLayout>
#include <QHBoxLayout>

#include "app/app.h"
#include "app/constants.h"
#include "app/failures.h"
#include "app/look.h"
#include "app/page_layout.h"
#include "app/transfer_page.h"
#include "engine/package/package.h"
#include "engine/results/results.h"

namespace app {
namespace {

constexpr const char* NO_DOCUMENT = "No document chosen";
// Shown both before a rider is chosen and after one fails to load, when on_read_error puts it back
// in the author box.
constexpr const char* AUTHORS_LATER = "Authors appear here once you choose the rider.";
constexpr const char* READING_RIDER = "Reading tracked changes…";

constexpr const char* RIDER_STYLES_NOTE =
    "Normally the main document keeps its own styles (its house style), so headings and clauses look as they "
    "always have.\n\n"
    "Tick this to use the rider's version instead for the styles the reviewer applied, such as Heading 1 or "
    "Heading 2: their spacing, indents and fonts, and how their numbers look (e.g. \"2.1\" at the margin). Every "
    "paragraph in those styles then looks as it does in the rider.\n\n"
    "Word doesn't track changes to styles, so rejecting the changes won't undo this. Your original main document "
    "is never changed, and the report lists the styles updated.";

QString q(const std::string& text) { return QString::fromStdString(text); }

// Resolves a relative path against the current directory, then tidies it by text alone:
// "/work/a/../b.docx" becomes "/work/b.docx" without looking at the disk or following links. The
// error_code overload doesn't throw; if it fails, the path comes back as it was given.
std::filesystem::path made_absolute(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path made = std::filesystem::absolute(path, error);
    return error ? path : made.lexically_normal();
}

// False for a setting that is absent or empty, and for a path that is missing, unreadable or not a
// directory. is_directory reports trouble through error_code, so a saved folder that has since
// been deleted or unplugged counts as no folder instead of raising an exception.
bool is_folder(const std::optional<std::string>& path) {
    std::error_code error;
    return path && !path->empty() && std::filesystem::is_directory(from_qt(q(*path)), error);
}

// Passes the rider as a path to avoid, so the suggested name doesn't land on it when both
// documents share a folder. The rider may still be empty here, because the main document can be
// chosen first.
std::filesystem::path next_version(const std::filesystem::path& main, const std::optional<std::filesystem::path>& folder,
                                   const std::filesystem::path& rider) {
    const std::filesystem::path avoid[] = {rider};
    return engine::next_version_path(main, folder, avoid);
}

// An author's name as a check box's text: "&" would otherwise mark a keyboard shortcut.
QString plain(const std::string& name) { return q(name).replace("&", "&&"); }

}  // namespace

// Makes only the page and its two empty panels. The fields in ui_ stay unset until build() runs,
// so nothing that touches them may be called before that.
TransferPage::TransferPage(App& window) : window_(window), progress_(std::make_shared<ProgressSlot>()) {
    const TwoPanels panels = two_panels();
    page_ = panels.page;
    setup_ = panels.left;
    results_ = panels.right;
}

// Widgets come first, because the handlers registered below write to them. The event names must
// match those in the Events that the background tasks return, and the error names must match the
// task names given to background(). Each payload is read with any_cast to a reference, which
// throws if a task sends another type under that name.
void TransferPage::build() {
    build_setup();
    build_results();
    window_.on_event("main-info", [this](const Event& event) { on_main_info(event); });
    window_.on_event("rider-info", [this](const Event& event) { on_rider_info(event); });
    window_.on_event("done", [this](const Event& event) { show_results(std::any_cast<const TransferDone&>(event.payload)); });
    window_.on_error("_read_main", [this](const Event& event) { on_read_error(event, true); });
    window_.on_error("_read_rider", [this](const Event& event) { on_read_error(event, false); });
    window_.on_error("_do_transfer", [this](const Event& event) { on_transfer_error(event); });
}

QFrame* TransferPage::build_setup() {
    auto* column = new QVBoxLayout(setup_);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(0);

    const FileStep main = file_step("1", "Main document", NO_DOCUMENT);
    ui_.main_field = main.field;
    ui_.main_info = main.info;
    QObject::connect(main.browse, &QPushButton::clicked, setup_, [this] { choose_main(); });
    column->addLayout(main.grid);
    const FileStep rider = file_step("2", "Rider document", NO_DOCUMENT);
    ui_.rider_field = rider.field;
    ui_.rider_info = rider.info;
    QObject::connect(rider.browse, &QPushButton::clicked, setup_, [this] { choose_rider(); });
    column->addLayout(rider.grid);

    // Step 3: whose changes, with the author box taking all spare height.
    const Step authors = numbered_step("3", "Whose changes?", 2, QMargins());
    QPushButton* select_all = link_button("Select all");
    QPushButton* clear = link_button("Clear");
    // Both links go through set_all_authors, which walks author_vars_ at the time of the click, so
    // they keep working when another rider replaces the rows.
    QObject::connect(select_all, &QPushButton::clicked, setup_, [this] { set_all_authors(true); });
    QObject::connect(clear, &QPushButton::clicked, setup_, [this] { set_all_authors(false); });
    authors.title_row->addWidget(select_all);
    authors.title_row->addWidget(clear);
    // It takes all spare height, but at the smallest window size gives some back (down to 44 pixels)
    // while a transfer's stage is shown, rather than squeezing the fields below it.
    const RowBox box = row_box(authors.grid, Qt::ScrollBarAlwaysOn);
    ui_.author_list = box.list;
    ui_.author_rows = box.rows;
    column->addLayout(authors.grid, 1);
    show_author_message(AUTHORS_LATER);

    // The notes to leave out.
    auto* notes = new QGridLayout;
    notes->setContentsMargins(30, 10, 0, 0);
    notes->setHorizontalSpacing(8);
    notes->setVerticalSpacing(2);
    notes->addWidget(styled_label("Leave out notes", "Info"), 0, 0);
    // The default labels are used only when setting_text returns nothing for "ignore".
    ui_.ignore = new QLineEdit(q(setting_text(window_.settings, "ignore").value_or(DEFAULT_IGNORE)));
    notes->addWidget(ui_.ignore, 0, 1);
    notes->addWidget(wrapped_label("Bracketed notes starting with these are left out.", "Info", 330), 1, 1);
    notes->setColumnStretch(1, 1);
    column->addLayout(notes);

    // Where to save, and the options.
    auto* output = new QGridLayout;
    output->setContentsMargins(30, 8, 0, 0);
    output->setHorizontalSpacing(8);
    output->setVerticalSpacing(0);
    output->addWidget(styled_label("Save result as", "Info"), 0, 0);
    ui_.out_field = read_only_field();
    output->addWidget(ui_.out_field, 0, 1);
    auto* choose = new QPushButton("Choose…");
    QObject::connect(choose, &QPushButton::clicked, setup_, [this] { choose_output(); });
    output->addWidget(choose, 0, 2);
    ui_.out_folder = wrapped_label(QString(), "Info", 330);
    output->addWidget(ui_.out_folder, 1, 1, 1, 2);
    ui_.remember_folder = new QCheckBox("Always save to this folder");
    // Starts ticked only if the saved folder still exists. saved_folder() tests the folder again
    // on each use, since it can disappear while the window is open.
    ui_.remember_folder->setChecked(is_folder(setting_text(window_.settings, "save_folder")));
    // Connected to clicked, not toggled, so only the user's own action reaches the handler. The
    // handler itself calls setChecked(false) when the folder dialog is cancelled; with toggled
    // that would run it again and take the untick branch, erasing the setting and changing the
    // status.
    QObject::connect(ui_.remember_folder, &QCheckBox::clicked, setup_, [this](bool ticked) { remember_folder_changed(ticked); });
    output->addWidget(ui_.remember_folder, 2, 1, 1, 2);
    ui_.add_comments = new QCheckBox("Add review comments to the result");
    ui_.add_comments->setChecked(true);
    ui_.add_comments->setContentsMargins(0, 3, 0, 0);
    output->addWidget(ui_.add_comments, 3, 1, 1, 2);
    ui_.clean_lists = new QCheckBox("Remove unused list templates");
    output->addWidget(ui_.clean_lists, 4, 1, 1, 2);
    auto* styles_row = new QHBoxLayout;
    ui_.rider_styles = new QCheckBox("Use the rider's styles");
    // Restores the saved choice, unlike the two options above it: comments start ticked and list
    // cleaning starts unticked each time the panel is built.
    ui_.rider_styles->setChecked(setting_flag(window_.settings, "rider_styles"));
    styles_row->addWidget(ui_.rider_styles);
    styles_row->addStretch(1);
    styles_row->addWidget(new LinkLabel("What's this?", "TextLink", [this] {
        window_.dialogs.info(&window_, "Use the rider's styles", RIDER_STYLES_NOTE);
    }));
    output->addLayout(styles_row, 5, 1, 1, 2);
    output->setColumnStretch(1, 1);
    column->addLayout(output);

    // The stage of a running transfer, on its own line above the bar while one runs.
    ui_.stage = wrapped_label(QString(), "Info", 0);
    ui_.stage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The minimum of 1 and the Ignored horizontal policy below stop a long stage text from setting
    // the label's width, so it can't push the whole panel wider while a transfer runs.
    ui_.stage->setMinimumWidth(1);
    ui_.stage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui_.stage->setContentsMargins(0, 4, 0, 0);
    ui_.stage->hide();
    column->addWidget(ui_.stage);

    // The run row: "Start again" at the left, the progress bar and "Run transfer" at the right.
    auto* run_row = new QHBoxLayout;
    run_row->setContentsMargins(0, 4, 0, 0);
    run_row->setSpacing(0);
    ui_.start_again = new QPushButton("Start again");
    QObject::connect(ui_.start_again, &QPushButton::clicked, setup_, [this] { start_again(); });
    auto* start_margin = new QVBoxLayout;
    start_margin->setContentsMargins(0, 4, 0, 0);
    start_margin->addWidget(ui_.start_again);
    run_row->addLayout(start_margin);
    // The bar takes the spare width first, up to its 180 pixels; only what is left goes to the gap.
    run_row->addStretch(0);
    ui_.progress = new QProgressBar;
    // A range of 0 to 0 turns the bar into Qt's moving busy indicator, which shows activity
    // without a percentage.
    ui_.progress->setRange(0, 0);
    ui_.progress->setTextVisible(false);
    ui_.progress->setMaximumWidth(180);
    ui_.progress->setMinimumWidth(60);
    ui_.progress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui_.progress->hide();
    run_row->addSpacing(8);
    // Stretch 1 here against stretch 0 for the gap is what lets the bar grow first; once it
    // reaches its maximum width, the gap absorbs the rest.
    run_row->addWidget(ui_.progress, 1, Qt::AlignVCenter);
    run_row->addSpacing(14);
    ui_.run = new QPushButton("Run transfer");
    ui_.run->setProperty("look", "Run");
    ui_.run->setCursor(Qt::PointingHandCursor);
    QObject::connect(ui_.run, &QPushButton::clicked, setup_, [this] { run(); });
    run_row->addWidget(ui_.run, 0, Qt::AlignRight);
    column->addLayout(run_row);
    return setup_;
}

void TransferPage::choose_main() {
    const QString chosen = window_.dialogs.open_docx(&window_, "Choose the main document");
    if (!chosen.isEmpty()) set_main(from_qt(chosen));
}

// Stores the path at once and starts the read in the background; on_main_info or on_read_error
// finishes the job. Until the user picks an output, each new main document also gets a fresh
// suggestion in the saved folder, or an empty output path if no folder is saved, so a name made
// for the previous document doesn't linger.
void TransferPage::set_main(const std::filesystem::path& path) {
    main_path_ = made_absolute(path);
    ui_.main_info->setText("Reading…");
    if (!out_was_chosen_) {
        const std::optional<std::filesystem::path> folder = saved_folder();
        out_path_ = folder ? next_version(main_path_, folder, rider_path_) : std::filesystem::path();
    }
    // The task captures its own copy, because main_path_ belongs to the window's thread and can
    // change while the worker is still reading.
    const std::filesystem::path reading = main_path_;
    window_.background("_read_main", [reading] { return read_main(reading); });
    window_.set_status("Now choose the rider document.");
    refresh_run_button();
}

void TransferPage::choose_rider() {
    const QString chosen = window_.dialogs.open_docx(&window_, "Choose the rider document");
    if (!chosen.isEmpty()) set_rider(from_qt(chosen));
}

// Replaces the author rows with a "reading" message straight away. That empties author_vars_, so
// problem() blocks a run until fill_authors has built the new rows.
void TransferPage::set_rider(const std::filesystem::path& path) {
    rider_path_ = made_absolute(path);
    // The suggested output was worked out against the old rider, so it is redone to avoid the new
    // one. It stays in the same folder, and a path the user picked is left alone.
    if (!out_was_chosen_ && !out_path_.empty() && !main_path_.empty())
        out_path_ = next_version(main_path_, out_path_.parent_path(), rider_path_);
    ui_.rider_info->setText(READING_RIDER);
    show_author_message(READING_RIDER);
    const std::filesystem::path reading = rider_path_;
    window_.background("_read_rider", [reading] { return read_rider(reading); });
    // The old author list is gone, so the button must not stay enabled for it.
    refresh_run_button();
}

// Opens the save dialog at the current output if there is one. Otherwise it starts in the last
// folder used, if that still exists, and suggests the next version of the main document's name.
// With neither, the folder and name are passed empty. Cancelling changes nothing.
void TransferPage::choose_output() {
    const std::filesystem::path start = out_path_;
    const std::optional<std::string> last = setting_text(window_.settings, "last_folder");
    std::optional<std::filesystem::path> folder;
    if (!start.empty())
        folder = start.parent_path();
    else if (is_folder(last))
        folder = from_qt(q(*last));
    QString name;
    if (!start.empty())
        name = to_qt(start.filename());
    else if (!main_path_.empty())
        name = to_qt(next_version(main_path_, folder, rider_path_).filename());
    const QString chosen =
        window_.dialogs.save_docx(&window_, "Save the result as", folder ? to_qt(*folder) : QString(), name);
    if (!chosen.isEmpty()) set_output(from_qt(chosen));
}

// Setting out_was_chosen_ stops set_main, set_rider and remember_folder_changed from replacing
// this path with a suggestion. The folder is always kept as "last_folder", the dialogs' starting
// point, but becomes "save_folder" only while the box is ticked, so picking another folder then
// moves the permanent one too.
void TransferPage::set_output(const std::filesystem::path& path) {
    out_path_ = made_absolute(path);
    out_was_chosen_ = true;
    confirmed_out_ = out_path_;
    window_.settings["last_folder"] = to_qt(out_path_.parent_path()).toStdString();
    window_.save_settings();
    if (ui_.remember_folder->isChecked()) store_folder(out_path_.parent_path());
    refresh_run_button();
}

// Needs both the tick and a folder that still exists. A vanished folder gives nullopt, and the
// caller then leaves the output for the user to choose.
std::optional<std::filesystem::path> TransferPage::saved_folder() const {
    const std::optional<std::string> folder = setting_text(window_.settings, "save_folder");
    if (!ui_.remember_folder->isChecked() || !is_folder(folder)) return std::nullopt;
    return from_qt(q(*folder));
}

void TransferPage::store_folder(const std::filesystem::path& folder) {
    window_.settings["save_folder"] = to_qt(folder).toStdString();
    window_.save_settings();
}

// Ticking takes the folder of the current output, or asks for one if there is no output yet.
// Unticking forgets the folder and drops a merely suggested output, while one the user chose
// stays. In both branches the status is set after refresh_run_button, which writes its own message
// and would otherwise replace this one.
void TransferPage::remember_folder_changed(bool ticked) {
    if (ticked) {
        std::filesystem::path folder;
        if (!out_path_.empty()) {
            folder = out_path_.parent_path();
        } else {
            const std::optional<std::string> last = setting_text(window_.settings, "last_folder");
            const QString chosen = window_.dialogs.choose_folder(&window_, "Choose the folder to save results in",
                                                                 is_folder(last) ? q(*last) : QString());
            if (!chosen.isEmpty()) folder = made_absolute(from_qt(chosen));
        }
        if (folder.empty()) {
            // With no folder there is nothing to remember, so the tick is taken back and the
            // settings stay as they were.
            ui_.remember_folder->setChecked(false);
            return;
        }
        store_folder(folder);
        if (!main_path_.empty() && !out_was_chosen_) out_path_ = next_version(main_path_, folder, rider_path_);
        refresh_run_button();
        window_.set_status(QString("Results will be saved in %1 from now on.").arg(to_qt(folder)));
    } else {
        window_.settings.erase("save_folder");
        window_.save_settings();
        if (!out_was_chosen_) out_path_.clear();
        refresh_run_button();
        window_.set_status("You'll choose where to save each result.");
    }
}

void TransferPage::show_paths() {
    show_file_name(ui_.main_field, main_path_);
    show_file_name(ui_.rider_field, rider_path_);
    show_file_name(ui_.out_field, out_path_);
    ui_.out_folder->setText(out_path_.empty() ? QString() : "in " + to_qt(out_path_.parent_path()));
}

// The pointers in author_vars_ and author_message_ are dropped before their widgets are deleted,
// so neither is left dangling. takeAt hands over ownership of the item but does not delete its
// widget, so both are deleted here. An author row is a nested layout and has to be emptied first,
// or its check box and label would stay on screen.
void TransferPage::clear_author_box() {
    author_vars_.clear();
    author_message_ = nullptr;
    // Everything but the closing stretch goes.
    while (ui_.author_rows->count() > 1) {
        QLayoutItem* item = ui_.author_rows->takeAt(0);
        if (QLayout* row = item->layout()) {
            while (QLayoutItem* inner = row->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
}

// Clears the box first, so a message and author rows never show together and author_vars_ is empty
// whenever a message is up.
void TransferPage::show_author_message(const QString& text) {
    clear_author_box();
    author_message_ = styled_label(text, "AuthorMessage");
    author_message_->setWordWrap(true);
    author_message_->setMinimumWidth(1);
    author_message_->setContentsMargins(2, 6, 2, 6);
    ui_.author_rows->insertWidget(0, author_message_);
}

QString TransferPage::author_message() const { return author_message_ != nullptr ? author_message_->text() : QString(); }

// Each count includes the author's comments, so they are subtracted to get the changes: a count of
// 7 with 2 comments shows 5 changes and 2 comments. comment_counts_ must already belong to this
// rider, which is why on_rider_info sets it before calling here. Authors without comments have no
// entry there and count as 0.
void TransferPage::fill_authors(const std::map<std::string, int>& counts) {
    clear_author_box();
    author_counts_ = counts;
    if (counts.empty()) {
        show_author_message("This rider has no tracked changes or comments. Check you chose the marked-up version.");
        return;
    }
    int at = 0;
    // std::map orders UTF-8 names by their bytes, which is their code points' order.
    for (const auto& [author, count] : counts) {
        const auto found = comment_counts_.find(author);
        const int comments = found != comment_counts_.end() ? found->second : 0;
        const int changes = count - comments;
        QStringList pieces;
        if (changes != 0) pieces << counted(changes, "change");
        if (comments != 0) pieces << counted(comments, "comment");

        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* tick = new QCheckBox(plain(author));
        tick->setProperty("look", "AuthorRow");
        // Ticked before the signal is connected, so filling the list doesn't refresh the run
        // button once per author.
        tick->setChecked(true);
        tick->setFocusPolicy(Qt::NoFocus);
        QObject::connect(tick, &QCheckBox::toggled, setup_, [this] { refresh_run_button(); });
        row->addWidget(tick);
        row->addWidget(styled_label(pieces.join(", "), "AuthorCount"));
        row->addStretch(1);
        // Inserting at a rising index keeps the rows in map order and ahead of the closing
        // stretch, which clear_author_box expects to find last.
        ui_.author_rows->insertLayout(at++, row);
        // The author's real name is stored beside the box, because the box's text has its "&"
        // doubled and can't be used to match authors.
        author_vars_.emplace_back(author, tick);
    }
}

// Each box that really changes also triggers a refresh through its toggled signal. The call at the
// end covers the case where none did.
void TransferPage::set_all_authors(bool value) {
    for (const auto& [author, tick] : author_vars_) tick->setChecked(value);
    refresh_run_button();
}

std::vector<std::string> TransferPage::selected_authors() const {
    std::vector<std::string> selected;
    for (const auto& [author, tick] : author_vars_)
        if (tick->isChecked()) selected.push_back(author);
    return selected;  // already in code-point order, as the rows are
}

// Returns the first thing that stops a transfer, or nullopt when it can run. The order follows the
// steps on the panel, so the user is asked for one thing at a time, and the file comparisons come
// only after the paths they need are known to be set.
std::optional<QString> TransferPage::problem() const {
    if (main_path_.empty()) return QString("Choose the main document.");
    if (rider_path_.empty()) return QString("Choose the rider document.");
    // By the file itself where both exist: another spelling, letter case or a link reaches the same file.
    if (engine::same_file(main_path_, rider_path_))
        return QString("The main document and the rider are the same file. Choose two different documents.");
    if (author_vars_.empty()) return QString("Waiting for the rider's authors…");
    if (selected_authors().empty()) return QString("Tick at least one author.");
    if (out_path_.empty()) return QString("Choose where to save the result (Choose… next to \"Save result as\").");
    if (engine::same_file(out_path_, main_path_) || engine::same_file(out_path_, rider_path_))
        return QString("The result can't overwrite your originals. Choose a different name to save it as.");
    return std::nullopt;
}

// Call this after any change to the paths, the author rows or the ticks: it redraws the file
// names, asks problem() again and sets the button from the answer. The status line is left alone
// during a transfer, so its messages aren't overwritten, and while the rename tab is showing.
void TransferPage::refresh_run_button() {
    show_paths();
    const std::optional<QString> stop = problem();
    ui_.run->setEnabled(!stop && !busy_);
    if (!busy_ && !window_.on_rename_tab()) window_.set_status(stop.value_or("Ready. Press Run transfer."));
}

QString TransferPage::ignore_text() const { return ui_.ignore->text(); }

void TransferPage::on_main_info(const Event& event) {
    const MainInfo& info = std::any_cast<const MainInfo&>(event.payload);
    ui_.main_info->setText(q(info.description));
    // More than 50 unused templates ticks the cleaning option; exactly 50 does not. It is never
    // unticked here, so the user's own tick survives a main document with few templates.
    if (info.health && info.health->unused_templates > 50) ui_.clean_lists->setChecked(true);
}

// The totals in counts include comments, so they are separated for the summary: Ann with 5 and Bo
// with 3, one of Bo's being a comment, gives 7 tracked changes and 1 comment by 2 authors. The
// sums use long long because each is added over all authors.
void TransferPage::on_rider_info(const Event& event) {
    const RiderInfo& info = std::any_cast<const RiderInfo&>(event.payload);
    comment_counts_ = info.comments;
    long long all = 0;
    long long comments = 0;
    for (const auto& [author, count] : info.counts) all += count;
    for (const auto& [author, count] : info.comments) comments += count;
    const long long changes = all - comments;
    QStringList pieces;
    if (changes != 0) pieces << counted(changes, "tracked change");
    if (comments != 0) pieces << counted(comments, "comment");
    if (info.counts.empty())
        ui_.rider_info->setText("No tracked changes or comments found");
    else
        ui_.rider_info->setText(pieces.join(" and ") + " by " +
                                counted(static_cast<long long>(info.counts.size()), "author", false));
    fill_authors(info.counts);
    refresh_run_button();
}

// Clearing the failed path makes problem() ask for that document again, so a file that couldn't be
// read can't be run. A failed rider also resets the author box. The error goes to the status line
// last, since refresh_run_button has just put its own prompt there.
void TransferPage::on_read_error(const Event& event, bool main) {
    const QString message = q(friendly_error(event.failure));
    if (main) {
        ui_.main_info->setText(message);
        main_path_.clear();
    } else {
        ui_.rider_info->setText(message);
        rider_path_.clear();
        show_author_message(AUTHORS_LATER);
    }
    refresh_run_button();
    window_.set_status(message);
}

}  // namespace app
