/*
 * Cuts the labels of a drop-down and a check box to the room they have. The drop-down works its
 * cut text out afresh at each paint and leaves its items whole. The check box replaces its own
 * text with the cut one, so it keeps the whole label in fullText_ and cuts from that after a
 * resize or a font or style change.
 */
#include "core/widgets/elided_choice.h"

#include <QEvent>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace orvanta {

ElidedComboBox::ElidedComboBox(QWidget* parent) : QComboBox(parent) {
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(8);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QComboBox::currentIndexChanged, this, [this] { setToolTip(currentText()); });
}

int ElidedComboBox::textWidth() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width() - 2;
}

bool ElidedComboBox::showsPlaceholder() const { return currentIndex() < 0 && !placeholderText().isEmpty(); }

QString ElidedComboBox::shownText() const {
  const QString text = showsPlaceholder() ? placeholderText() : currentText();
  // The clamp keeps a field narrower than the 2 taken off from giving a negative width.
  return fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, textWidth()));
}

void ElidedComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  // An editable box shows its text in its own line edit, so only the other kind gets a label here.
  // The cut text goes into the style option alone.
  if (!isEditable()) {
    // Without a choice the placeholder stands in the field, in the placeholder colour.
    if (showsPlaceholder()) option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
  }
}

ElidedCheckBox::ElidedCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent), fullText_(text) {
  setToolTip(text);
  // The layout's width, never the text's: a long label is cut, not pushed past the form's edge.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize ElidedCheckBox::minimumSizeHint() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  const int box = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
                  style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
  // Room for the box and an ellipsis, whatever the label's length, so a long label can't hold the
  // form wide.
  return {box + fontMetrics().horizontalAdvance(QStringLiteral("…")), QCheckBox::minimumSizeHint().height()};
}

void ElidedCheckBox::resizeEvent(QResizeEvent* event) {
  QCheckBox::resizeEvent(event);
  elide();
}

void ElidedCheckBox::changeEvent(QEvent* event) {
  QCheckBox::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) elide();
}

void ElidedCheckBox::elide() {
  QStyleOptionButton option;
  initStyleOption(&option);
  const int box = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
                  style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
  // With a 16 wide indicator and 6 of spacing, a check box 120 wide leaves 120 - 22 - 4 = 94 for
  // the label. Cutting from fullText_ rather than text() lets the letters come back when it
  // widens.
  const QString shown = fontMetrics().elidedText(fullText_, Qt::ElideRight, qMax(0, width() - box - 4));
  if (shown != text()) setText(shown);
}

}  // namespace orvanta
