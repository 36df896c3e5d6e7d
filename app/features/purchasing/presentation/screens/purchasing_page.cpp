#include "features/purchasing/presentation/screens/purchasing_page.h"

#include "core/widgets/app_button.h"
#include "features/purchasing/presentation/widgets/purchasing_parts.h"

namespace orvanta {

PurchasingPage::PurchasingPage(const QString& key, PurchasingPageContext context, const QString& backKey,
                               QString backFallback, QWidget* parent)
    : AppScreen(key, parent), context_(std::move(context)), backFallback_(std::move(backFallback)) {
  fillWithCanvas();
  back_ = purchasingBackButton(backKey, [this] { leave(); });
  back_->setParent(this);
}

void PurchasingPage::startPage(std::function<void()> loadIfEmpty) {
  switchByWidth({600, 1024});
  start(std::move(loadIfEmpty), FirstLoad::afterSetUp);
}

void PurchasingPage::leave() { context_.navigation.back(this, backFallback_); }

}  // namespace orvanta
