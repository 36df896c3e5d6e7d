#include "core/widgets/chip_scroll_row.h"

#include "core/widgets/layout_helpers.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>

namespace orvanta {

namespace {
constexpr int kChipSpacing = 6;
}  // namespace

ChipScrollRow::ChipScrollRow(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidgetResizable(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  viewport()->setAutoFillBackground(false);
  content_ = new QWidget(this);
  content_->setAutoFillBackground(false);
  row_ = new QHBoxLayout(content_);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(kChipSpacing);
  row_->addStretch(1);
  setWidget(content_);
  // The chips' sizes settle when they are polished, after they were added: the room for the
  // scroll bar is decided again whenever the row's layout changes.
  content_->installEventFilter(this);
  fitHeight();
}

void ChipScrollRow::addChip(QAbstractButton* chip) {
  row_->insertWidget(row_->count() - 1, chip);
  chip->installEventFilter(this);
  fitHeight();
}

void ChipScrollRow::clearChips() {
  for (QAbstractButton* chip : chips()) {
    row_->removeWidget(chip);
    discardLater(chip);
  }
  fitHeight();
}

QList<QAbstractButton*> ChipScrollRow::chips() const {
  QList<QAbstractButton*> out;
  for (int i = 0; i < row_->count(); ++i) {
    if (auto* chip = qobject_cast<QAbstractButton*>(row_->itemAt(i)->widget())) out.append(chip);
  }
  return out;
}

void ChipScrollRow::showChip(const QWidget& chip) {
  // The chips' places are only known once the row is laid out.
  content_->layout()->activate();
  scrollIntoView(*this, chip, 0);
}

bool ChipScrollRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_) {
    if (event->type() == QEvent::LayoutRequest) fitHeight();
    return QScrollArea::eventFilter(watched, event);
  }
  if (event->type() == QEvent::FocusIn) {
    if (auto* chip = qobject_cast<QWidget*>(watched)) showChip(*chip);
  }
  return QScrollArea::eventFilter(watched, event);
}

// QScrollArea's own scrolls the focused chip in by a left-to-right offset; the focus-in filter
// shows it in either direction.
bool ChipScrollRow::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

void ChipScrollRow::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  fitHeight();
}

void ChipScrollRow::wheelEvent(QWheelEvent* event) {
  // The row has no vertical range: an ordinary wheel turn scrolls it sideways.
  if (horizontalScrollBar()->maximum() > 0) {
    QCoreApplication::sendEvent(horizontalScrollBar(), event);
    return;
  }
  event->ignore();
}

void ChipScrollRow::fitHeight() {
  const QSize wanted = content_->layout()->sizeHint();
  const bool overflows = wanted.width() > width();
  setFixedHeight(wanted.height() + (overflows ? horizontalScrollBar()->sizeHint().height() : 0));
}

}  // namespace orvanta
