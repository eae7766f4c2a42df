// The "Rename author" tab.
#include "app/rename_page.h"

#include "app/app.h"
#include "app/page_layout.h"

namespace app {

RenamePage::RenamePage(App& window) : window_(window) {
    const TwoPanels panels = two_panels();
    page_ = panels.page;
    left_ = panels.left;
    right_ = panels.right;
}

// FIXME: the rename page's fields, its button and its tasks are not built yet.
void RenamePage::refresh_rename_button() { (void)window_; }

}  // namespace app
