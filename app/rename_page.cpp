// The "Rename author" tab: the document and its names on the left, the outcome on the right.
#include "app/rename_page.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "app/app.h"
#include "app/constants.h"
#include "app/events.h"
#include "app/failures.h"
#include "app/look.h"
#include "app/page_layout.h"
#include "app/platform.h"
#include "engine/package/package.h"

namespace app {
namespace {

// Runs the tab where the user chooses a document, ticks the wrong names and saves a corrected
// copy. set_document stores the paths and starts a background read, whose event brings the counts
// to on_names, which fills the list. run_rename starts do_rename in the background, and
// show_renamed shows its outcome, makes the copy the current document and reads that in turn. The
// two background functions touch no widgets; everything on screen is changed by the page's own
// methods. rename_problem alone decides whether a rename may start, and refresh_rename_button
// turns its answer into the button's state and the status line.
constexpr const char* NO_DOCUMENT = "No document chosen";
constexpr const char* NAMES_LATER = "Names appear here once you choose the document.";
constexpr const char* READY = "Ready. Press Rename.";
constexpr const char* FIRST_TEXT =
    "Use this when tracked changes or comments were made under the wrong name, for example before your name was "
    "set in Word under File > Options > General. Only the names change; the text, dates and changes stay exactly "
    "as they are, and your original is never touched.";
constexpr const char* CHECK_PASSED_TEXT =
    "Check passed: only the names changed. All text, dates and tracked changes are exactly as before.";

QString q(const std::string& text) { return QString::fromStdString(text); }

// Resolves against the current folder and folds steps such as "a/../b" into "b", without needing
// the file to exist. If the system can't do it, the path comes back as it was given.
std::filesystem::path made_absolute(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path made = std::filesystem::absolute(path, error);
    return error ? path : made.lexically_normal();
}

// The file name without its last extension.
std::filesystem::path base_of(const std::filesystem::path& path) { return path.stem(); }

// "Lease.docx" with " - renamed.docx" gives "Lease - renamed.docx" in the same folder. Only the
// last extension goes, so "Lease.v2.docx" keeps its ".v2". The suffix must bring its own
// extension.
std::filesystem::path with_suffix(const std::filesystem::path& path, const char* suffix) {
    return path.parent_path() / from_qt(to_qt(base_of(path)) + QString::fromUtf8(suffix));
}

// A name as a check box's text: "&" would otherwise mark a keyboard shortcut.
QString plain(const std::string& name) { return q(name).replace("&", "&&"); }

// Only ASCII white space is stripped, so a field holding just a non-breaking space still counts as
// filled.
std::optional<std::string> stripped(const QString& text) { return _stripped(text.toStdString()); }

}  // namespace

// Runs as a background task, so it must not touch the page. on_names casts the payload to a map
// from std::string to int, and the cast throws if another type is put here.
Event read_rename_doc(const std::filesystem::path& path) {
    check_input(path);
    const engine::Package package = engine::Package::open(path);
    return Event{"rename-authors", engine::document_authors(package), {}, {}};
}

// Checks the input again, since the file may have changed since its names were read. The engine
// gets the names as a set, while the result keeps the list in its order for the text shown to the
// user.
Event do_rename(const std::filesystem::path& path, const std::filesystem::path& out, const std::vector<std::string>& olds,
                const std::string& new_name, const std::optional<std::string>& initials) {
    check_input(path);
    const std::set<std::string> old_names(olds.begin(), olds.end());
    Renamed renamed{engine::rename_authors(path, out, old_names, new_name, initials), olds, new_name, out};
    return Event{"renamed", std::move(renamed), {}, {}};
}

// Both "%2" marks take the same ending: 1 gives "1 tracked change or comment", and 1234 gives
// "1,234 tracked changes or comments".
QString name_count_text(long long count) {
    const QString s = count == 1 ? "" : "s";
    return QString("%1 tracked change%2 or comment%2").arg(grouped(count), s);
}

// A search backwards from position 0 can match only at the very start, so "NOT PASSED" doesn't
// count as passed.
bool check_passed(const std::string& check) { return check.rfind("PASSED", 0) == 0; }

QString renamed_text(const Renamed& renamed) {
    QStringList olds;
    for (const std::string& name : renamed.olds) olds << "\"" + q(name) + "\"";
    const engine::RenameResult& result = renamed.result;
    // One arg call fills all the marks in a single pass. With chained calls, a name that itself
    // contains "%6" would be filled in too. With 3 changes and 1 comment the text starts "3
    // tracked changes and 1 comment changed from".
    QString text = QString("%1 tracked change%2 and %3 comment%4 changed from %5 to \"%6\".")
                       .arg(grouped(result.changes), result.changes == 1 ? "" : "s", grouped(result.comments),
                            result.comments == 1 ? "" : "s", olds.join(", "), q(renamed.new_name));
    text += "\n\n";
    // A check that didn't pass is shown in the engine's own words.
    text += check_passed(result.check) ? QString(CHECK_PASSED_TEXT) : "Check " + q(result.check);
    return text;
}

// Builds both panels before registering the handlers, which use their widgets. Results are
// registered under the event's name and errors under the task's name, the same text that is given
// to background; the two must stay in step. The handlers keep a pointer to this page, so it must
// exist for as long as the window can call them.
RenamePage::RenamePage(App& window) : window_(window) {
    const TwoPanels panels = two_panels();
    page_ = panels.page;
    left_ = panels.left;
    right_ = panels.right;
    build_left();
    build_right();
    window_.on_event("rename-authors", [this](const Event& event) { on_names(event); });
    window_.on_event("renamed", [this](const Event& event) { show_renamed(std::any_cast<const Renamed&>(event.payload)); });
    window_.on_error("_read_rename_doc", [this](const Event& event) { on_read_error(event); });
    window_.on_error("_do_rename", [this](const Event& event) { on_rename_error(event); });
    // Until this is set, refresh_rename_button returns at once, because it reads fields and a
    // button that are still being made.
    built_ = true;
    refresh_rename_button();
}

// Lays the steps out from top to bottom. The connections use the panel as their context, so Qt
// drops them when the panel is destroyed, though their lambdas work on the page.
void RenamePage::build_left() {
    auto* column = new QVBoxLayout(left_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);

    // 1. The document.
    const FileStep document = file_step("1", "Document", NO_DOCUMENT);
    ui_.doc_field = document.field;
    ui_.info = document.info;
    QObject::connect(document.browse, &QPushButton::clicked, left_, [this] { choose_rename_doc(); });
    column->addLayout(document.grid);

    // 2. The names, in a box taking all spare height.
    const Step names = numbered_step("2", "Which name is wrong?", 2, QMargins());
    const RowBox box = row_box(names.grid, Qt::ScrollBarAlwaysOff);
    ui_.name_list = box.list;
    ui_.name_rows = box.rows;
    // The names are the only part of this column with a stretch, so a taller window gives all its
    // extra height to the list.
    column->addLayout(names.grid, 1);
    show_message(NAMES_LATER);

    // 3. The correct name and initials.
    QGridLayout* correct = numbered_step("3", "Correct name", 3, QMargins(0, 16, 0, 0)).grid;
    auto* name_row = new QHBoxLayout;
    name_row->setContentsMargins(0, 4, 0, 2);
    name_row->setSpacing(0);
    // The Word name is filled in before textChanged is connected, so this first text triggers
    // nothing.
    ui_.new_name = new QLineEdit(q(window_.word_name.value_or("")));
    name_row->addWidget(ui_.new_name, 1);
    name_row->addSpacing(10);
    name_row->addWidget(styled_label("Initials", "Info"));
    name_row->addSpacing(4);
    // Initials are taken only along with a name. Initials set in Word without a name would
    // otherwise stand beside an empty name field.
    ui_.initials = new QLineEdit(window_.word_name ? q(window_.word_initials.value_or("")) : QString());
    ui_.initials->ensurePolished();
    // Six characters, plus the field's padding and border.
    ui_.initials->setFixedWidth(ui_.initials->fontMetrics().horizontalAdvance(QString(6, QChar('0'))) + 12);
    name_row->addWidget(ui_.initials);
    correct->addLayout(name_row, 1, 2);
    ui_.use_word_name = link_button("Use my Word name");
    ui_.use_word_name->setEnabled(window_.word_name.has_value());
    QObject::connect(ui_.use_word_name, &QPushButton::clicked, left_, [this] { use_word_name(); });
    correct->addWidget(ui_.use_word_name, 2, 2, Qt::AlignLeft);
    column->addLayout(correct);
    QObject::connect(ui_.new_name, &QLineEdit::textChanged, left_, [this] { refresh_rename_button(); });
    QObject::connect(ui_.initials, &QLineEdit::textChanged, left_, [this] { refresh_rename_button(); });

    // 4. Where the copy goes.
    auto* output = new QHBoxLayout;
    output->setContentsMargins(30, 14, 0, 0);
    output->setSpacing(0);
    output->addWidget(styled_label("Save copy as", "Info"));
    output->addSpacing(8);
    // Stays empty until set_out gives it a name. The user changes it through the dialog only, so
    // ren_out_ and the field stay in step.
    ui_.out_field = read_only_field();
    output->addWidget(ui_.out_field, 1);
    output->addSpacing(8);
    ui_.change = new QPushButton("Change…");
    QObject::connect(ui_.change, &QPushButton::clicked, left_, [this] { choose_rename_out(); });
    output->addWidget(ui_.change);
    column->addLayout(output);

    // 5. The button.
    auto* run_row = new QHBoxLayout;
    run_row->setContentsMargins(0, 16, 0, 0);
    run_row->addStretch(1);
    ui_.rename = new QPushButton("Rename");
    ui_.rename->setProperty("look", "Run");
    QObject::connect(ui_.rename, &QPushButton::clicked, left_, [this] { run_rename(); });
    run_row->addWidget(ui_.rename);
    column->addLayout(run_row);
}

// Shows the introduction and a dash for the count until show_renamed replaces them. The two
// buttons open the last finished copy, ren_last_out_, and not ren_out_, which by then names the
// next copy to be made.
void RenamePage::build_right() {
    auto* column = new QVBoxLayout(right_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addWidget(styled_label("Result", "Section"));
    column->addSpacing(10);
    ui_.count = styled_label("–", "Big");
    set_tone(ui_.count, "APPLIED");
    column->addWidget(ui_.count);
    column->addWidget(styled_label("tracked changes and comments renamed", "BigLabel"));
    column->addSpacing(14);
    ui_.result = wrapped_label(FIRST_TEXT, "Info", 520);
    column->addWidget(ui_.result);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    ui_.open_copy = new QPushButton("Open copy in Word");
    ui_.open_folder = new QPushButton("Open folder");
    ui_.open_copy->setEnabled(false);
    ui_.open_folder->setEnabled(false);
    QObject::connect(ui_.open_copy, &QPushButton::clicked, right_, [this] {
        if (ren_last_out_) window_.open(*ren_last_out_);
    });
    QObject::connect(ui_.open_folder, &QPushButton::clicked, right_, [this] {
        if (ren_last_out_) window_.open(ren_last_out_->parent_path());
    });
    buttons->addWidget(ui_.open_copy);
    buttons->addWidget(ui_.open_folder);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

// Empties the list down to its closing stretch. The widgets are deleted at once, so this must not
// be called from a signal of one of the rows' own check boxes.
void RenamePage::clear_name_box() {
    // These pairs point at the check boxes deleted below, so they go first.
    ren_vars_.clear();
    // Every row or message sits before the closing stretch.
    while (ui_.name_rows->count() > 1) {
        QLayoutItem* item = ui_.name_rows->takeAt(0);
        // A name's row is a layout and a message is a plain widget. A layout doesn't own the
        // widgets in it, so the row's are deleted one by one; deleting the row alone would leave
        // them on screen. For a row, item->widget() is null, and deleting null does nothing.
        if (QLayout* row = item->layout()) {
            while (QLayoutItem* inner = row->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    // The label it pointed to has just been deleted.
    ui_.message = nullptr;
}

// Replaces the whole content of the box, so the names and their ticks are gone too. rename_problem
// then finds nothing ticked, which keeps Rename off while a message stands here.
void RenamePage::show_message(const QString& text) {
    clear_name_box();
    ui_.message = styled_label(text, "AuthorMessage");
    ui_.message->setWordWrap(true);
    // Lets the box be narrower than the message's longest word, so a message never forces the
    // panel wider.
    ui_.message->setMinimumWidth(1);
    ui_.message->setContentsMargins(2, 6, 2, 6);
    ui_.name_rows->insertWidget(0, ui_.message);
}

// Makes one row for each name, with its count beside it and nothing ticked, whatever was ticked
// before.
void RenamePage::fill_names(const std::map<std::string, int>& counts) {
    clear_name_box();
    if (counts.empty()) {
        show_message("This document has no tracked changes or comments.");
        return;
    }
    int at = 0;
    // std::map orders UTF-8 names by their bytes, which is their code points' order.
    for (const auto& [name, count] : counts) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* tick = new QCheckBox(plain(name));
        tick->setProperty("look", "AuthorRow");
        tick->setFocusPolicy(Qt::NoFocus);
        QObject::connect(tick, &QCheckBox::toggled, left_, [this] { refresh_rename_button(); });
        row->addWidget(tick);
        row->addWidget(styled_label(name_count_text(count), "AuthorCount"));
        row->addStretch(1);
        // Each row goes in at the next index, 0, 1, 2 and so on, which keeps the names in order
        // and pushes the stretch along behind them.
        ui_.name_rows->insertLayout(at++, row);
        // Keeps the name as the document has it. The check box's text can't be used for this,
        // because plain doubles each "&" in it.
        ren_vars_.emplace_back(name, tick);
    }
}

// Gives the names in the order shown, and an empty list while a message stands in the box.
std::vector<std::pair<std::string, bool>> RenamePage::names() const {
    std::vector<std::pair<std::string, bool>> listed;
    for (const auto& [name, tick] : ren_vars_) listed.emplace_back(name, tick->isChecked());
    return listed;
}

// Works through the check box, so a tick that really changes also refreshes the Rename button, as
// a click would. A name that isn't listed gives false and changes nothing.
bool RenamePage::tick(const std::string& name, bool ticked) {
    for (const auto& [listed, box] : ren_vars_)
        if (listed == name) {
            box->setChecked(ticked);
            return true;
        }
    return false;
}

// Returns the first thing that stands in the way, in the order the user fills in the page, or no
// value when the rename can start. The text is shown as it is in the status line.
std::optional<QString> RenamePage::rename_problem() const {
    if (ren_path_.empty()) return QString("Choose the document to correct.");
    std::set<std::string> ticked;
    for (const auto& [name, box] : ren_vars_)
        if (box->isChecked()) ticked.insert(name);
    if (ticked.empty()) return QString("Tick the name that's wrong.");
    const std::optional<std::string> new_name = stripped(ui_.new_name->text());
    if (!new_name) return QString("Type the correct name.");
    // Applies to a single tick only. With "Ann" and "Ben" both ticked and "Ben" as the correct
    // name, there is still Ann to change. The comparison is exact, so correcting only the letter
    // case of a name is allowed.
    if (ticked.size() == 1 && *ticked.begin() == *new_name)
        return QString("The correct name is the same as the one ticked.");
    // By the file itself, so another spelling, letter case or a link never lets the copy replace its input.
    if (engine::same_file(ren_out_, ren_path_))
        return QString("The copy can't overwrite your original. Choose a different name to save it as.");
    return std::nullopt;
}

// Call this after anything rename_problem looks at has changed. It also writes the status line, so
// a handler with a message of its own must set that afterwards.
void RenamePage::refresh_rename_button() {
    if (!built_) return;
    const std::optional<QString> problem = rename_problem();
    ui_.rename->setEnabled(!problem);
    // The button is kept right even while the other tab is in front, but the status line is left
    // alone then.
    if (window_.on_rename_tab()) window_.set_status(problem.value_or(READY));
}

// Setting the texts fires textChanged, which refreshes the button. Word initials that are missing
// clear the field, so old initials don't stay beside the new name.
void RenamePage::use_word_name() {
    ui_.new_name->setText(q(window_.word_name.value_or("")));
    ui_.initials->setText(q(window_.word_initials.value_or("")));
}

void RenamePage::set_path(const std::filesystem::path& path) {
    ren_path_ = path;
    show_file_name(ui_.doc_field, path);
}

void RenamePage::set_out(const std::filesystem::path& out) {
    ren_out_ = out;
    show_file_name(ui_.out_field, out);
}

// The path is copied into the task, which then doesn't depend on ren_path_ changing while it runs.
void RenamePage::read(const std::filesystem::path& path) {
    window_.background("_read_rename_doc", [path] { return read_rename_doc(path); });
}

void RenamePage::choose_rename_doc() {
    const QString chosen = window_.dialogs.open_docx(&window_, "Choose the document to correct");
    if (!chosen.isEmpty()) set_document(from_qt(chosen));
}

// Choosing a document also replaces any output name chosen before. The message clears the old
// names before the read starts, so ticks from the previous document can't be used on this one.
void RenamePage::set_document(const std::filesystem::path& chosen) {
    const std::filesystem::path path = made_absolute(chosen);
    set_path(path);
    set_out(with_suffix(path, " - renamed.docx"));
    ui_.info->setText("Reading…");
    show_message("Reading names…");
    read(path);
}

// The dialog starts at the current output name, or with no folder and name when no document has
// been chosen. Cancelling keeps what was there.
void RenamePage::choose_rename_out() {
    const QString folder = ren_out_.empty() ? QString() : to_qt(ren_out_.parent_path());
    const QString name = ren_out_.empty() ? QString() : to_qt(ren_out_.filename());
    const QString chosen = window_.dialogs.save_docx(&window_, "Save the corrected copy as", folder, name);
    if (chosen.isEmpty()) return;
    set_out(made_absolute(from_qt(chosen)));
    // The new name may be the original's, or may no longer be, and rename_problem tests for that.
    refresh_rename_button();
}

// Counts of 3 for Ann and 1 for Ben give "4 tracked changes and comments by 2 names". The sum is
// kept in a long long, wider than the int of each count.
void RenamePage::on_names(const Event& event) {
    const auto& counts = std::any_cast<const std::map<std::string, int>&>(event.payload);
    long long total = 0;
    for (const auto& [name, count] : counts) total += count;
    ui_.info->setText(QString("%1 tracked changes and comments by %2")
                          .arg(grouped(total), counted(static_cast<long long>(counts.size()), "name", false)));
    fill_names(counts);
    refresh_rename_button();
    // Set only by show_renamed, to mark that this read may be the one that follows a rename. It
    // comes after the refresh, which would otherwise replace the message with its own, and is
    // cleared so that the next document chosen gets the usual status.
    if (renamed_to_) {
        window_.set_status(QString("Saved as %1. The list now shows the names in the corrected copy.").arg(*renamed_to_));
        renamed_to_.reset();
    }
}

// Forgets the path, so rename_problem asks for a document again. The error goes to the status line
// last, because the refresh writes there too.
void RenamePage::on_read_error(const Event& event) {
    const QString message = q(friendly_error(event.failure));
    ui_.info->setText(message);
    set_path({});
    show_message(NAMES_LATER);
    refresh_rename_button();
    window_.set_status(message);
}

void RenamePage::run_rename() {
    // Asked again here because this can be called without the button, and because the files on
    // disk may have changed since the button was last refreshed.
    if (rename_problem()) return;
    std::vector<std::string> olds;
    for (const auto& [name, box] : ren_vars_)
        if (box->isChecked()) olds.push_back(name);
    // Switched off as the task starts. on_rename_error and on_names work out its state afresh when
    // they run.
    ui_.rename->setEnabled(false);
    window_.set_status("Renaming…");
    const std::optional<std::string> initials = stripped(ui_.initials->text());
    // rename_problem has already made sure of a name, so the empty default isn't reached. Blank
    // initials, by contrast, are allowed and are passed on as absent.
    const std::string new_name = stripped(ui_.new_name->text()).value_or("");
    // The task captures these copies and not the page, so editing the fields during a rename
    // doesn't change what is written.
    const std::filesystem::path path = ren_path_;
    const std::filesystem::path out = ren_out_;
    window_.background("_do_rename", [path, out, olds, new_name, initials] {
        return do_rename(path, out, olds, new_name, initials);
    });
}

// Shows the outcome, then moves the page on to the copy, so that a second wrong name can be
// corrected in the file just made.
void RenamePage::show_renamed(const Renamed& renamed) {
    const engine::RenameResult& result = renamed.result;
    ui_.count->setText(grouped(static_cast<long long>(result.changes) + result.comments));
    ui_.result->setText(renamed_text(renamed));
    set_tone(ui_.result, check_passed(result.check) ? "APPLIED" : "REDLINE");
    // Must be set before the two buttons are switched on, since they open this path and do nothing
    // without it.
    ren_last_out_ = renamed.out;
    ui_.open_copy->setEnabled(true);
    ui_.open_folder->setEnabled(true);
    const QString name = to_qt(renamed.out.filename());
    window_.set_status(QString("Saved as %1.").arg(name));
    // Kept for on_names, whose refresh would otherwise wipe the "Saved as" message once the copy
    // has been read.
    renamed_to_ = name;
    read(renamed.out);
    set_path(renamed.out);
    // After "Lease - renamed.docx" the next copy is offered as "Lease - renamed (2).docx". Without
    // a new name, input and output would be the same file and rename_problem would refuse.
    set_out(with_suffix(renamed.out, " (2).docx"));
}

// Leaves the document, the ticks and the typed name as they were, so the user can put the cause
// right and press Rename again. The count and the open buttons keep the last successful rename.
void RenamePage::on_rename_error(const Event& event) {
    const QString message = q(friendly_error(event.failure));
    ui_.result->setText(message);
    set_tone(ui_.result, "REDLINE");
    refresh_rename_button();
    window_.set_status(message);
}

}  // namespace app
