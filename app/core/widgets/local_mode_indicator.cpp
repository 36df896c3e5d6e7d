/*
 * Shows an icon and a short translated label in a row, with a longer text as the tooltip. The
 * texts are looked up starting from the widget itself, so they are set once at construction and
 * again whenever its parent changes.
 */
#include "core/widgets/local_mode_indicator.h"

#include "core/theme/app_colors.h"
#include "core/widgets/app_text.h"
#include "core/widgets/icon_view.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>

namespace orvanta {

LocalModeIndicator::LocalModeIndicator(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("local-mode-indicator"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(new AppIconView(AppIcons::computer, 16, AppColors::textSecondary, this));
  label_ = new AppText(QString(), AppTextStyles::label(), this);
  row->addWidget(label_);
  render();
}

QString LocalModeIndicator::text() const { return label_->text(); }

void LocalModeIndicator::render() {
  const AppLocalizations* texts = AppLocalizations::of(this);
  // A null result from of() falls back to the Arabic catalogue, so both texts can be set before
  // any localizations are found.
  const AppLocalizations& catalogue = texts ? *texts : lookupAppLocalizations(QStringLiteral("ar"));
  label_->setText(catalogue.localModeLabel());
  setToolTip(catalogue.localModeTooltip());
}

void LocalModeIndicator::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ParentChange) render();
  QWidget::changeEvent(event);
}

}  // namespace orvanta
