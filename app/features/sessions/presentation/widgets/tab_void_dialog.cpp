/*
 * A modal dialog that takes one bill line, or a single item of it, off an open session's bill once
 * a reason is written. Scope radios, edits to the reason and cubit state changes all lead to
 * render(), which works out texts and enabled controls afresh from the cubit's state and the
 * selected item id. submit() hands the request to the cubit and closes with true on success; error
 * text comes back through the cubit's state. showTabVoidDialog() opens the dialog, and its close
 * callback closes the cubit, schedules the dialog's deletion and reports the result.
 */
#include "features/sessions/presentation/widgets/tab_void_dialog.h"

#include "features/sessions/presentation/widgets/dialog_parts.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "features/sessions/presentation/cubit/session_tab_cubit.h"

#include <QButtonGroup>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvanta {

using dialog_parts::column;
using dialog_parts::wrapping;

TabVoidDialog::TabVoidDialog(std::shared_ptr<SessionTabCubit> cubit, QString actorUserId, BillLine line, QWidget* parent)
    : AppDialog(QStringLiteral("إلغاء بند من حساب الجلسة"), column(), AppDialogSize::sm, parent),
      cubit_(std::move(cubit)),
      actorUserId_(std::move(actorUserId)),
      line_(std::move(line)) {
  setObjectName(QStringLiteral("tab-void-dialog"));
  QLayout* body = content()->layout();
  sentence_ = wrapping(QString(), AppTextStyles::bodyStrong());
  sentence_->setObjectName(QStringLiteral("tab-void-sentence"));
  body->addWidget(sentence_);
  body->addWidget(wrapping(QStringLiteral("ستعود الكمية إلى المخزون."), AppTextStyles::body()));
  body->addWidget(wrapping(QStringLiteral("لا يتم رد أي مبلغ لأن العميل لم يدفع بعد."), AppTextStyles::captionMuted()));

  // A line with one item or none offers no choice: selectedItemId_ stays empty, which stands for
  // the whole line.
  if (line_.items.size() > 1) {
    auto* group = new QButtonGroup(this);
    auto addScope = [&](const QString& key, const QString& text, std::optional<QString> itemId) {
      auto* radio = new QRadioButton(text);
      radio->setObjectName(key);
      // The radio without an item id is the whole-order one, so it starts checked to match the
      // empty selectedItemId_. This must come before the connect below: a toggle reaching the
      // handler now would run render() while reason_ and the buttons don't exist yet.
      radio->setChecked(!itemId);
      group->addButton(radio);
      body->addWidget(radio);
      scopes_.push_back(radio);
      // Switching radios emits toggled twice, off for the old one and on for the new one; only the
      // second may set the selection.
      connect(radio, &QRadioButton::toggled, this, [this, itemId = std::move(itemId)](bool on) {
        if (!on || cubit_->state().isBusy) return;
        selectedItemId_ = itemId;
        render();
      });
    };
    addScope(QStringLiteral("tab-void-scope-all"), QStringLiteral("إلغاء الطلب كاملاً"), std::nullopt);
    for (const BillLineItem& item : line_.items) {
      addScope(QStringLiteral("tab-void-scope-item-") + item.id,
               QStringLiteral("إلغاء هذا البند فقط: ") + item.name + QStringLiteral(" × ") + toArabicDigits(QString::number(item.quantity)),
               item.id);
    }
  }

  reason_ = new AppTextArea(QStringLiteral("tab-void-reason"), QStringLiteral("سبب الإلغاء (مطلوب)"), 3);
  body->addWidget(reason_);
  error_ = wrapping(QString(), AppTextStyles::body());
  error_->setObjectName(QStringLiteral("tab-void-error"));
  error_->setStyleSheet(QString());
  TextStyle errorStyle = AppTextStyles::body();
  errorStyle.color = AppColors::danger;
  error_->setStyle(errorStyle);
  body->addWidget(error_);

  confirm_ = new AppButton(QStringLiteral("تأكيد الإلغاء"), ButtonKind::filled);
  confirm_->setObjectName(QStringLiteral("tab-void-confirm"));
  confirm_->setDestructive(true);
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::text);
  cancel_->setObjectName(QStringLiteral("tab-void-cancel"));
  setActions({confirm_, cancel_});

  // Dismissal is ignored while the cubit is busy, so the running request decides the dialog's
  // result.
  setOnClose([this] {
    if (!cubit_->state().isBusy) closeWith(false);
  });
  connect(reason_, &AppTextArea::textEdited, this, [this] { render(); });
  connect(confirm_, &QAbstractButton::clicked, this, [this] { submit(); });
  connect(cancel_, &QAbstractButton::clicked, this, [this] {
    if (!cubit_->state().isBusy) closeWith(false);
  });
  // The busy flag and the error message live in the cubit, so each state change has to redraw the
  // dialog.
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  // The first draw comes last because render() touches every widget created above.
  render();
}

// Safe to call at any time after construction: it only reads state and writes to the widgets, so
// repeated calls give the same picture.
void TabVoidDialog::render() {
  const SessionTabState& state = cubit_->state();
  QString name = line_.label;
  // The sentence names the whole line unless an item is selected. With items A and B and B's id
  // selected, the line's label is replaced by B's name.
  for (const BillLineItem& item : line_.items) {
    if (selectedItemId_ && item.id == *selectedItemId_) name = item.name;
  }
  sentence_->setText(QStringLiteral("سيتم حذف «") + name + QStringLiteral("» من فاتورة الجلسة المفتوحة."));
  for (QRadioButton* radio : scopes_) radio->setEnabled(!state.isBusy);
  reason_->setEnabled(!state.isBusy);
  error_->setText(state.errorMessage.value_or(QString()));
  error_->setVisible(state.errorMessage.has_value());
  // The reason is trimmed first, so one made only of spaces leaves the button disabled.
  confirm_->setEnabled(!state.isBusy && !reason_->text().trimmed().isEmpty());
  cancel_->setEnabled(!state.isBusy);
}

// Repeats the checks behind the confirm button, so a call that arrives while busy or with a blank
// reason sends nothing. A false result needs no handling here, since render() already shows the
// state's error message.
void TabVoidDialog::submit() {
  const QString reason = reason_->text().trimmed();
  if (reason.isEmpty() || cubit_->state().isBusy) return;
  // The pointer turns null if the dialog is destroyed before the request finishes, and the
  // continuation then does nothing.
  QPointer<TabVoidDialog> self(this);
  cubit_->voidLine(actorUserId_, selectedItemId_, line_, reason)
      .then(continuationContext(this), [self](bool voided) {
        if (self && voided) self->closeWith(true);
      });
}

TabVoidDialog* showTabVoidDialog(QWidget* context, std::shared_ptr<SessionTabCubit> cubit, const QString& actorUserId,
                                 const BillLine& line, std::function<void(bool voided)> done) {
  auto* dialog = new TabVoidDialog(cubit, actorUserId, line, context);
  // The callback holds its own reference to the cubit, which keeps it alive until it is closed
  // here. The dialog is deleted through the event loop because its own code may still be on the
  // call stack. An empty value, meaning no result was given, reaches done as false.
  dialog->openModal(false, [dialog, cubit, done = std::move(done)](std::optional<QVariant> value) {
    cubit->close();
    dialog->deleteLater();
    if (done) done(value && value->toBool());
  });
  dialog->reasonField()->textEdit()->setFocus(Qt::OtherFocusReason);
  return dialog;
}

}  // namespace orvanta
