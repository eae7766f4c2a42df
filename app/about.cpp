// The about and feedback windows.
#include "app/about.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPixmap>
#include <QUrl>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/constants.h"
#include "app/look.h"
#include "app/platform.h"
#include "app/settings.h"
#include "engine/results/report.h"

namespace app {
namespace {

// Builds two modal dialogs over the main window, one with details of the program and one that
// collects feedback. Both get their fixed size and position from their shared base class at the
// moment they are shown, after the constructor has filled the layout. Ratings are held in a member
// while the other answers stay in their widgets; both are gathered afresh each time the text is
// needed, formatted as plain lines, then written to a file or packed into a mail link. A cancelled
// or failed save leaves the dialog open with its answers.
constexpr const char* BLACK_STAR = "\u2605";
constexpr const char* WHITE_STAR = "\u2606";

// Trims both ends but keeps line breaks inside the text, so an answer of several lines survives.
// An answer of nothing but blanks becomes "-", like an empty one.
QString stripped_or_dash(const QString& text) {
    const QString stripped = text.trimmed();
    return stripped.isEmpty() ? QString("-") : stripped;
}

// Measures in zeros, so a width follows the font. The widget is polished first because its style
// sheet may change the font, and unpolished metrics would measure the wrong one.
int char_width(QWidget* widget, int characters) {
    widget->ensurePolished();
    return widget->fontMetrics().horizontalAdvance(QString(characters, QChar('0')));
}

// Writes `text` as UTF-8 without a byte-order mark, with the platform's line ends; the operating
// system's reason when it cannot.
std::optional<QString> write_text(const std::filesystem::path& path, const QString& text) {
    // Encoded before the file is opened; the count that fwrite returns is compared with the size
    // in bytes, not in characters. A black star, for instance, is one character but three bytes.
    const QByteArray bytes = text.toUtf8();
    // Text mode gives the platform's line ends.
    std::FILE* file = open_file(path, "w");
    // Opening with "w" empties an existing file, so from here on its old contents are gone even if
    // the writing fails.
    if (file == nullptr) return QString::fromLocal8Bit(std::strerror(errno));
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file) ==
                         static_cast<std::size_t>(bytes.size());
    // Kept at once, because fclose may change errno and hide why fwrite failed.
    const int error = errno;
    // Buffered bytes may reach the disk only in fclose, so its result counts as much as that of
    // fwrite. The file is closed in either case, and the first failure is the one reported.
    if (std::fclose(file) != 0 || !written) return QString::fromLocal8Bit(std::strerror(written ? errno : error));
    return std::nullopt;
}

// The default for ask_save_path. The suffix set here is added by the dialog when a name is typed
// without one, so "notes" comes back as "notes.txt".
QString system_save_text(QWidget* parent, const QString& title, const QString& folder, const QString& name) {
    QFileDialog dialog(parent, title, folder, "Text file (*.txt)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("txt");
    dialog.selectFile(name);
    // An empty text is how a cancelled dialog is told to save(), which then does nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().front();
}

}  // namespace

std::optional<std::filesystem::path> find_guide(const std::filesystem::path& app_dir,
                                                const std::filesystem::path& resource_file) {
    // The order is the preference: a guide beside the program wins over the one in the resources.
    for (const std::filesystem::path& candidate : {app_dir / GUIDE_NAME, resource_file}) {
        std::error_code error;
        // With the error code this doesn't throw; a path that can't be examined counts as absent
        // and the search goes on. A folder of the same name is passed over too.
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

QPoint placed_over(const QRect& main, const QSize& own, int below) {
    // Negative when the small window is the wider one. With widths of 400 and 601 it is -201, and
    // half becomes -101, where plain integer division would give -100.
    const int difference = main.width() - own.width();
    // Rounded down, also when the window is wider than the main window.
    const int half = difference >= 0 ? difference / 2 : -((-difference + 1) / 2);
    // Both coordinates are held at 0 or above, so the top left corner isn't placed left of or
    // above the origin when the main window is partly off it.
    return QPoint(std::max(0, main.x() + half), std::max(0, main.y() + below));
}

// Being a child of the main window and modal, the dialog blocks input to it while open. The object
// name lets the style sheet colour this dialog alone and not the widgets inside it.
SmallWindow::SmallWindow(App& window, const QString& title, int below) : QDialog(&window), window_(window), below_(below) {
    setWindowTitle(title);
    setModal(true);
    setObjectName("SmallWindow");
    setStyleSheet(QString("QDialog#SmallWindow { background-color: %1; }").arg(PAPER));
}

void SmallWindow::showEvent(QShowEvent* event) {
    // The size is known once the layout has run; the window keeps it.
    setFixedSize(sizeHint());
    // Placed after the size is fixed, since centring needs the final width, and before the base
    // handler, which would otherwise centre a dialog that hasn't been moved. geometry() leaves out
    // the window frame, so below_ counts from under the title bar.
    move(placed_over(window_.geometry(), size(), below_));
    QDialog::showEvent(event);
}

// The guide is looked up once, here. A guide that appears while the window is open isn't noticed
// until the window is opened again.
AboutWindow::AboutWindow(App& window)
    : SmallWindow(window, QString("About %1").arg(APP_NAME), 120),
      guide_(find_guide(app_folder(), resource(GUIDE_NAME))) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    QPixmap icon;
    // If the picture can't be loaded, its label and the gap after it are both left out, and the
    // names start at the left margin.
    if (icon.load(to_qt(resource("corvalen_icon_64.png")))) {
        auto* picture = new QLabel;
        picture->setPixmap(icon);
        top->addWidget(picture, 0, Qt::AlignTop);
        top->addSpacing(14);
    }
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(styled_label(QString("%1\u2122").arg(APP_NAME), "Section"));
    names->addWidget(styled_label(DESCRIPTOR, "Info"));
    names->addWidget(styled_label(QString("Version %1").arg(engine::VERSION), "Info"));
    names->addStretch(1);
    top->addLayout(names, 1);
    column->addLayout(top);

    column->addSpacing(16);
    column->addWidget(wrapped_label(
        "Copies the tracked changes and comments from a rider into the main document, under each author's own name. "
        "Everything happens on this computer: nothing is sent online, and your original documents are never changed.",
        "Info", 420));
    column->addSpacing(8);
    QString help = "For help, see the user guide.";
    // An empty contact leaves the help text at its first sentence, with no dangling offer to get
    // in touch.
    if (std::strlen(SUPPORT_CONTACT) != 0) help += QString(" For anything else, contact %1.").arg(SUPPORT_CONTACT);
    help_ = wrapped_label(help, "Info", 420);
    column->addWidget(help_);
    column->addSpacing(4);
    folder_ = wrapped_label(QString("Your settings are kept in %1").arg(to_qt(data_folder())), "Info", 420);
    column->addWidget(folder_);

    column->addSpacing(18);
    auto* buttons = new QHBoxLayout;
    guide_button_ = new QPushButton("Open the user guide");
    // Without a guide the button stays visible but greyed out; the click handler checks again
    // before it takes the path out of the optional.
    guide_button_->setEnabled(guide_.has_value());
    connect(guide_button_, &QPushButton::clicked, this, [this] {
        if (guide_) window_.open(*guide_);
    });
    buttons->addWidget(guide_button_);
    buttons->addStretch(1);
    auto* close = new QPushButton("Close");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    column->addLayout(buttons);
    // Each line fills the window's width, so the longest decides it.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->wordWrap()) label->setMinimumWidth(420);
}

// Works from its arguments alone, date and run count included, so the same input gives the same
// text.
QString feedback_text(const FeedbackAnswers& answers, const QDate& today, long long runs) {
    QStringList lines;
    lines << QString("%1 feedback").arg(APP_NAME) << "" << QString("Version: %1").arg(engine::VERSION)
          << "Date: " + QLocale(QLocale::English).toString(today, "d MMMM yyyy")
          << QString("Transfers run so far: %1").arg(runs) << "";
    for (std::size_t row = 0; row < RATING_LABELS.size(); ++row) {
        const int n = answers.ratings[row];
        const QString label = RATING_LABELS[row];
        // Zero means the row was never rated, which is reported in words so that it isn't mistaken
        // for the lowest score.
        if (n == 0) {
            lines << label + ": not rated";
            continue;
        }
        QString stars;
        // Stars up to n are black and the rest white: a rating of 4 gives four black, one white,
        // and then "(4/5)".
        for (int star = 1; star <= 5; ++star) stars += QString::fromUtf8(star <= n ? BLACK_STAR : WHITE_STAR);
        lines << QString("%1: %2 (%3/5)").arg(label, stars).arg(n);
    }
    // The typed answers are trimmed or replaced by a dash. would_use needs only the check for
    // empty, because it is the text of a radio button.
    lines << "" << "Time it would have taken by hand: " + stripped_or_dash(answers.time_by_hand)
          << "Would use it on real work: " + (answers.would_use.isEmpty() ? QString("-") : answers.would_use) << ""
          << "What worked well:" << stripped_or_dash(answers.worked_well) << ""
          << "What didn't work, or was confusing:" << stripped_or_dash(answers.did_not_work);
    return lines.join("\n");
}

// Works byte by byte on the UTF-8 form, so one character can give several escapes: a black star
// becomes %E2%98%85. Each escape has two upper-case digits, padded with a zero, so a line feed
// becomes %0A.
QString percent_encoded(const QString& text) {
    QString encoded;
    for (const char byte : text.toUtf8()) {
        // Where char is signed, a byte such as 0xE2 would be negative: its hex form would no
        // longer be the two digits E2.
        const auto c = static_cast<unsigned char>(byte);
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~' || c == '/';
        if (kept)
            encoded += QChar(c);
        else
            encoded += QString("%%1").arg(c, 2, 16, QChar('0')).toUpper();
    }
    return encoded;
}

// Subject and body are encoded separately, before they are joined. An "&" or "?" typed into an
// answer would otherwise be read as the start of another mail field. The address goes in as given.
QString mailto_link(const QString& address, const QString& body) {
    return "mailto:" + address + "?subject=" + percent_encoded(QString("%1 feedback").arg(APP_NAME)) + "&body=" +
           percent_encoded(body);
}

FeedbackWindow::FeedbackWindow(App& window)
    : SmallWindow(window, QString("%1: give feedback").arg(APP_NAME), 40),
      ask_save_path(system_save_text),
      open_link([](const QString& link) { QDesktopServices::openUrl(QUrl::fromEncoded(link.toLatin1())); }) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(0);
    column->addWidget(styled_label(QString("How are you finding %1?").arg(APP_NAME), "Section"));
    column->addSpacing(2);
    column->addWidget(styled_label("Please don't include client names or anything confidential.", "Info"));
    column->addSpacing(12);

    // The ratings.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    const QString star_look = QString("QLabel { font-family: \"%1\"; font-size: 16pt; color: %2; background-color: %3; "
                                      "padding: 3px 1px; }")
                                  .arg(FONT, ACCENT, PAPER);
    // Column 0 holds the label, 1 to 5 the stars, and column 6 takes the spare width so that the
    // stars stay close to the labels.
    for (int row = 0; row < 4; ++row) {
        QLabel* label = styled_label(RATING_LABELS[static_cast<std::size_t>(row)], "Info");
        label->setFixedWidth(char_width(label, 24));
        grid->addWidget(label, row, 0);
        for (int star = 0; star < 5; ++star) {
            // row and star are captured by value, since both loop variables are gone by the time
            // of a click. The first star has index 0 and rates 1, so clicking can change a rating
            // but not take it back to "not rated".
            auto* face = new LinkLabel(QString::fromUtf8(WHITE_STAR), "Star", [this, row, star] { rate(row, star + 1); });
            face->setStyleSheet(star_look);
            ui_.stars[static_cast<std::size_t>(row)][static_cast<std::size_t>(star)] = face;
            grid->addWidget(face, row, star + 1);
        }
    }
    grid->setColumnStretch(6, 1);
    column->addLayout(grid);

    // The time it would have taken, and whether it would be used.
    column->addSpacing(12);
    column->addWidget(styled_label("Roughly how long would the last transfer have taken by hand?", "Info"));
    column->addSpacing(2);
    ui_.time_by_hand = new QLineEdit;
    ui_.time_by_hand->setFixedWidth(char_width(ui_.time_by_hand, 30) + 12);
    column->addWidget(ui_.time_by_hand, 0, Qt::AlignLeft);
    column->addSpacing(8);
    column->addWidget(styled_label("Would you use it on real work?", "Info"));
    column->addSpacing(2);
    auto* choices = new QHBoxLayout;
    choices->setSpacing(14);
    // The group allows one checked button at a time. None is checked at the start, so would_use
    // stays empty until a choice is made.
    auto* group = new QButtonGroup(this);
    // These texts are stored as the answer too, so changing one here changes what the feedback
    // says.
    const char* names[] = {"Yes", "Maybe", "No"};
    for (std::size_t at = 0; at < 3; ++at) {
        auto* choice = new QRadioButton(names[at]);
        choice->setFocusPolicy(Qt::NoFocus);
        choice->setStyleSheet(QString("QRadioButton, QRadioButton:hover { font-family: \"%1\"; font-size: 10pt; "
                                      "background-color: %2; outline: none; }")
                                  .arg(FONT, PAPER));
        group->addButton(choice);
        ui_.choices[at] = choice;
        choices->addWidget(choice);
    }
    choices->addStretch(1);
    column->addLayout(choices);
    column->addSpacing(8);

    // The two answer boxes.
    for (QPlainTextEdit** box : {&ui_.worked_well, &ui_.did_not_work}) {
        // The loop walks over the addresses of the two members, which both tells the boxes apart
        // here and lets the new widget be stored in the right one below.
        column->addWidget(styled_label(box == &ui_.worked_well ? "What worked well?" : "What didn't work, or was confusing?",
                                       "Info"));
        column->addSpacing(2);
        *box = new QPlainTextEdit;
        (*box)->setWordWrapMode(QTextOption::WordWrap);
        (*box)->setStyleSheet(QString("QPlainTextEdit { font-family: \"%1\"; font-size: 10pt; background-color: %2; "
                                      "border: 1px solid %3; }")
                                  .arg(FONT, PAPER, RULE));
        (*box)->ensurePolished();
        // Taken after polishing, so that the box is sized for the font its style sheet sets: 58
        // zeros wide and three lines high, plus 12 pixels each way.
        const QFontMetrics metrics = (*box)->fontMetrics();
        (*box)->setFixedSize(metrics.horizontalAdvance(QString(58, QChar('0'))) + 12, metrics.lineSpacing() * 3 + 12);
        column->addWidget(*box, 0, Qt::AlignLeft);
        column->addSpacing(8);
    }

    // The buttons.
    const bool with_email = std::strlen(FEEDBACK_EMAIL) != 0;
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    ui_.cancel = new QPushButton("Cancel");
    connect(ui_.cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ui_.cancel);
    buttons->addStretch(1);
    ui_.save = new QPushButton(with_email ? "Save as a file…" : "Save feedback…");
    connect(ui_.save, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(ui_.save);
    // Exactly one button gets the "Run" look: the mail button when there is an address, otherwise
    // the save button. Without an address ui_.email stays null, so callers must check it.
    if (with_email) {
        buttons->addSpacing(8);
        ui_.email = new QPushButton("Email it");
        ui_.email->setProperty("look", "Run");
        connect(ui_.email, &QPushButton::clicked, this, [this] { email(); });
        buttons->addWidget(ui_.email);
    } else {
        ui_.save->setProperty("look", "Run");
    }
    column->addLayout(buttons);
}

// Values out of range are ignored, which keeps ratings_ within what feedback_text can index and
// draw. All five faces are redrawn, so lowering a rating works like raising it: rate(2, 1) after
// rate(2, 4) turns stars two to four white again.
void FeedbackWindow::rate(int row, int stars) {
    if (row < 0 || row >= 4 || stars < 1 || stars > 5) return;
    ratings_[static_cast<std::size_t>(row)] = stars;
    for (int star = 0; star < 5; ++star)
        ui_.stars[static_cast<std::size_t>(row)][static_cast<std::size_t>(star)]->setText(
            QString::fromUtf8(star < stars ? BLACK_STAR : WHITE_STAR));
}

FeedbackAnswers FeedbackWindow::answers() const {
    FeedbackAnswers answers;
    answers.ratings = ratings_;
    answers.time_by_hand = ui_.time_by_hand->text();
    for (QRadioButton* choice : ui_.choices)
        if (choice->isChecked()) answers.would_use = choice->text();
    answers.worked_well = ui_.worked_well->toPlainText();
    answers.did_not_work = ui_.did_not_work->toPlainText();
    return answers;
}

// Put together on each call, so the date and the run count are those of the moment of saving or
// mailing.
QString FeedbackWindow::text() const {
    return feedback_text(answers(), QDate::currentDate(), setting_count(window_.settings, "runs"));
}

void FeedbackWindow::save() {
    const QString name = QString("%1 feedback - %2.txt").arg(APP_NAME, QDate::currentDate().toString("yyyy-MM-dd"));
    QString folder = QDir::homePath();
    // The remembered folder is offered only if it still exists; if it is missing or can't be
    // examined, the home folder stays.
    if (const std::optional<std::string> last = setting_text(window_.settings, "last_folder")) {
        std::error_code error;
        if (!last->empty() && std::filesystem::is_directory(from_qt(QString::fromStdString(*last)), error))
            folder = QString::fromStdString(*last);
    }
    const QString chosen = ask_save_path(this, "Save your feedback", folder, name);
    if (chosen.isEmpty()) return;
    const std::filesystem::path path = from_qt(chosen);
    // On failure the window stays open, so the answers aren't lost and another place can be tried.
    if (const std::optional<QString> reason = write_text(path, text())) {
        window_.dialogs.error(this, "Feedback not saved", QString("Couldn't save it: %1").arg(*reason));
        return;
    }
    window_.dialogs.info(this, "Thank you",
                         QString("Your feedback is saved as %1. Please send it to whoever gave you %2.")
                             .arg(to_qt(path.filename()), APP_NAME));
    accept();
}

// The link goes out before the message box appears, and open_link returns nothing, so the window
// closes whatever came of it. This is reached through a button that exists only when there is a
// feedback address.
void FeedbackWindow::email() {
    open_link(mailto_link(FEEDBACK_EMAIL, text()));
    window_.dialogs.info(this, "Thank you",
                         "Your email program should open with the feedback ready to send. Please check it and press Send.");
    accept();
}

void show_about(App& window) {
    // The dialog lives on the stack and exec() returns once it is closed. Its own event loop keeps
    // timers running meanwhile, so the main window goes on polling for background results.
    AboutWindow about(window);
    about.exec();
}

void show_feedback(App& window) {
    FeedbackWindow feedback(window);
    feedback.exec();
}

}  // namespace app
