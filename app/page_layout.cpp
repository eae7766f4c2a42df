// The two-panel page.
#include "app/page_layout.h"

#include <QHBoxLayout>

#include "app/look.h"

namespace app {

TwoPanels two_panels() {
    TwoPanels panels{styled_frame("Page"), styled_frame("Panel"), styled_frame("Panel")};
    auto* row = new QHBoxLayout(panels.page);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(16);
    row->addWidget(panels.left, 5);
    row->addWidget(panels.right, 6);
    return panels;
}

}  // namespace app
