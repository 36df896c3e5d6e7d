#include "core/widgets/restore_outcome_gate.h"

#include "core/backup/restore_outcome.h"
#include "core/di/service_registry.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"

#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {
QString titleOf(RestoreOutcomeKind kind) {
  switch (kind) {
    case RestoreOutcomeKind::succeeded: return QStringLiteral("تمت الاستعادة");
    case RestoreOutcomeKind::failed: return QStringLiteral("تعذرت الاستعادة");
    case RestoreOutcomeKind::rolledBackFailed: return QStringLiteral("فشلت الاستعادة");
  }
  return {};
}
}  // namespace

RestoreOutcomeGate::RestoreOutcomeGate(QWidget* child, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  child->setParent(this);
  layout->addWidget(child);
}

void RestoreOutcomeGate::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (checked_) return;
  checked_ = true;
  ServiceRegistry& registry = ServiceRegistry::instance();
  if (!registry.isRegistered<RestoreOutcomeInbox>()) return;
  const std::optional<RestoreOutcome> outcome = registry.get<RestoreOutcomeInbox>()->take();
  if (!outcome) return;
  // After the first frame, over whatever page is shown.
  QTimer::singleShot(0, this, [this, outcome] {
    auto* dialog = new AppDialog(titleOf(outcome->kind), new AppText(outcome->message), AppDialogSize::sm, this);
    dialog->setObjectName(QStringLiteral("restore-outcome-dialog"));
    static_cast<AppText*>(dialog->content())->setMaxLines(0);
    auto* ok = new AppButton(QStringLiteral("حسناً"), ButtonKind::filled);
    QObject::connect(ok, &QAbstractButton::clicked, dialog, &AppDialog::dismiss);
    dialog->setActions({ok});
    dialog->openModal(false, [dialog](auto) { dialog->deleteLater(); });
  });
}

}  // namespace orvanta
