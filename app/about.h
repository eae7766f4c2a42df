// The about window and the feedback window, opened from the header's links.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include <QButtonGroup>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

namespace app {

class App;

// Opens the window over the main window and returns once it is closed.
void show_about(App& window);
void show_feedback(App& window);

// The user guide: the first that exists of `app_dir`/GUIDE_NAME and `resource_file`.
std::optional<std::filesystem::path> find_guide(const std::filesystem::path& app_dir,
                                                const std::filesystem::path& resource_file);

// Where a small window goes over the main window: centred across it, `below` pixels under its top edge,
// never at a negative coordinate.
QPoint placed_over(const QRect& main, const QSize& own, int below);

// A modal window of the main window: paper background, fixed size, closed by Escape.
class SmallWindow : public QDialog {
    Q_OBJECT
public:
    SmallWindow(App& window, const QString& title, int below);

protected:
    void showEvent(QShowEvent* event) override;
    App& window_;

private:
    int below_;
};

class AboutWindow : public SmallWindow {
    Q_OBJECT
public:
    explicit AboutWindow(App& window);

    QPushButton* guide_button() const { return guide_button_; }
    QLabel* help_label() const { return help_; }
    QLabel* folder_label() const { return folder_; }

private:
    std::optional<std::filesystem::path> guide_;
    QPushButton* guide_button_ = nullptr;
    QLabel* help_ = nullptr;
    QLabel* folder_ = nullptr;
};

inline constexpr std::array<const char*, 4> RATING_LABELS = {"Overall", "Ease of use", "Accuracy of the results",
                                                             "Time saved"};

struct FeedbackAnswers {
    std::array<int, 4> ratings{};  // 0 (not rated) to 5, in the order of RATING_LABELS
    QString time_by_hand;
    QString would_use;  // "Yes", "Maybe", "No", or empty
    QString worked_well;
    QString did_not_work;
};

// The feedback as saved or mailed: lines joined by "\n", none after the last.
QString feedback_text(const FeedbackAnswers& answers, const QDate& today, long long runs);
// UTF-8 bytes, every byte but ASCII letters, digits and - . _ ~ / as %XX.
QString percent_encoded(const QString& text);
QString mailto_link(const QString& address, const QString& body);

class FeedbackWindow : public SmallWindow {
    Q_OBJECT
public:
    explicit FeedbackWindow(App& window);

    FeedbackAnswers answers() const;
    QString text() const;
    // Sets rating `row` (0 to 3) to `stars` (1 to 5), as a click on that star does.
    void rate(int row, int stars);

    void save();
    void email();

    // The save dialog (title, folder, proposed name; empty text when cancelled) and the hand-over of a
    // link to the system, replaceable by tests.
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> ask_save_path;
    std::function<void(const QString&)> open_link;

    struct Widgets {
        std::array<std::array<QLabel*, 5>, 4> stars{};
        QLineEdit* time_by_hand = nullptr;
        std::array<QRadioButton*, 3> choices{};
        QPlainTextEdit* worked_well = nullptr;
        QPlainTextEdit* did_not_work = nullptr;
        QPushButton* save = nullptr;   // "Save feedback…" or "Save as a file…"
        QPushButton* email = nullptr;  // only with a feedback address
        QPushButton* cancel = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

private:
    std::array<int, 4> ratings_{};
    Widgets ui_;
};

}  // namespace app
