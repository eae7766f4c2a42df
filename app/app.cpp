// The main window's frame, start-up and closing, and the poll loop.
#include "app/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/about.h"
#include "app/constants.h"
#include "app/failures.h"
#include "app/look.h"
#include "app/platform.h"
#include "app/rename_page.h"
#include "app/transfer_page.h"
#include "engine/package/xml.h"
#include "engine/results/report.h"

#ifdef CORVALEN_MIMALLOC
#include <mimalloc.h>
#endif

namespace app {
namespace {

// Builds the main window and then keeps it going from a timer. Background tasks leave events in a
// queue, and each tick empties it and passes every event to the handler registered for its kind
// or, for an error, its task. The pages and small windows share this object for the settings, the
// dialogs, the status line and opening files. Settings are read before the pages are created and
// are written again on closing.
constexpr int POLL_MS = 100;

// A picture that can't be loaded gives nullopt, and the callers then go on without an icon.
std::optional<QPixmap> icon_at(const std::string& name) {
    QPixmap picture;
    if (!picture.load(to_qt(resource(name)))) return std::nullopt;
    return picture;
}

}  // namespace

void prepare_process() {
    engine::initialise_xml();
#ifdef CORVALEN_MIMALLOC
    // Linked ahead of the C library, mimalloc serves every allocation of the process, Qt's and
    // libxml2's included; naming it here is what keeps the linker from dropping it.
    static_cast<void>(mi_version());
#endif
}

// Bundles the system's dialogs as replaceable functions, so that code using them can run with
// prepared answers. The three that choose a path return an empty text when cancelled.
Dialogs system_dialogs() {
    Dialogs dialogs;
    dialogs.open_docx = [](QWidget* parent, const QString& title) {
        return QFileDialog::getOpenFileName(parent, title, QString(), "Word documents (*.docx);;All files (*.*)");
    };
    dialogs.save_docx = [](QWidget* parent, const QString& title, const QString& folder, const QString& name) {
        QFileDialog dialog(parent, title, folder, "Word documents (*.docx)");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Added by the dialog to a name typed without an extension, so "contract" comes back as
        // "contract.docx".
        dialog.setDefaultSuffix("docx");
        if (!name.isEmpty()) dialog.selectFile(name);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().front();
    };
    dialogs.choose_folder = [](QWidget* parent, const QString& title, const QString& folder) {
        return QFileDialog::getExistingDirectory(parent, title, folder);
    };
    dialogs.ask_yes_no = [](QWidget* parent, const QString& title, const QString& text) {
        // No is the default button, so pressing Enter without reading doesn't agree. Only a click
        // on Yes gives true.
        return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    };
    dialogs.info = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::information(parent, title, text);
    };
    dialogs.warning = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    };
    dialogs.error = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::critical(parent, title, text);
    };
    return dialogs;
}

// The numbered steps depend on their order: the pages receive this object and may use what the
// earlier steps have set up.
App::App(Dialogs dialogs_in, QWidget* parent) : QMainWindow(parent), dialogs(std::move(dialogs_in)), opener(open_path) {
    // 1. The window itself.
    setWindowTitle(QString("%1 %2").arg(APP_NAME, engine::VERSION));
    // Without the picture the window keeps the system's default icon and start-up goes on.
    if (const std::optional<QPixmap> icon = icon_at("corvalen_icon.png")) {
        setWindowIcon(QIcon(*icon));
        QApplication::setWindowIcon(QIcon(*icon));  // every window opened later takes it too
    }
    resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    setMinimumSize(SMALLEST_WIDTH, SMALLEST_HEIGHT);

    // 2. to 4. Settings, then the Word user.
    settings = load_settings();
    const WordUser user = word_user_info();
    word_name = user.name;
    word_initials = user.initials;

    // 5. The look, then the frame: header, status line, notebook.
    setStyleSheet(style_sheet());
    auto* central = styled_frame("Page");
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(build_header());

    tabs_ = new QTabWidget;
    tabs_->setDocumentMode(false);
    tabs_->setProperty("look", "Main");
    auto* notebook_margin = new QVBoxLayout;
    notebook_margin->setContentsMargins(16, 8, 16, 4);
    notebook_margin->addWidget(tabs_);
    column->addLayout(notebook_margin, 1);
    column->addWidget(build_status_line());
    setCentralWidget(central);
    // Must come after build_status_line(), which creates the label this writes to.
    set_status("Choose the main document to begin.");

    transfer_page_ = std::make_unique<TransferPage>(*this);
    tabs_->addTab(transfer_page_->widget(), "Transfer changes");
    rename_page_ = std::make_unique<RenamePage>(*this);
    tabs_->addTab(rename_page_->widget(), "Rename author");
    // Connected after both tabs are added: adding the first one already changes the current tab,
    // and that change shouldn't reach on_tab().
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { on_tab(); });
    transfer_page_->build();
    // From here on on_tab() and on_rename_tab() answer; before this they do nothing and return
    // false, because the pages aren't complete.
    built_ = true;

    // 6. With nothing chosen this says what to choose first.
    transfer_page_->refresh_run_button();

    // 7. The poll loop.
    poll_timer_.setInterval(POLL_MS);
    // Timeouts are delivered by the event loop of the window's thread, so handlers may touch
    // widgets directly. The first one comes about 100 ms after the loop starts.
    connect(&poll_timer_, &QTimer::timeout, this, [this] { poll(); });
    poll_timer_.start();
}

// Defined where the headers of both pages are included, because destroying the pages needs their
// complete types.
App::~App() = default;

QWidget* App::build_header() {
    QFrame* head = styled_frame("Head");
    auto* rows = new QVBoxLayout(head);
    rows->setContentsMargins(24, 10, 24, 10);
    rows->setSpacing(2);

    auto* first = new QHBoxLayout;
    first->setSpacing(0);
    // Without the picture the gap after it is left out as well, so the title moves to the left
    // edge.
    if (const std::optional<QPixmap> icon = icon_at("corvalen_icon_44.png")) {
        auto* picture = new QLabel;
        picture->setPixmap(*icon);
        first->addWidget(picture, 0, Qt::AlignVCenter);
        first->addSpacing(12);
    }
    first->addWidget(styled_label(APP_NAME, "Title"), 0, Qt::AlignVCenter);
    first->addSpacing(10);
    QLabel* version = styled_label(QString("version %1").arg(engine::VERSION), "Sub");
    version->setContentsMargins(0, 8, 0, 0);
    first->addWidget(version, 0, Qt::AlignVCenter);
    first->addStretch(1);
    auto* feedback = new LinkLabel("Give feedback", "HeadLink", [this] { show_feedback(); });
    feedback->setContentsMargins(0, 6, 0, 0);
    first->addWidget(feedback, 0, Qt::AlignTop);
    first->addSpacing(18);
    auto* about = new LinkLabel("About", "HeadLink", [this] { show_about(); });
    about->setContentsMargins(0, 6, 0, 0);
    first->addWidget(about, 0, Qt::AlignTop);
    rows->addLayout(first);

    rows->addWidget(styled_label(
        QString("%1: copy a rider's changes into the main document, each under its author's own name.").arg(TAGLINE),
        "Sub"));
    return head;
}

// Also sets status_, so status() and set_status() may be called only after this has run.
QWidget* App::build_status_line() {
    QFrame* line = styled_frame("Page");
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(18, 0, 18, 10);
    status_ = styled_label(QString(), "Status");
    status_->setProperty("look", "Status");
    row->addWidget(status_, 1, Qt::AlignLeft);
    return line;
}

// The app:: prefix is needed: inside the class the plain name would find this member and not the
// free function. The same holds for the two show functions below.
void App::save_settings() const { app::save_settings(settings); }

QString App::status() const { return status_->text(); }

void App::set_status(const QString& text) { status_->setText(text); }

void App::background(const std::string& name, std::function<Event()> task) { tasks_.run(name, std::move(task)); }

// One handler for each kind: registering a second replaces the first.
void App::on_event(const std::string& kind, std::function<void(const Event&)> handler) {
    event_handlers_[kind] = std::move(handler);
}

// Errors are kept apart from other events and looked up by the name of the task that failed, so
// each task can have its own error handling.
void App::on_error(const std::string& name, std::function<void(const Event&)> handler) {
    error_handlers_[name] = std::move(handler);
}

void App::poll() {
    // Takes events until the queue is empty, so several that arrived since the last tick are
    // handled in one go and in the order the queue gives them.
    while (std::optional<Event> event = tasks_.events().take()) {
        auto& handlers = event->kind == "error" ? error_handlers_ : event_handlers_;
        // An error from the task "x" looks for "x" among the error handlers; another event looks
        // for its kind. An event without a handler is dropped.
        const auto found = handlers.find(event->kind == "error" ? event->task : event->kind);
        if (found != handlers.end()) found->second(*event);
    }
    // Runs on every tick, with or without events, so progress keeps moving while a task is still
    // working.
    if (transfer_page_) transfer_page_->show_progress();
    if (after_poll) after_poll();
}

void App::open(const std::filesystem::path& path) {
    std::error_code error;
    // An empty path and a missing file end in the same message, and neither reaches the opener.
    // With the error code, a path that can't be checked counts as missing and doesn't throw.
    if (path.empty() || !std::filesystem::exists(path, error)) {
        const QString name = path.empty() ? QString("that file") : to_qt(path.filename());
        set_status(QString("Can't find %1. It may have been moved, renamed or deleted.").arg(name));
        return;
    }
    // The file may still fail to open after the check, for instance when it vanishes in between.
    // System errors end up in the status line; other exceptions pass through to the caller.
    try {
        opener(path);
    } catch (const std::system_error& failure) {
        set_status(QString("Couldn't open %1: %2").arg(to_qt(path.filename()), QString::fromStdString(failure.what())));
    }
}

bool App::on_rename_tab() const {
    return built_ && rename_page_ && tabs_->currentWidget() == rename_page_->widget();
}

// Refreshes the button of the page now in front, since what it depends on may have changed while
// the other page was shown.
void App::on_tab() {
    if (!built_) return;
    if (on_rename_tab())
        rename_page_->refresh_rename_button();
    else
        transfer_page_->refresh_run_button();
}

void App::show_about() { app::show_about(*this); }

void App::show_feedback() { app::show_feedback(*this); }

// The ignore text is copied from the page into the settings before they are saved; in the other
// order the file would keep the old text.
void App::closeEvent(QCloseEvent* event) {
    // Background tasks still running are not waited for; they end with the process.
    settings["ignore"] = transfer_page_->ignore_text().toStdString();
    save_settings();
    event->accept();
}

}  // namespace app
