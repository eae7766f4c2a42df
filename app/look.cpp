// The style sheet and the shared widget makers.
#include "app/look.h"

#include <QMouseEvent>
#include <QStyle>

#include "app/constants.h"

namespace app {

// Builds the sheet as one string of rules. Most selectors test the dynamic property "look" or
// "tone", which set_look, set_tone and the makers below set on a widget, so a name must be spelled
// the same in both places to have any effect.
QString style_sheet() {
    const QString font = QString::fromUtf8(FONT);
    QString sheet;
    // Rules are appended in call order, and that order matters: where two rules are equally
    // specific, the later one wins.
    auto rule = [&sheet](const QString& selector, const QString& body) { sheet += selector + " { " + body + " }\n"; };
    // Converting the constant to a QString is what lets + join it to the literals around it.
    auto c = [](const char* colour) { return QString::fromUtf8(colour); };

    rule("QMainWindow, QDialog", "background-color: " + c(PAGE) + ";");
    // A type selector also matches subclasses, so this sets the font and text colour for every
    // widget unless a more specific or later rule overrides it.
    rule("QWidget", "font-family: \"" + font + "\"; font-size: 10pt; color: " + c(TEXT) + ";");
    rule("QFrame[look=\"Page\"]", "background-color: " + c(PAGE) + ";");
    rule("QFrame[look=\"Paper\"]", "background-color: " + c(PAPER) + ";");
    rule("QFrame[look=\"Panel\"]", "background-color: " + c(PAPER) + "; border: 1px solid " + c(RULE) + ";");
    rule("QFrame[look=\"Head\"]", "background-color: " + c(INK) + ";");
    // Transparent, so a label shows the colour of the frame it lies on, be it the dark header band
    // or a white panel. The author labels further down set a background of their own.
    rule("QLabel", "background: transparent; border: none;");
    rule("QLabel[look=\"Title\"]", "color: white; font-size: 17pt; font-weight: bold;");
    rule("QLabel[look=\"Sub\"]", "color: " + c(HEAD_MUTED) + "; font-size: 10pt;");
    rule("QLabel[look=\"HeadLink\"]", "color: " + c(HEAD_MUTED) + "; font-size: 10pt; text-decoration: underline;");
    rule("QLabel[look=\"Step\"]", "color: " + c(ACCENT) + "; font-size: 15pt; font-weight: bold;");
    rule("QLabel[look=\"StepTitle\"]", "color: " + c(TEXT) + "; font-size: 11pt; font-weight: bold;");
    rule("QLabel[look=\"Info\"]", "color: " + c(MUTED) + "; font-size: 9pt;");
    rule("QLabel[look=\"Section\"]", "color: " + c(TEXT) + "; font-size: 12pt; font-weight: bold;");
    rule("QLabel[look=\"Status\"]", "color: " + c(MUTED) + "; font-size: 9pt;");
    rule("QLabel[look=\"Big\"]", "font-size: 22pt; font-weight: bold;");
    rule("QLabel[look=\"BigLabel\"]", "color: " + c(MUTED) + "; font-size: 9pt;");
    rule("QLabel[look=\"TextLink\"]", "color: " + c(ACCENT) + "; font-size: 9pt; text-decoration: underline;");
    rule("QLabel[look=\"Warning\"]", "color: " + c(REDLINE) + "; font-size: 9pt; font-weight: bold;");
    rule("QCheckBox", "background-color: " + c(PAPER) + "; font-size: 10pt; spacing: 6px;");
    rule("QLineEdit", "background-color: " + c(FIELD) + "; border: 1px solid " + c(RULE) + "; padding: 5px;");
    rule("QPushButton", "background-color: " + c(FACE) + "; border: 1px solid " + c(RULE) + "; padding: 6px 12px;");
    rule("QPushButton:hover", "background-color: " + c(FACE_HOVER) + ";");
    rule("QPushButton:disabled", "background-color: " + c(FACE) + "; color: " + c(FACE_DISABLED_TEXT) + ";");
    rule("QPushButton[look=\"Run\"]", "background-color: " + c(ACCENT) + "; color: white; font-size: 12pt; font-weight: bold; "
                                      "padding: 10px 26px; border: 1px solid " + c(ACCENT) + ";");
    // The border has the face's colour, so it has to change with it here and in the disabled rule;
    // otherwise a one-pixel edge in ACCENT would remain.
    rule("QPushButton[look=\"Run\"]:hover", "background-color: " + c(ACCENT_DARK) + "; border-color: " + c(ACCENT_DARK) + ";");
    rule("QPushButton[look=\"Run\"]:disabled", "background-color: " + c(RUN_DISABLED) + "; border-color: " + c(RUN_DISABLED) +
                                               "; color: white;");
    // Hover shares the body so that a link does not take on the FACE_HOVER background of ordinary
    // buttons. The border is in PAPER, which makes it invisible on a white panel.
    rule("QPushButton[look=\"Link\"], QPushButton[look=\"Link\"]:hover",
         "background-color: " + c(PAPER) + "; color: " + c(ACCENT) + "; font-size: 9pt; text-decoration: underline; "
         "padding: 2px 4px; border: 1px solid " + c(PAPER) + ";");
    // Only the text colour is needed. The link rule above is as specific as QPushButton:disabled
    // and comes after it, so its white background already holds.
    rule("QPushButton[look=\"Link\"]:disabled", "color: " + c(FACE_DISABLED_TEXT) + ";");
    rule("QScrollArea[look=\"AuthorBox\"]", "background-color: " + c(FIELD) + "; border: 1px solid " + c(RULE) + ";");
    rule("QWidget[look=\"AuthorList\"]", "background-color: " + c(FIELD) + ";");
    rule("QCheckBox[look=\"AuthorRow\"], QCheckBox[look=\"AuthorRow\"]:hover",
         "background-color: " + c(FIELD) + "; font-size: 10pt; border: none; outline: none;");
    rule("QLabel[look=\"AuthorCount\"], QLabel[look=\"AuthorMessage\"]",
         "color: " + c(MUTED) + "; font-size: 9pt; background-color: " + c(FIELD) + ";");
    rule("QTreeWidget", "background-color: " + c(PAPER) + "; border: 1px solid " + c(RULE) + "; font-size: 9pt;");
    rule("QTreeWidget::item", "height: 26px; padding-left: 3px;");
    rule("QHeaderView::section", "background-color: " + c(FACE) + "; font-size: 9pt; font-weight: bold; border: none; "
                                 "border-bottom: 1px solid " + c(RULE) + "; padding: 4px 6px;");
    rule("QTabWidget::pane", "border: none; background-color: " + c(PAGE) + "; margin: 0px; padding: 0px;");
    rule("QTabWidget::tab-bar", "left: 0px;");
    rule("QTabBar::tab", "background-color: " + c(TAB_FACE) + "; color: " + c(MUTED) + "; font-size: 10pt; font-weight: bold; "
                         "padding: 7px 18px; border: 1px solid " + c(RULE) + "; margin: 0px;");
    rule("QTabBar::tab:selected", "background-color: " + c(PAPER) + "; color: " + c(INK) + ";");
    rule("QProgressBar", "background-color: " + c(FACE_HOVER) + "; border: 1px solid " + c(RULE) + "; text-align: center; "
                         "font-size: 8pt; max-height: 14px;");
    rule("QProgressBar::chunk", "background-color: " + c(ACCENT) + ";");
    const struct { const char* name; const char* colour; } tones[] = {
        {"APPLIED", APPLIED}, {"REDLINE", REDLINE}, {"MUTED", MUTED}, {"TEXT", TEXT}, {"ACCENT", ACCENT}};
    // The tone rules must follow the look rules: both test one property and are equally specific,
    // so the later colour wins. A label with look "Info" and tone "APPLIED" keeps its 9pt size but
    // turns green.
    for (const auto& tone : tones)
        rule(QString("QLabel[tone=\"%1\"]").arg(tone.name), "color: " + c(tone.colour) + ";");
    return sheet;
}

void set_look(QWidget* widget, const char* look) {
    widget->setProperty("look", QString::fromUtf8(look));
    // Changing a property does not restyle a widget by itself; unpolishing and polishing it makes
    // the style match the sheet's selectors again.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

void set_tone(QWidget* widget, const char* tone) {
    // Restyling costs time, so a tone that is already set is left alone. A widget without a tone
    // reads as empty text, so its first named tone goes through.
    if (widget->property("tone").toString() == QString::fromUtf8(tone)) return;
    widget->setProperty("tone", QString::fromUtf8(tone));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QLabel* styled_label(const QString& text, const char* look, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("look", QString::fromUtf8(look));
    // Plain text keeps a file name or other text containing "<" from being taken for markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

WrappedLabel::WrappedLabel(const QString& text, const char* look, int width, QWidget* parent)
    : QLabel(text, parent), wrap_(width) {
    setProperty("look", QString::fromUtf8(look));
    setTextFormat(Qt::PlainText);
    // A width of zero or less means no wrapping: the label keeps QLabel's own sizing, and
    // heightForWidth passes the offered width on unchanged.
    if (width <= 0) return;
    setWordWrap(true);
    setMaximumWidth(width);
    // A long file name cannot wrap; it is cut at the panel's edge rather than widening the window.
    setMinimumWidth(1);
    // QLabel centres its text vertically by default; in a cell taller than the text, this keeps
    // the first line at the top.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// With a wrap width of 300 and a cell of 500, the height is worked out for 300, where the text
// takes more lines. The height for 500 could be too small and cut off the last ones.
int WrappedLabel::heightForWidth(int width) const {
    // The layout offers the cell's width, but the label never grows past its wrap width.
    return QLabel::heightForWidth(wrap_ > 0 ? std::min(width, wrap_) : width);
}

QLabel* wrapped_label(const QString& text, const char* look, int width, QWidget* parent) {
    return new WrappedLabel(text, look, width, parent);
}

QFrame* styled_frame(const char* look, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setProperty("look", QString::fromUtf8(look));
    return frame;
}

LinkLabel::LinkLabel(const QString& text, const char* look, std::function<void()> on_click, int wrap, QWidget* parent)
    : WrappedLabel(text, look, wrap, parent), on_click_(std::move(on_click)) {
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release, and only while the pointer is still inside, so a press can be abandoned by
    // dragging off the label. An empty on_click_ is skipped, since calling it would throw.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && on_click_) on_click_();
    QLabel::mouseReleaseEvent(event);
}

QPushButton* link_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("look", "Link");
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    return button;
}

QString grouped(long long count) {
    QString digits = QString::number(count < 0 ? -count : count);
    // Works from the right, so each insertion leaves the positions still to come unchanged:
    // 1234567 becomes "1234,567" and then "1,234,567". Stopping above zero keeps 123 from getting
    // a leading comma, and the sign is added last so that it is not counted as a digit.
    for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return count < 0 ? "-" + digits : digits;
}

// The plural only adds an "s", so `word` must be a singular that takes one. With "change" and
// separators, 1 gives "1 change", 0 gives "0 changes" and 1200 gives "1,200 changes".
QString counted(long long count, const QString& word, bool separators) {
    return (separators ? grouped(count) : QString::number(count)) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace app
