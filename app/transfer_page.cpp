// The "Transfer changes" tab.
#include "app/transfer_page.h"

#include "app/app.h"
#include "app/constants.h"
#include "app/page_layout.h"

namespace app {

// Takes the tab's frame and its two panels from two_panels() and supplies the text of the notes
// field.
TransferPage::TransferPage(App& window) : window_(window) {
    const TwoPanels panels = two_panels();
    page_ = panels.page;
    setup_ = panels.left;
    results_ = panels.right;
}

void TransferPage::build() {}

void TransferPage::refresh_run_button() {
    if (!window_.on_rename_tab()) window_.set_status("Choose the main document.");
}

void TransferPage::show_progress() {}

QString TransferPage::ignore_text() const {
    // A stored empty string is kept; only a missing or non-text value gives the default.
    return QString::fromStdString(setting_text(window_.settings, "ignore").value_or(DEFAULT_IGNORE));
}

}  // namespace app
