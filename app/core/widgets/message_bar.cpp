/*
 * Floats a short notice over a window and removes it when its timer runs out. The static show() is
 * the way in: it retires the visible bar, builds a new one as a direct child of the window, places
 * it and starts the timer. The bar is in no layout of the window, so it computes its own geometry,
 * and it watches the window's events to do so again when the window changes.
 */
#include "core/widgets/message_bar.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

namespace orvanta {

namespace {
constexpr int kMaxWidth = 560;
constexpr int kMargin = 16;
constexpr int kBottomGap = 24;
}  // namespace

MessageBar::MessageBar(QWidget* window, const QString& text, MessageKind kind)
    : QWidget(window), text_(new AppText(text, AppTextStyles::body().withColor(AppColors::white), this)),
      kind_(kind), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("message-bar"));
  setLayoutDirection(window->layoutDirection());
  // The bar has no action of its own: a click on it reaches the control under it, so a notice
  // never takes the bottom navigation or a dialog's lower fields away for its four seconds.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  text_->setObjectName(QStringLiteral("message-bar-text"));
  // Room for a sentence, a folder and a file name each on its own line (a saved export).
  text_->setMaxLines(5);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addWidget(text_);
  setAccessibleName(text);
  timer_->setSingleShot(true);
  timer_->setInterval(kDurationMs);
  connect(timer_, &QTimer::timeout, this, &QObject::deleteLater);
  // Needed because a child gets no event of its own when its parent is resized.
  window->installEventFilter(this);
}

MessageBar* MessageBar::show(QWidget* anchor, const QString& text, MessageKind kind) {
  if (anchor == nullptr) return nullptr;
  QWidget* window = anchor->window();
  if (MessageBar* old = current(anchor)) {
    // Deletion waits for the event loop, but hiding takes effect at once, and current() skips
    // hidden bars, so the old one is no longer found.
    old->hide();
    old->deleteLater();
  }
  auto* bar = new MessageBar(window, text, kind);
  bar->place();
  // Qualified because the static show() of this class hides the one inherited from QWidget.
  bar->QWidget::show();
  bar->raise();
  bar->timer_->start();
  return bar;
}

MessageBar* MessageBar::current(QWidget* anchor) {
  if (anchor == nullptr) return nullptr;
  const auto bars = anchor->window()->findChildren<MessageBar*>(QString(), Qt::FindDirectChildrenOnly);
  for (MessageBar* bar : bars) {
    if (bar->isVisible()) return bar;
  }
  return nullptr;
}

QString MessageBar::text() const { return text_->text(); }

// Restarts the countdown from now. Call it after setAction(), which would otherwise replace the
// time with its own.
void MessageBar::setDuration(int ms) { timer_->start(ms); }

void MessageBar::setAction(const QString& label, const QString& key, std::function<void()> action) {
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  QPointer<MessageBar> self(this);
  auto* button = new ActionPill(label, [self, action = std::move(action)] {
    if (!self) return;
    // The bar is retired before the action runs, so a message the action shows does not meet this
    // one, and nothing here touches the bar afterwards.
    self->hide();
    self->deleteLater();
    if (action) action();
  }, {}, ActionPillVariant::secondary, this);
  button->setObjectName(key);
  auto* row = static_cast<QHBoxLayout*>(layout());
  row->setStretchFactor(text_, 1);
  row->addSpacing(12);
  row->addWidget(button, 0, Qt::AlignVCenter);
  timer_->start(kActionDurationMs);
  place();
}

void MessageBar::setBottomInset(int pixels) {
  bottomInset_ = pixels;
  place();
}

QColor MessageBar::backgroundColor() const {
  switch (kind_) {
    case MessageKind::success: return AppColors::success;
    case MessageKind::failure: return AppColors::danger;
    case MessageKind::info: break;
  }
  return AppColors::textPrimary;
}

void MessageBar::place() {
  QWidget* window = parentWidget();
  if (window == nullptr) return;
  // A window 1000 wide gives 560, one 400 wide gives 368, and one 130 wide gives the floor of 120.
  const int width = qMax(120, qMin(kMaxWidth, window->width() - 2 * kMargin));
  const int height = heightForWidth(width) > 0 ? heightForWidth(width) : layout()->totalHeightForWidth(width);
  // Inside a dialog the bar stands above the action row, so the buttons stay in reach.
  int bottom = window->height() - (bottomInset_ >= 0 ? bottomInset_ : kBottomGap);
  // Looked up among direct children only, so its geometry is already in window coordinates; the
  // navigation bars below may be nested deeper and need mapTo.
  const auto* actions = window->findChild<QWidget*>(QStringLiteral("app-dialog-actions"), Qt::FindDirectChildrenOnly);
  if (actions != nullptr && actions->isVisible()) bottom = qMin(bottom, actions->geometry().top() - kMargin / 2);
  // In a shell it stands above the bottom navigation, which stays in sight.
  for (const QString& key : {QStringLiteral("app-bottom-navigation-bar"), QStringLiteral("retail-bottom-navigation-bar")}) {
    const auto* navigation = window->findChild<QWidget*>(key);
    if (navigation == nullptr || !navigation->isVisible()) continue;
    // The highest limit wins: in a window 800 high the default bottom is 776, and navigation
    // starting at 740 lowers that value to 732.
    bottom = qMin(bottom, navigation->mapTo(window, QPoint(0, 0)).y() - kMargin / 2);
  }
  // In a window too short for the bar the top is held at 0, so the overflow falls off the lower
  // end.
  setGeometry((window->width() - width) / 2, qMax(0, bottom - height), width, height);
}

void MessageBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  ControlColors colors;
  colors.background = backgroundColor();
  colors.borderWidth = 0;
  AppTheme::paintFrame(painter, rect(), 8, colors);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
  // LayoutRequest covers changes of the window's content without a resize. Raising again keeps the
  // bar above siblings added since, and the event still goes on to the window.
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    place();
    raise();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace orvanta
