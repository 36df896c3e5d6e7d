/*
 * Paints two small controls by hand: a switch with a sliding thumb and a progress track. The
 * switch keeps one number from 0 to 1, from which painting derives both the thumb's place and the
 * track's colour. A user's flip moves that number through an animation, while setChecked stops the
 * animation and sets the number directly. Both controls mirror themselves in a right-to-left
 * layout.
 */
#include "core/widgets/app_switch.h"

#include "core/theme/app_colors.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace orvanta {

namespace {

constexpr int kTrackWidth = 40;
constexpr int kTrackHeight = 22;
constexpr int kThumbInset = 3;
constexpr int kFocusMargin = 3;

// Mixes each channel in a straight line: 0.2 towards 0.6 at t = 0.5 gives 0.4. The alpha of the
// inputs is not read, so the result is opaque.
QColor blend(const QColor& from, const QColor& to, qreal t) {
  return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                          from.blueF() + (to.blueF() - from.blueF()) * t);
}

}  // namespace

AppSwitch::AppSwitch(QWidget* parent) : QAbstractButton(parent), slide_(new QVariantAnimation(this)) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  slide_->setDuration(120);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    position_ = value.toReal();
    update();
  });
}

// The margin leaves room around the track for the focus ring: 46 by 28 in all.
QSize AppSwitch::sizeHint() const { return {kTrackWidth + 2 * kFocusMargin, kTrackHeight + 2 * kFocusMargin}; }

bool AppSwitch::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void AppSwitch::checkStateSet() {
  // Set from code (setChecked): no slide, the thumb is where the value says.
  slide_->stop();
  position_ = isChecked() ? 1 : 0;
  update();
}

void AppSwitch::nextCheckState() {
  // Qt does not call checkStateSet for a change made in here, so position_ still holds the old
  // place and the slide can start from it.
  QAbstractButton::nextCheckState();
  slideTo(isChecked());
}

void AppSwitch::slideTo(bool on) {
  slide_->stop();
  // Starting from the present position lets a second flip in mid-slide turn back without a jump.
  slide_->setStartValue(position_);
  slide_->setEndValue(on ? 1.0 : 0.0);
  slide_->start();
}

void AppSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track((width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
  QColor fill = blend(AppColors::outline, AppColors::accent, position_);
  if (!isEnabled()) fill = AppColors::withOpacity(fill, 0.4);
  if (hasFocus()) {
    painter.setPen(QPen(AppColors::accent, 1.5));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = track.adjusted(-2.5, -2.5, 2.5, 2.5);
    painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);

  const qreal thumb = kTrackHeight - 2 * kThumbInset;
  // The thumb is 22 - 6 = 16 across and travels 40 - 6 - 16 = 18, so its left edge goes from 3 to
  // 21 within the track.
  const qreal travel = kTrackWidth - 2 * kThumbInset - thumb;
  // On sits at the trailing end: the left in a right-to-left layout.
  const qreal along = layoutDirection() == Qt::RightToLeft ? 1 - position_ : position_;
  const QRectF knob(track.left() + kThumbInset + travel * along, track.top() + kThumbInset, thumb, thumb);
  painter.setBrush(AppColors::withOpacity(AppColors::ink, 0.12));
  painter.drawEllipse(knob.translated(0, 0.75));
  painter.setBrush(AppColors::white);
  painter.drawEllipse(knob);
}

LinearProgress::LinearProgress(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(4);
}

void LinearProgress::setValue(int percent) {
  percent = std::clamp(percent, 0, 100);
  // Compared after clamping, so a value of 120 on a full track does not repaint.
  if (percent == value_) return;
  value_ = percent;
  update();
}

void LinearProgress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF track(rect());
  const qreal radius = track.height() / 2;
  painter.setBrush(AppColors::surfaceMuted);
  painter.drawRoundedRect(track, radius, radius);
  if (value_ == 0) return;
  // At 50 percent a track 160 wide gets a bar of 80, measured from the right edge in a
  // right-to-left layout.
  const qreal filled = track.width() * value_ / 100.0;
  const QRectF bar = layoutDirection() == Qt::RightToLeft ? QRectF(track.right() - filled, track.top(), filled, track.height())
                                                          : QRectF(track.left(), track.top(), filled, track.height());
  painter.setBrush(AppColors::accent);
  painter.drawRoundedRect(bar, radius, radius);
}

}  // namespace orvanta
