// The two-panel page and the numbered steps.
#include "app/page_layout.h"

#include <algorithm>

#include <QStyle>
#include <QStyleOptionFrame>

#include "app/look.h"
#include "app/settings.h"

namespace app {

// Builds the bare widgets and layouts that a page fills in, and hands back pointers to the parts
// its caller still needs. numbered_step makes the grid, and file_step and row_box then put their
// content in its column 2 from row 1 down. The grids start without a parent, so the caller must
// add them to a widget's layout, which is when Qt takes over ownership. show_file_name works
// later, on a field that already exists, each time its file changes.
TwoPanels two_panels() {
    TwoPanels panels{styled_frame("Page"), styled_frame("Panel"), styled_frame("Panel")};
    auto* row = new QHBoxLayout(panels.page);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(16);
    row->addWidget(panels.left, 5);
    row->addWidget(panels.right, 6);
    return panels;
}

Step numbered_step(const QString& number, const QString& title, int rows, const QMargins& margins) {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(margins);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    QLabel* digit = styled_label(number, "Step");
    digit->ensurePolished();
    // The width of two digits is measured in the style sheet's font, which a label not yet shown
    // has only after ensurePolished. With a fixed width, titles of steps 1 to 99 start at the same
    // place.
    digit->setFixedWidth(digit->fontMetrics().horizontalAdvance("00"));
    grid->addWidget(digit, 0, 0, rows, 1, Qt::AlignTop | Qt::AlignLeft);
    grid->setColumnMinimumWidth(1, 8);
    auto* title_row = new QHBoxLayout;
    title_row->setSpacing(0);
    title_row->addWidget(styled_label(title, "StepTitle"));
    title_row->addStretch(1);
    grid->addLayout(title_row, 0, 2);
    grid->setColumnStretch(2, 1);
    return {grid, title_row};
}

QLineEdit* read_only_field() {
    auto* field = new QLineEdit;
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    return field;
}

void show_file_name(QLineEdit* field, const std::filesystem::path& path) {
    const QString name = path.empty() ? QString() : to_qt(path.filename());
    field->setText(name);
    // setText leaves the cursor at the end, which would scroll a long name's start out of view.
    field->setCursorPosition(0);
    field->setToolTip(name);
    // As QLineEdit sizes itself, with the name's width in place of its usual 17 letters: its own
    // 2 pixels either side, then the style sheet's padding and border.
    field->ensurePolished();
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QMargins text = field->textMargins();
    const QSize content(field->fontMetrics().horizontalAdvance(name) + 4 + text.left() + text.right(),
                        field->fontMetrics().height());
    const int wanted = field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, field).width();
    // A wanted width of 180 gives a minimum of 180, and 300 gives 240. The minimum is worked out
    // afresh for each name, so a short name after a long one lets the field shrink again.
    field->setMinimumWidth(std::min(wanted, NAME_WIDTH_MOST));
}

FileStep file_step(const QString& number, const QString& title, const QString& info) {
    const Step step = numbered_step(number, title, 3, QMargins(0, 0, 0, 10));
    FileStep made{step.grid, read_only_field(), new QPushButton("Browse…"), wrapped_label(info, "Info", 300)};
    auto* field_row = new QHBoxLayout;
    field_row->setContentsMargins(0, 4, 0, 2);
    field_row->setSpacing(8);
    field_row->addWidget(made.field, 1);
    field_row->addWidget(made.browse);
    made.grid->addLayout(field_row, 1, 2);
    made.grid->addWidget(made.info, 2, 2);
    return made;
}

RowBox row_box(QGridLayout* step, Qt::ScrollBarPolicy vertical_bar) {
    // The row layout starts as null because it needs the finished list widget as its parent.
    RowBox box{new QScrollArea, new QWidget, nullptr};
    box.area->setProperty("look", "AuthorBox");
    box.area->setWidgetResizable(true);
    box.area->setVerticalScrollBarPolicy(vertical_bar);
    box.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box.area->setMinimumHeight(44);
    box.list->setProperty("look", "AuthorList");
    box.list->setAttribute(Qt::WA_StyledBackground);
    box.rows = new QVBoxLayout(box.list);
    box.rows->setContentsMargins(8, 4, 8, 4);
    box.rows->setSpacing(3);
    // Rows must be inserted before this stretch; one appended after it would be pushed to the
    // bottom.
    box.rows->addStretch(1);
    box.area->setWidget(box.list);
    auto* margin = new QVBoxLayout;
    margin->setContentsMargins(0, 6, 0, 0);
    margin->addWidget(box.area);
    step->addLayout(margin, 1, 2);
    step->setRowStretch(1, 1);
    return box;
}

}  // namespace app
