// The "Rename author" tab: correcting the author name on one document's tracked changes and comments.
#pragma once

#include <QFrame>

namespace app {

class App;

// Owns the tab's widgets (parented to the notebook once added) and the page's state.
class RenamePage {
public:
    explicit RenamePage(App& window);

    QFrame* widget() const { return page_; }
    // Enables or disables the Rename button and sets the status line for this page.
    void refresh_rename_button();

private:
    App& window_;
    QFrame* page_ = nullptr;
    QFrame* left_ = nullptr;   // choosing the document and the names
    QFrame* right_ = nullptr;  // the outcome
};

}  // namespace app
