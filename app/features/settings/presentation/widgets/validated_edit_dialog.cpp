/*
 * Opens a modal dialog around one text field and runs the caller's check on the text at opening
 * and on each edit. The check's message drives both the error under the field and the save button,
 * and the text reaches the caller only through the dialog's answer.
 */
#include "features/settings/presentation/widgets/validated_edit_dialog.h"

#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanta {

void showValidatedEditDialog(QWidget* context, const QString& key, const QString& label, const QString& initial,
                             AppTextField::Keyboard keyboard, std::function<QString(const QString&)> check,
                             std::function<void(const QString&)> done) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  auto* field = new AppTextField(key + QStringLiteral("-field"), label, content);
  field->setKeyboard(keyboard);
  field->setText(initial);
  column->addWidget(field);
  auto* dialog = new AppDialog(QStringLiteral("تعديل ") + label, content, AppDialogSize::sm, context->window());
  dialog->setObjectName(key + QStringLiteral("-dialog"));
  auto* save = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
  save->setObjectName(key + QStringLiteral("-save"));
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setObjectName(key + QStringLiteral("-cancel"));
  auto validate = [field, save, check] {
    const QString message = check(field->text());
    field->setErrorText(message);
    save->setEnabled(message.isEmpty());
  };
  // The dialog is the context object, so the connection ends with it.
  QObject::connect(field, &AppTextField::textEdited, dialog, validate);
  save->setOnPressed([dialog, field, save] {
    if (save->isEnabled()) dialog->closeWith(field->text());
  });
  // Run once by hand, so an initial value the check refuses opens with its message and a disabled
  // save button.
  validate();
  cancel->setOnPressed([dialog] { dialog->dismiss(); });
  dialog->setActions({save, cancel});
  dialog->openModal(true, [dialog, done](std::optional<QVariant> answer) {
    // Scheduled for every way of closing; an empty answer means the edit was given up, and `done`
    // is not called.
    dialog->deleteLater();
    if (answer) done(answer->toString());
  });
  field->lineEdit()->setFocus();
}

}  // namespace orvanta
