// The "Transfer changes" tab: the setup panel (choosing the documents, the authors and the options,
// with "Run transfer" and "Start again") and the results panel (what the last transfer did).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/transfer_tasks.h"
#include "engine/results/untracked.h"

namespace app {

class App;
class LinkLabel;

// Owns the tab's widgets (parented to the notebook) and the state of both panels. Everything here
// runs on the window's thread; documents are read and transferred by background tasks whose events
// arrive at the handlers registered in build().
class TransferPage {
public:
    explicit TransferPage(App& window);

    QFrame* widget() const { return page_; }
    // Builds the two panels and registers the page's event handlers; called once by the window.
    void build();

    // --- The setup panel.
    void choose_main();    // asks for the main document, then set_main
    void choose_rider();   // asks for the rider, then set_rider
    void choose_output();  // the save dialog, then set_output
    // What choosing does once a path is known (the dialogs' second half).
    void set_main(const std::filesystem::path& path);
    void set_rider(const std::filesystem::path& path);
    void set_output(const std::filesystem::path& path);

    // Ticks or unticks every author; "Select all" and "Clear".
    void set_all_authors(bool value);
    std::vector<std::string> selected_authors() const;  // in ascending code-point order
    // The first thing that stops a transfer, or no value.
    std::optional<QString> problem() const;
    // Enables or disables "Run transfer" and, unless a transfer runs or the rename tab is shown, sets
    // the status line to what is missing or to the ready message.
    void refresh_run_button();
    QString ignore_text() const;

    // --- Running and the results panel.
    void run();
    void start_again();
    bool busy() const { return busy_; }
    // Shows the running transfer's stage beside the progress bar; called on every pass of the poll.
    void show_progress();
    void show_untracked();

    // The state a user sees, for the window's tests and pictures.
    const std::filesystem::path& main_path() const { return main_path_; }
    const std::filesystem::path& rider_path() const { return rider_path_; }
    const std::filesystem::path& out_path() const { return out_path_; }
    const std::optional<std::filesystem::path>& last_output() const { return last_output_; }
    const std::optional<std::filesystem::path>& last_report() const { return last_report_; }

    // The widgets, named as the panels show them.
    struct Widgets {
        QLineEdit* main_field;
        QLabel* main_info;
        QLineEdit* rider_field;
        QLabel* rider_info;
        QVBoxLayout* author_rows;
        QWidget* author_list;
        QLineEdit* ignore;
        QLineEdit* out_field;
        QLabel* out_folder;
        QCheckBox* remember_folder;
        QCheckBox* add_comments;
        QCheckBox* clean_lists;
        QCheckBox* rider_styles;
        QPushButton* run;
        QPushButton* start_again;
        QProgressBar* progress;
        QLabel* stage;
        std::map<std::string, QLabel*> tiles;  // applied, review, skipped, not-transferred
        QLabel* self_check;
        LinkLabel* untracked;
        QLabel* lists;
        QTreeWidget* list;
        QLabel* detail;
        QPushButton* open_result;
        QPushButton* open_report;
        QPushButton* open_folder;
    };
    const Widgets& widgets() const { return ui_; }
    // The author rows in list order: name and tick.
    std::vector<std::pair<std::string, QCheckBox*>> author_rows() const { return author_vars_; }
    // The text shown in the author box when it holds a message instead of rows; empty otherwise.
    QString author_message() const;

private:
    QFrame* build_setup();
    QFrame* build_results();

    std::optional<std::filesystem::path> saved_folder() const;
    void store_folder(const std::filesystem::path& folder);
    void remember_folder_changed(bool ticked);
    void propose_output(const std::filesystem::path& folder);
    void show_paths();
    void show_author_message(const QString& text);
    void fill_authors(const std::map<std::string, int>& counts);
    void clear_author_box();

    void on_main_info(const Event& event);
    void on_rider_info(const Event& event);
    void on_read_error(const Event& event, bool main);
    void show_results(const TransferDone& done);
    void on_transfer_error(const Event& event);
    void show_detail();
    void set_busy(bool busy);
    void clear_results();

    App& window_;
    QFrame* page_ = nullptr;
    QFrame* setup_ = nullptr;
    QFrame* results_ = nullptr;
    Widgets ui_{};

    // Setup state.
    std::filesystem::path main_path_;
    std::filesystem::path rider_path_;
    std::filesystem::path out_path_;
    std::vector<std::pair<std::string, QCheckBox*>> author_vars_;
    std::map<std::string, int> author_counts_;
    std::map<std::string, int> comment_counts_;
    bool out_was_chosen_ = false;
    std::optional<std::filesystem::path> confirmed_out_;
    QLabel* author_message_ = nullptr;

    // Results state.
    bool busy_ = false;
    std::shared_ptr<ProgressSlot> progress_;
    std::shared_ptr<const engine::TransferOutcome> outcome_;  // keeps the listed groups alive
    std::vector<ResultRow> rows_;
    std::optional<engine::UntrackedSummary> untracked_;
    std::optional<std::filesystem::path> last_output_;
    std::optional<std::filesystem::path> last_report_;
};

}  // namespace app
