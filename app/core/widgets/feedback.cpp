/*
 * Builds the panels that stand in for content that is empty, failed or still loading, and draws
 * their motion. The panels are fixed layouts put together once in their constructors. The spinner
 * and the shimmer each loop a QVariantAnimation whose ticks only ask for a repaint; the paint then
 * reads the current value. Both ask reducedMotion() before starting: the spinner at each show, the
 * shimmer once when it is built.
 */
#include "core/widgets/feedback.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/icon_view.h"

#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <atomic>

namespace orvanta {

namespace {
// -1 leaves the choice to the environment variable; 0 and 1 force motion on or reduced.
std::atomic<int> reducedMotionOverride{-1};

bool reducedMotion() {
  const int forced = reducedMotionOverride.load();
  if (forced >= 0) return forced == 1;
  // An unset or non-numeric variable reads as 0, so motion stays on by default.
  return qEnvironmentVariableIntValue("ORVANTA_REDUCED_MOTION") == 1;
}
}  // namespace

EmptyState::EmptyState(AppIcon icon, const QString& message, const QString& title, ActionPill* action,
                       QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("empty-state"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(0);
  // This stretch and the equal one at the end share the spare height, which keeps the content
  // centred vertically.
  column->addStretch(1);
  auto* tile = new AppIconView(icon, 20, AppColors::textSecondary, this);
  tile->setTile(40, AppColors::surfaceMuted, 6);
  column->addWidget(tile, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  if (!title.isEmpty()) {
    title_ = new AppText(title, AppTextStyles::bodyStrong(), this);
    title_->setMaxLines(2);
    title_->setAlignment(Qt::AlignHCenter);
    column->addWidget(title_);
    column->addSpacing(2);
  }
  // Without a title the message is the main line and takes the body size; under a title it steps
  // down to a caption.
  message_ = new AppText(message,
                         title.isEmpty() ? AppTextStyles::body().withColor(AppColors::textSecondary)
                                         : AppTextStyles::captionMuted(),
                         this);
  message_->setObjectName(QStringLiteral("empty-state-message"));
  message_->setMaxLines(2);
  message_->setAlignment(Qt::AlignHCenter);
  column->addWidget(message_);
  if (action) {
    column->addSpacing(8);
    // The panel becomes the action's parent and so deletes it with itself. A null action leaves
    // out both the pill and its gap.
    action->setParent(this);
    column->addWidget(action, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
}

ErrorMessage::ErrorMessage(const QString& message, std::function<void()> onRetry, AppIcon icon, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("error-message"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  column->addStretch(1);
  auto* tile = new AppIconView(icon, 20, AppColors::danger, this);
  tile->setTile(40, AppColors::dangerTint, 6);
  column->addWidget(tile, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  auto* heading = new AppText(QStringLiteral("حدث خطأ"), TextStyle{14, 700, 1.35, AppColors::danger, false}, this);
  heading->setAlignment(Qt::AlignHCenter);
  column->addWidget(heading);
  column->addSpacing(2);
  message_ = new AppText(message, AppTextStyles::body(), this);
  message_->setObjectName(QStringLiteral("error-message-text"));
  message_->setMaxLines(0);
  message_->setAlignment(Qt::AlignHCenter);
  column->addWidget(message_);
  column->addSpacing(12);
  retry_ = new AppButton(QStringLiteral("إعادة المحاولة"), ButtonKind::outlined, this);
  retry_->setObjectName(QStringLiteral("error-retry"));
  retry_->setAppIcon(AppIcons::refresh);
  retry_->setOnPressed(std::move(onRetry));
  column->addWidget(retry_, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

CompactErrorMessage::CompactErrorMessage(const QString& message, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("compact-error-message"));
  // Maximum keeps the box from growing taller than its size hint when the layout has height to
  // spare.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(8);
  row->addWidget(new AppIconView(AppIcons::errorOutline, 20, AppColors::danger, this), 0, Qt::AlignVCenter);
  message_ = new AppText(message, AppTextStyles::body(), this);
  message_->setMaxLines(0);
  // Ignored drops the text's own width from the reckoning, so a long message takes what the icon
  // and the button leave instead of widening the row.
  message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(message_, 1);
  // Calling an empty std::function throws, so the button exists only with a handler and retry_ is
  // otherwise not set here.
  if (onRetry) {
    retry_ = new AppIconButton(AppIcons::refresh, QStringLiteral("إعادة المحاولة"), this, 20);
    retry_->setObjectName(QStringLiteral("compact-error-retry"));
    retry_->setIconColor(AppColors::danger);
    connect(retry_, &QAbstractButton::clicked, this, [onRetry] { onRetry(); });
    row->addWidget(retry_, 0, Qt::AlignVCenter);
  }
}

void CompactErrorMessage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  AppTheme::paintFrame(painter, QRectF(rect()), 6,
                       {AppColors::dangerTint, {}, AppColors::withOpacity(AppColors::danger, 0.3), 1});
}

Spinner::Spinner(int size, qreal stroke, QWidget* parent) : QWidget(parent), stroke_(stroke), color_(AppColors::ink) {
  setFixedSize(size, size);
  animation_ = new QVariantAnimation(this);
  animation_->setStartValue(0.0);
  animation_->setEndValue(360.0);
  animation_->setDuration(1000);
  animation_->setLoopCount(-1);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// The animation is a child object, deleted only later by the base destructor, so it is still alive
// to be stopped here.
Spinner::~Spinner() { animation_->stop(); }

void Spinner::setColor(const QColor& color) {
  color_ = color;
  update();
}

void Spinner::showEvent(QShowEvent* event) {
  // Under reduced motion the arc is still drawn, standing at the animation's current value. The
  // setting is read again at the next show.
  if (!reducedMotion()) animation_->start();
  QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
  animation_->stop();
  QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half the stroke falls outside the arc's path, so the path moves in by that half and 1 more: a
  // 2.5 stroke gives 2.25 on each side.
  const qreal inset = stroke_ / 2 + 1;
  const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  QPen pen(color_, stroke_);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  const double angle = animation_->currentValue().toDouble();
  // drawArc counts in sixteenths of a degree, counterclockwise, so the minus turns the arc
  // clockwise. At 90 degrees it starts at -1440 and spans 4320, three quarters of the circle.
  painter.drawArc(r, static_cast<int>(-angle * 16), 270 * 16);
}

LoadingIndicator::LoadingIndicator(const QString& message, int size, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loading-indicator"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addStretch(1);
  column->addWidget(new Spinner(size, 2.5, this), 0, Qt::AlignHCenter);
  if (!message.isEmpty()) {
    column->addSpacing(12);
    message_ = new AppText(message, AppTextStyles::body().withColor(AppColors::textSecondary), this);
    message_->setAlignment(Qt::AlignHCenter);
    message_->setMaxLines(0);
    column->addWidget(message_);
  }
  column->addStretch(1);
}

// Paints the child through the moving gradient: the child's own pixels keep their shape (alpha)
// and take the gradient's colours.
class ShimmerLoading::Effect : public QGraphicsEffect {
 public:
  explicit Effect(ShimmerLoading* owner) : owner_(owner) {}

 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (pixmap.isNull()) return;
    {
      // The inner scope ends this painter before the pixmap is drawn below; a pixmap should not be
      // drawn while it is still being painted on.
      QPainter p(&pixmap);
      p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
      // The painter works in logical units, so a pixmap 400 pixels wide at a ratio of 2 gives a
      // gradient 200 wide.
      const qreal w = pixmap.width() / pixmap.devicePixelRatio();
      const bool rtl = owner_->layoutDirection() == Qt::RightToLeft;
      // The gradient runs from the reading start, so the band sweeps right to left in a
      // right-to-left layout.
      QLinearGradient gradient(rtl ? QPointF(w, 0) : QPointF(0, 0), rtl ? QPointF(0, 0) : QPointF(w, 0));
      const auto stops = ShimmerLoading::stopsFor(owner_->phase());
      // Where clamped stops coincide the later colour replaces the earlier: at phase 0 the first
      // two both sit at 0 and white wins.
      gradient.setColorAt(stops[0], AppColors::surfaceHover);
      gradient.setColorAt(stops[1], AppColors::white);
      gradient.setColorAt(stops[2], AppColors::surfaceHover);
      p.fillRect(QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()), gradient);
    }
    painter->drawPixmap(offset, pixmap);
  }

 private:
  ShimmerLoading* owner_;
};

ShimmerLoading::ShimmerLoading(QWidget* child, bool enabled, QWidget* parent)
    : QWidget(parent), child_(child), enabled_(enabled) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  child_->setParent(this);
  layout->addWidget(child_);
  // When disabled or under reduced motion neither the effect nor the animation is made, and the
  // child shows in its own colours.
  if (enabled_ && !reducedMotion()) {
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(1500);
    animation_->setLoopCount(-1);
    effect_ = new Effect(this);
    // The child takes ownership of the effect, which goes when the child does.
    child_->setGraphicsEffect(effect_);
    // Each tick marks the effect for redrawing; its draw() then asks this widget for the phase.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this] {
      if (effect_) effect_->update();
    });
    animation_->start();
  }
}

ShimmerLoading::~ShimmerLoading() {
  if (animation_) animation_->stop();
}

bool ShimmerLoading::isAnimating() const {
  return animation_ && animation_->state() == QAbstractAnimation::Running;
}

qreal ShimmerLoading::phase() const { return animation_ ? animation_->currentValue().toReal() : 0.0; }

// The band reaches 0.3 to either side of its white middle and is clamped to the gradient's range:
// 0.5 gives 0.2, 0.5 and 0.8, while 0.1 gives 0, 0.1 and 0.4.
std::array<qreal, 3> ShimmerLoading::stopsFor(qreal v) {
  return {qBound(0.0, v - 0.3, 1.0), qBound(0.0, v, 1.0), qBound(0.0, v + 0.3, 1.0)};
}

// Stores 0 or 1, never -1, so after the first call the environment variable no longer counts. A
// shimmer already built keeps its state, and a running spinner goes on until it is hidden.
void ShimmerLoading::setReducedMotion(bool reduced) { reducedMotionOverride.store(reduced ? 1 : 0); }

// The wrapper paints nothing itself; what shows is the child, drawn through the effect when there
// is one.
void ShimmerLoading::paintEvent(QPaintEvent*) {}

}  // namespace orvanta
