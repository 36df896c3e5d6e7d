/*
 * Draws the frame of a page that stands over one state holder: a header led by the back button,
 * above a padded body filled by the caller's factory. The one back button made in the constructor
 * moves into each new header that showPage builds.
 */
#include "features/purchasing/presentation/screens/purchasing_page.h"

#include "core/widgets/app_button.h"
#include "features/purchasing/presentation/widgets/purchasing_parts.h"

#include <QVBoxLayout>

namespace orvanta {

PurchasingPage::PurchasingPage(const QString& key, PurchasingPageContext context, const QString& backKey,
                               QString backFallback, QWidget* parent)
    : AppScreen(key, parent), context_(std::move(context)), backFallback_(std::move(backFallback)) {
  fillWithCanvas();
  back_ = purchasingBackButton(backKey, [this] { leave(); });
  back_->setParent(this);
}

// The holder has to be set before this call, since it starts the rendering.
void PurchasingPage::startPage(std::function<void()> loadIfEmpty) {
  switchByWidth({600, 1024});
  start(std::move(loadIfEmpty), FirstLoad::afterSetUp);
}

void PurchasingPage::showPage(PageHeaderOptions header, const std::function<QWidget*(QWidget* body)>& makePane) {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header.leading = back_;
  column->addWidget(new PageHeader(header, page));
  // Qt hides a widget that moves to a new parent, so the reused button is shown again.
  back_->show();

  auto* body = new QWidget(page);
  auto* bodyLayout = new QVBoxLayout(body);
  const int pad = PurchasingScreenUtilClamp::of(this).cwi(16);
  bodyLayout->setContentsMargins(pad, pad, pad, pad);
  bodyLayout->addWidget(makePane(body));
  column->addWidget(body, 1);
  setBody(page);
}

void PurchasingPage::leave() { context_.navigation.back(this, backFallback_); }

}  // namespace orvanta
