/*
 * Turns the outcome of an asynchronous settings save into a message bar, and rebuilds a section's
 * single panel from scratch on each refresh. The save's continuation holds only weak references to
 * the widget and the state holder, so it keeps neither alive.
 */
#include "features/settings/presentation/widgets/settings_rows_section.h"

#include "core/utils/continuation_context.h"
#include "core/widgets/message_bar.h"
#include "features/settings/presentation/cubit/settings_cubit.h"

#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

namespace orvanta {

void reportSettingsSave(QWidget* anchor, const std::shared_ptr<SettingsCubit>& cubit, QFuture<bool> operation) {
  QPointer<QWidget> self(anchor);
  std::weak_ptr<SettingsCubit> holder = cubit;
  operation.then(continuationContext(anchor), [self, holder](QFuture<bool> done) {
    if (!self) return;
    try {
      // result() rethrows what the save ended with, so the handlers below sort the failures; a
      // plain false falls through to the error kept in the state.
      if (done.result()) {
        showSuccessMessage(self, QStringLiteral("تم حفظ الإعدادات بنجاح"));
        return;
      }
    } catch (const std::logic_error&) {
      // A logic_error is also a std::exception, so it is caught first and passed on instead of
      // being shown as a failed save.
      throw;
    } catch (const CredentialStoreUnavailable&) {
      showFailureMessage(self, QStringLiteral("فشل حفظ الإعدادات: مخزن المفاتيح الآمن غير متاح"));
      return;
    } catch (const std::exception& error) {
      showFailureMessage(self, QStringLiteral("فشل حفظ الإعدادات: ") + QString::fromUtf8(error.what()));
      return;
    }
    const std::shared_ptr<SettingsCubit> state = holder.lock();
    if (!state) return;
    if (const auto& error = state->state().error) showFailureMessage(self, *error);
  });
}

SettingsRowsSection::SettingsRowsSection(std::shared_ptr<SettingsCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), rows_(new QVBoxLayout(this)) {
  rows_->setContentsMargins(0, 0, 0, 0);
}

void SettingsRowsSection::refresh() {
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // deleteLater() waits for the event loop, so the old panel is hidden now or it would show
      // beside the new one.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  rows_->addWidget(buildPanel());
}

}  // namespace orvanta
