// The layout both tabs share: a page with two paper panels side by side in the ratio 5 to 6, and the
// numbered steps of their left panels.
#pragma once

#include <filesystem>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QVBoxLayout>

namespace app {

struct TwoPanels {
    QFrame* page;   // style Page, 8 pixels above its content
    QFrame* left;   // paper with a one-pixel rule, 5 parts of the width
    QFrame* right;  // the same, 6 parts
};
TwoPanels two_panels();

// A numbered step: its number at the left, spanning `rows` rows, 8 pixels, then the title row in row 0
// of column 2 and the step's content in column 2 from row 1 on. Column 2 takes the spare width; the
// title row ends in a stretch, so what is added to it stands at the right.
struct Step {
    QGridLayout* grid;
    QHBoxLayout* title_row;
};
Step numbered_step(const QString& number, const QString& title, int rows, const QMargins& margins);

// A field that shows a file's name and cannot be typed in.
QLineEdit* read_only_field();
// Shows the last component of `path` (nothing for an empty path) in such a field. The field asks for
// the width the name needs, up to NAME_WIDTH_MOST pixels, so a usual name is seen whole even at the
// smallest window size (the panels' 5 to 6 gives way a little); a longer name keeps its start in view.
// The whole name is in the field's tip either way.
inline constexpr int NAME_WIDTH_MOST = 240;
void show_file_name(QLineEdit* field, const std::filesystem::path& path);

// A step that chooses a file: a read-only field with a "Browse…" button beside it, and a line of
// information under them, 10 pixels above the next step.
struct FileStep {
    QGridLayout* grid;
    QLineEdit* field;
    QPushButton* browse;
    QLabel* info;
};
FileStep file_step(const QString& number, const QString& title, const QString& info);

// The box of a step's rows (the authors, the names) in row 1 of the step: a scroll area over a list
// whose rows stand above a closing stretch. It asks for little height and takes all there is to spare.
struct RowBox {
    QScrollArea* area;
    QWidget* list;
    QVBoxLayout* rows;
};
RowBox row_box(QGridLayout* step, Qt::ScrollBarPolicy vertical_bar);

}  // namespace app
