// The look: one style sheet built from the colours and the named widget styles, and small makers for
// the widgets the pages share (labels in a named style, links, panels).
#pragma once

#include <functional>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace app {

// The application's style sheet. Named styles are chosen by the widget property "look" (Page, Paper,
// Head, Panel, Title, Sub, Step, StepTitle, Info, Section, Status, Big, BigLabel, Run, Link,
// HeadLink, TextLink, AuthorBox, AuthorRow, AuthorCount, AuthorMessage); text colours set where used
// by the property "tone" (a colour's name: APPLIED, REDLINE, MUTED, TEXT, ACCENT).
QString style_sheet();

// Gives a widget a named style or a text colour, re-applying the style sheet when it is already shown.
void set_look(QWidget* widget, const char* look);
void set_tone(QWidget* widget, const char* tone);

QLabel* styled_label(const QString& text, const char* look, QWidget* parent = nullptr);

// A label whose lines wrap at `width` pixels, or at the panel's edge when that is nearer. Its height
// follows the width it really gets, so a second line is never cut off.
class WrappedLabel : public QLabel {
    Q_OBJECT
public:
    WrappedLabel(const QString& text, const char* look, int width, QWidget* parent = nullptr);
    int heightForWidth(int width) const override;

private:
    int wrap_;
};
QLabel* wrapped_label(const QString& text, const char* look, int width, QWidget* parent = nullptr);
QFrame* styled_frame(const char* look, QWidget* parent = nullptr);

// A label drawn as a link: underlined, a hand pointer, and `on_click` on a left click; `wrap`, when
// above 0, wraps it as a WrappedLabel.
class LinkLabel : public WrappedLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, const char* look, std::function<void()> on_click, int wrap = 0,
              QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> on_click_;
};

// A button drawn as a link (style Link).
QPushButton* link_button(const QString& text, QWidget* parent = nullptr);

// A count written with a comma between groups of three digits: 1234 gives "1,234".
QString grouped(long long count);
// "{count} {word}" with "s" added unless the count is 1; `separators` chooses 1,234 over 1234.
QString counted(long long count, const QString& word, bool separators = true);

}  // namespace app
