/*
 * Rebuilds a hub tab's whole widget tree on each stateChanged of its holder instead of updating
 * widgets in place. redraw() makes a new tree, lets the subclass fill it through fillContent(),
 * swaps it for the old one and then gives the focus back. For a tab with a list, addListArea()
 * picks between banner, loading, error and list, and calls back into the subclass's buildList()
 * and buildSide().
 */
#include "features/purchasing/presentation/screens/purchasing_tab_body.h"

#include "core/state/cubit.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_button.h"
#include "core/widgets/feedback.h"
#include "features/purchasing/presentation/screens/purchasing_screen.h"
#include "features/purchasing/presentation/widgets/purchasing_parts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

// Only connects and does not draw: fillContent() is pure virtual here, and the subclass's members
// do not exist yet while this runs.
PurchasingTabBody::PurchasingTabBody(PurchasingScreen& hub, CubitSignals* holder, QWidget* parent)
    : QWidget(parent), hub_(hub), holder_(holder), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  connect(holder, &CubitSignals::stateChanged, this, &PurchasingTabBody::redraw);
}

void PurchasingTabBody::retire() {
  // holder_ is a QPointer and turns null when the holder is destroyed. Only this body's
  // connections are cut, so the holder's other listeners go on.
  if (holder_) disconnect(holder_, nullptr, this, nullptr);
}

void PurchasingTabBody::redraw() {
  // Captured before the old content is hidden, since hiding a focused widget takes its focus away.
  const PurchasingFocusMemo focus = PurchasingFocusMemo::capture(this);
  auto* content = new QWidget(this);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* area = new QWidget(content);
  auto* areaLayout = new QVBoxLayout(area);
  const int pad = PurchasingScreenUtilClamp::of(&hub_).cwi(16);
  areaLayout->setContentsMargins(pad, pad, pad, pad);
  areaLayout->setSpacing(12);
  auto* tab = new QWidget(area);
  auto* tabColumn = new QVBoxLayout(tab);
  tabColumn->setContentsMargins(0, 0, 0, 0);
  tabColumn->setSpacing(12);
  fillContent(tab, tabColumn);
  areaLayout->addWidget(tab, 1);
  column->addWidget(area, 1);
  if (hub_.layoutSize() == PurchasingLayoutSize::compact) {
    if (AppButton* button = bottomBarButton()) {
      auto* bar = new QWidget(content);
      bar->setObjectName(QStringLiteral("purchasing-bottom-bar"));
      auto* barLayout = new QHBoxLayout(bar);
      barLayout->setContentsMargins(16, 8, 16, 8);
      button->setFixedHeight(purchasingControlHeight(PurchasingLayoutSize::compact));
      barLayout->addWidget(button, 1);
      column->addWidget(bar);
    }
  }
  // The content drawn before is hidden and deleted later: a handler of one of its widgets may
  // still be running.
  if (content_) {
    layout_->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  content_ = content;
  layout_->addWidget(content_, 1);
  focus.restore(content);
}

std::function<void()> PurchasingTabBody::rowTap(bool expanded, std::function<void()> select,
                                                std::function<void()> open) {
  if (!expanded) return open;
  // The selection comes before the redraw, so that the list and the side pane are built from the
  // new choice.
  return [this, select = std::move(select)] {
    select();
    redraw();
  };
}

AppButton* PurchasingTabBody::barButton(bool may, const QString& text, const QString& key, AppIcon icon,
                                        std::function<void()> onPressed) {
  if (!may) return nullptr;
  auto* button = new AppButton(text, ButtonKind::filled);
  button->setObjectName(key);
  button->setAppIcon(icon);
  button->setOnPressed(std::move(onPressed));
  return button;
}

void PurchasingTabBody::addListArea(QVBoxLayout* column, QWidget* tab, const ListArea& area, int sideShare) {
  // The banner needs rows to stand over and a clearError to run. A reload with rows present
  // (isLoading true, isEmpty false) passes both displays below and keeps the list on screen.
  if (area.clearError && area.error && !area.isEmpty) {
    auto* banner = new CompactErrorMessage(*area.error, [clearError = area.clearError, load = area.load] {
      clearError();
      load();
    }, tab);
    banner->setObjectName(area.key + QStringLiteral("-banner"));
    column->addWidget(banner);
  }
  if (area.isLoading && area.isEmpty) {
    auto* loading = new LoadingIndicator(area.loadingText, 28, tab);
    loading->setObjectName(area.key + QStringLiteral("-loading"));
    column->addWidget(loading, 1);
  } else if (area.error && area.isEmpty) {
    auto* error = new ErrorMessage(*area.error, area.load, AppIcons::errorOutline, tab);
    error->setObjectName(area.key + QStringLiteral("-error"));
    column->addWidget(error, 1);
  } else if (sideShare > 0) {
    // The side pane is made before the list, so the focus passes from its controls to the rows.
    QWidget* side = buildSide(tab);
    QWidget* list = buildList(tab);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // The numbers are stretch factors: a sideShare of 4 gives the list 5/9 of the width left after
    // the spacing and the side pane 4/9.
    row->addWidget(list, 5);
    row->addWidget(side, sideShare);
    column->addLayout(row, 1);
  } else {
    column->addWidget(buildList(tab), 1);
  }
}

}  // namespace orvanta
