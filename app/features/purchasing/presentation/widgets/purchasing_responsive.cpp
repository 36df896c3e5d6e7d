/*
 * Holds what the purchasing pages need to fit their window and to move between one another. Widths
 * choose a layout and a control height, and scale factors turn design sizes into clamped ones.
 * Navigation has two paths: a router when one is given, otherwise a page laid over the window and
 * marked with a property. Opening sets that mark and going back looks for it, so the two must
 * agree on it.
 */
#include "features/purchasing/presentation/widgets/purchasing_responsive.h"

#include "core/navigation/app_router.h"
#include "core/theme/app_colors.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/screen_scale.h"
#include "core/widgets/sheet_grab_handle.h"
#include "features/users/presentation/cubit/auth_cubit.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace orvanta {

namespace {

// A page laid over its window in place of a route: it follows the window's size.
class PurchasingOverlayPage : public QObject {
 public:
  // The page is the parent, so this filter is deleted with it, and Qt then drops it from the
  // window.
  PurchasingOverlayPage(QWidget* page, QWidget* window) : QObject(page), page_(page), window_(window) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Resize && page_) page_->setGeometry(window_->rect());
    // The event is only observed; returning true would keep the window from handling its own
    // resize.
    return false;
  }

 private:
  QPointer<QWidget> page_;
  QPointer<QWidget> window_;
};

constexpr const char* kOverlayProperty = "purchasingOverlayPage";

}  // namespace

PurchasingLayoutSize purchasingLayoutSizeFor(int width) {
  if (width < 600) return PurchasingLayoutSize::compact;
  if (width < 1024) return PurchasingLayoutSize::medium;
  return PurchasingLayoutSize::expanded;
}

int purchasingControlHeight(PurchasingLayoutSize size) { return size == PurchasingLayoutSize::compact ? 48 : 38; }

PurchasingScreenUtilClamp PurchasingScreenUtilClamp::of(const QWidget* widget) {
  // A scale that has no size yet is passed over in favour of the window's own size.
  if (ScreenScale* scale = ScreenScale::of(widget); scale && !scale->size().isEmpty()) {
    return {scale->widthFactor(), scale->heightFactor()};
  }
  const QWidget* window = widget ? widget->window() : nullptr;
  if (!window || window->size().isEmpty()) return {1, 1};
  return {window->width() / ScreenScale::kDesignWidth, window->height() / ScreenScale::kDesignHeight};
}

// With a width factor of 2, cw(100) is 200 cut to 125. `n` must not be negative, or the lower
// bound would exceed the upper one, which std::clamp does not allow.
qreal PurchasingScreenUtilClamp::cw(qreal n) const { return std::clamp(n * sw_, 0.85 * n, 1.25 * n); }
qreal PurchasingScreenUtilClamp::ch(qreal n) const { return std::clamp(n * sh_, 0.85 * n, 1.25 * n); }
qreal PurchasingScreenUtilClamp::csp(qreal n) const {
  // The text factor is at least 0.9, so the upper bound below cannot fall under the lower one.
  // With factors 2 and 1 it is 1, and csp(16) is 32 cut to 16: a wide but low window does not
  // enlarge the text.
  const qreal text = std::clamp(std::min(sw_, sh_), 0.9, 1.15);
  return std::clamp(n * sw_, 0.9 * n, n * text);
}
qreal PurchasingScreenUtilClamp::cr(qreal n) const {
  return std::clamp(n * std::min(sw_, sh_), 0.85 * n, 1.25 * n);
}

AppDialog* showPurchasingAdaptiveModal(QWidget* context, const QString& title, const std::optional<QString>& subtitle,
                                       const PurchasingModalBuilder& builder,
                                       std::function<void(std::optional<QVariant>)> done) {
  QWidget* window = context ? context->window() : nullptr;
  const bool sheet = window && window->width() < 600;
  auto* content = new QWidget;
  auto* modal = new AppDialog(title, content, AppDialogSize::md, window);
  modal->setLayoutDirection(Qt::RightToLeft);
  // The modal deletes itself once closed, so a caller that keeps the returned pointer should hold
  // it in a QPointer.
  modal->setAttribute(Qt::WA_DeleteOnClose);
  if (subtitle) modal->setSubtitle(*subtitle);
  if (sheet) {
    modal->setBottomSheet(true);
    modal->setTopAccessory(new SheetGrabHandle);
  }
  // The content replaces the placeholder once the modal exists, so it can close it.
  QWidget* body = builder(modal);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  // Adding the body to the layout also makes it a child of `content`, which then owns it.
  layout->addWidget(body);
  modal->openModal(true, std::move(done));
  return modal;
}

void PurchasingNavigation::open(QWidget* from, const QString& location, const std::function<QWidget*()>& direct,
                                std::function<void()> closed) const {
  if (router_) {
    QPointer<QWidget> alive(from);
    QFuture<void> shown = router_->push(location);
    if (closed) {
      (void)shown.then(from, [alive, closed] {
        if (alive) closed();
      });
    }
    return;
  }
  QWidget* window = from ? from->window() : nullptr;
  QWidget* page = direct();
  page->setProperty(kOverlayProperty, true);
  // Setting the parent hides a widget, hence the show at the end. Without a window the page
  // becomes a window of its own.
  page->setParent(window);
  if (window) {
    new PurchasingOverlayPage(page, window);
    page->setGeometry(window->rect());
  }
  if (closed) {
    QPointer<QWidget> alive(from);
    // Emitted while the page is being destroyed, so `closed` must not touch the page.
    QObject::connect(page, &QObject::destroyed, from, [alive, closed] {
      if (alive) closed();
    });
  }
  page->show();
  page->raise();
}

void PurchasingNavigation::back(QWidget* page, const QString& fallback) const {
  // The laid-over page may be the page itself or the screen inside it.
  for (QWidget* w = page; w; w = w->parentWidget()) {
    // Tested before the window check below, so a laid-over page that is itself a window is still
    // found. The walk then stops at the window, so going back inside a dialog cannot close a page
    // behind it.
    if (w->property(kOverlayProperty).toBool()) {
      w->hide();
      // Going back is usually asked by a button inside this page, so deleting it at once would
      // destroy the sender during its own signal. The `closed` callback of open runs when the
      // deferred deletion happens, not here.
      w->deleteLater();
      return;
    }
    if (w->isWindow()) break;
  }
  if (!router_) return;
  if (router_->canPop()) {
    router_->pop();
    return;
  }
  router_->go(fallback);
}

PurchasingPermissions PurchasingPageContext::permissions() const {
  return PurchasingPermissions::forUser(auth ? auth->state().user : std::nullopt);
}

QString purchasingMoney(std::optional<int64_t> piastres) {
  if (!piastres) return QStringLiteral("—");
  return formatMoney(Money::fromPiastres(*piastres)) + QStringLiteral(" ج.م");
}

}  // namespace orvanta
