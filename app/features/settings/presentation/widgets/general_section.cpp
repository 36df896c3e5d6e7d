/*
 * Builds the panel with the switch for employee returns and, when `retail_` is set, a row for the
 * shop's name above it. Both are drawn from the cubit's state at the moment buildPanel runs. A
 * change goes the other way: the switch or the edit dialog calls the cubit, and the future it
 * returns is handed to report. A placeholder name counts as no name throughout: in the row, in the
 * dialog's first text and in its check.
 */
#include "features/settings/presentation/widgets/general_section.h"

#include "core/utils/continuation_context.h"
#include "core/edition/app_edition.h"
#include "features/settings/presentation/cubit/settings_cubit.h"
#include "features/settings/presentation/widgets/settings_rows.h"
#include "features/settings/presentation/widgets/validated_edit_dialog.h"

#include <QPointer>

namespace orvanta {

GeneralSection::GeneralSection(std::shared_ptr<SettingsCubit> cubit, bool retail, std::function<void()> onNameSaved,
                               QWidget* parent)
    : SettingsRowsSection(std::move(cubit), parent), retail_(retail), onNameSaved_(std::move(onNameSaved)) {}

QWidget* GeneralSection::buildPanel() {
  // The callbacks hold a QPointer because they can run after the section is deleted; it then reads
  // as null and they do nothing.
  QPointer<GeneralSection> self(this);
  QList<QWidget*> rows;
  if (retail_) {
    const QString name = cubit().state().cafeName.trimmed();
    // A placeholder is shown as "غير محدد" rather than as if somebody had chosen it.
    const bool named = !isPlaceholderLoungeName(name);
    rows.append(settingRow(QStringLiteral("settings-business-name"), QStringLiteral("اسم المتجر"),
                           QStringLiteral("يُطبع في رأس الإيصال"),
                           editableValue(QStringLiteral("settings-business-name"),
                                         named ? name : QStringLiteral("غير محدد"), false),
                           [this] { editBusinessName(); }));
  }
  rows.append(switchRow(QStringLiteral("settings-employee-returns"), QStringLiteral("السماح للموظف بعمل مرتجع"),
                        QStringLiteral("المدير مسموح دائمًا، والموظف حسب هذا الإعداد"),
                        cubit().state().allowEmployeeReturns, [self](bool on) {
                          if (self) self->report(self->cubit().toggleEmployeeReturns(on));
                        }));
  return settingsPanel(rows);
}

void GeneralSection::editBusinessName() {
  const QString stored = cubit().state().cafeName.trimmed();
  QPointer<GeneralSection> self(this);
  showValidatedEditDialog(
      this, QStringLiteral("settings-business-name"), QStringLiteral("اسم المتجر"),
      isPlaceholderLoungeName(stored) ? QString() : stored, AppTextField::Keyboard::text,
      [](const QString& text) -> QString {
        // An empty string means the text is accepted; any other answer is the error to show.
        return isPlaceholderLoungeName(text) ? QStringLiteral("أدخل اسم المتجر") : QString();
      },
      [self](const QString& text) {
        if (!self) return;
        // The continuation passes `saved` on unchanged, so report still gets the cubit's outcome.
        // onNameSaved_ runs before that outcome is handed on, and is skipped when the save failed,
        // the section is gone or no callback was given.
        self->report(self->cubit().updateBusinessName(text).then(continuationContext(self), [self](bool saved) {
          if (saved && self && self->onNameSaved_) self->onNameSaved_();
          return saved;
        }));
      });
}

}  // namespace orvanta
