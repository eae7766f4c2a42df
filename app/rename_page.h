// The "Rename author" tab: correcting the author name on one document's tracked changes and comments.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/rename/rename.h"

namespace app {

class App;
struct Event;

// What a finished rename hands back to the window.
struct Renamed {
    engine::RenameResult result;
    std::vector<std::string> olds;  // the names replaced, in code-point order
    std::string new_name;
    std::filesystem::path out;
};

// The background tasks of the page: each returns its event and throws on failure.
Event read_rename_doc(const std::filesystem::path& path);
Event do_rename(const std::filesystem::path& path, const std::filesystem::path& out, const std::vector<std::string>& olds,
                const std::string& new_name, const std::optional<std::string>& initials);

// "{n} tracked change{s} or comment{s}".
QString name_count_text(long long count);
// The result text of a finished rename, and whether its check passed.
QString renamed_text(const Renamed& renamed);
bool check_passed(const std::string& check);

// The page's widgets, open to the tests and the screenshot program.
struct RenameWidgets {
    QLineEdit* doc_field = nullptr;
    QLabel* info = nullptr;
    QWidget* name_list = nullptr;
    QVBoxLayout* name_rows = nullptr;
    QLabel* message = nullptr;  // the message in the name box, when one is shown
    QLineEdit* new_name = nullptr;
    QLineEdit* initials = nullptr;
    QPushButton* use_word_name = nullptr;
    QLineEdit* out_field = nullptr;
    QPushButton* change = nullptr;
    QPushButton* rename = nullptr;
    QLabel* count = nullptr;
    QLabel* result = nullptr;
    QPushButton* open_copy = nullptr;
    QPushButton* open_folder = nullptr;
};

// Owns the tab's widgets (parented to the notebook once added) and the page's state.
class RenamePage {
public:
    explicit RenamePage(App& window);

    QFrame* widget() const { return page_; }
    const RenameWidgets& widgets() const { return ui_; }

    // Enables or disables the Rename button and, on this tab, sets the status line.
    void refresh_rename_button();
    // The first thing that stops a rename, or no value.
    std::optional<QString> rename_problem() const;

    // The page's buttons.
    void choose_rename_doc();
    void choose_rename_out();
    void run_rename();
    void use_word_name();

    // Takes `path` as the document to correct, as choosing it does.
    void set_document(const std::filesystem::path& path);
    // Ticks or unticks one listed name; false when it is not listed.
    bool tick(const std::string& name, bool ticked);

    const std::filesystem::path& ren_path() const { return ren_path_; }
    const std::filesystem::path& ren_out() const { return ren_out_; }
    const std::optional<std::filesystem::path>& last_out() const { return ren_last_out_; }
    // Each listed name with its tick, in the order shown.
    std::vector<std::pair<std::string, bool>> names() const;

private:
    void build_left();
    void build_right();
    void show_message(const QString& text);
    void clear_name_box();
    void fill_names(const std::map<std::string, int>& counts);
    void set_out(const std::filesystem::path& out);
    void set_path(const std::filesystem::path& path);
    void read(const std::filesystem::path& path);
    void on_names(const Event& event);
    void on_read_error(const Event& event);
    void show_renamed(const Renamed& renamed);
    void on_rename_error(const Event& event);

    App& window_;
    QFrame* page_ = nullptr;
    QFrame* left_ = nullptr;   // choosing the document and the names
    QFrame* right_ = nullptr;  // the outcome
    RenameWidgets ui_;
    bool built_ = false;

    std::filesystem::path ren_path_;
    std::filesystem::path ren_out_;
    std::vector<std::pair<std::string, QCheckBox*>> ren_vars_;
    std::optional<std::filesystem::path> ren_last_out_;
    std::optional<QString> renamed_to_;
};

}  // namespace app
