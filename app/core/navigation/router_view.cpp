#include "core/navigation/router_view.h"

#include "core/navigation/app_router.h"
#include "core/navigation/error_screen.h"

#include <QApplication>
#include <QStackedLayout>
#include <QStackedWidget>

namespace orvanta {

RouterView::RouterView(AppRouter& router, QWidget* parent)
    : QWidget(parent), router_(router), layout_(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("router-view"));
  connect(&router_, &AppRouter::locationChanged, this, &RouterView::sync);
  sync();
}

QWidget* RouterView::currentPage() const {
  if (single_) return single_;
  return pages_.empty() ? nullptr : pages_.back().second.data();
}

void RouterView::clearShell() {
  pages_.clear();
  content_ = nullptr;
  if (shell_) shell_->deleteLater();
  shell_ = nullptr;
}

void RouterView::sync() {
  const std::vector<RouteResolution> stack = router_.stack();
  const RouteResolution& top = stack.back();

  if (top.isError() || !top.route->inShell) {
    clearShell();
    QWidget* page = top.isError() ? new ErrorScreen(top.error) : top.route->build(top.match, router_);
    layout_->addWidget(page);
    layout_->setCurrentWidget(page);
    if (single_) single_->deleteLater();
    single_ = page;
    return;
  }

  if (single_) {
    single_->deleteLater();
    single_ = nullptr;
  }
  if (!shell_) {
    content_ = new QStackedWidget;
    shell_ = router_.shellBuilder()(content_, router_);
    layout_->addWidget(shell_);
  }
  layout_->setCurrentWidget(shell_);

  // Keep the pages that still stand at the same place in the stack.
  std::size_t kept = 0;
  while (kept < pages_.size() && kept < stack.size() && pages_[kept].second &&
         pages_[kept].first == stack[kept].match.location) {
    ++kept;
  }
  // Closing a pushed page with the focus inside it: the page beneath takes back the focus it had,
  // or none. Left to itself the stack would hand it to the page's first button (its menu button
  // shown in its focus outline as if reached with Tab).
  if (stack.size() == kept && kept > 0 && pages_.size() > kept && pages_[kept - 1].second) {
    QWidget* focused = QApplication::focusWidget();
    QWidget* beneath = pages_[kept - 1].second;
    for (std::size_t i = kept; focused && i < pages_.size(); ++i) {
      if (pages_[i].second && pages_[i].second->isAncestorOf(focused) && !beneath->focusWidget()) {
        focused->clearFocus();
        break;
      }
    }
  }
  while (pages_.size() > kept) {
    if (pages_.back().second) pages_.back().second->deleteLater();
    pages_.pop_back();
  }
  for (std::size_t i = kept; i < stack.size(); ++i) {
    QWidget* page = stack[i].route->build(stack[i].match, router_);
    content_->addWidget(page);
    pages_.emplace_back(stack[i].match.location, page);
  }
  content_->setCurrentWidget(pages_.back().second);
}

}  // namespace orvanta
