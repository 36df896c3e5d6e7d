/*
 * Builds the supplier form, checks the name and saves through a cubit shared with the caller. Data
 * goes from the fields through submit to the cubit; its state comes back through the stateChanged
 * signal to refresh, which alone updates the error, the enabled fields and the spinner. The form
 * has an error of its own for a missing name, which takes precedence over the cubit's. Closing
 * passes a value to the modal, which showSupplierFormModal hands on as an optional bool.
 */
#include "features/purchasing/presentation/widgets/supplier_form_dialog.h"

#include "core/theme/app_icons.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/feedback.h"
#include "core/widgets/flow_layout.h"
#include "features/purchasing/presentation/cubit/suppliers_cubit.h"
#include "features/purchasing/presentation/widgets/purchasing_responsive.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// An empty or blank field is saved as no value instead of an empty string: "  " gives none, " 010
// " gives "010".
std::optional<QString> presentText(const QString& text) {
  const QString trimmed = text.trimmed();
  return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

}  // namespace

SupplierFormBody::SupplierFormBody(std::shared_ptr<SuppliersCubit> cubit, std::optional<Supplier> supplier,
                                   AppDialog* modal, int controlHeight, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), supplier_(std::move(supplier)), modal_(modal) {
  setObjectName(QStringLiteral("supplier-form"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  errorSlot_ = new QWidget(this);
  errorSlot_->setObjectName(QStringLiteral("supplier-form-error"));
  auto* errorLayout = new QVBoxLayout(errorSlot_);
  errorLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(errorSlot_);

  name_ = new AppTextField(QStringLiteral("supplier-name-field"), QStringLiteral("اسم المورد *"), this);
  name_->lineEdit()->setPlaceholderText(QStringLiteral("مثال: شركة الأهرام للمشروبات"));
  name_->lineEdit()->setFixedHeight(controlHeight);
  connect(name_, &AppTextField::textEdited, this, [this] {
    // Typing withdraws the form's own error only; one from the cubit stays. Leaving early spares a
    // refresh on each keystroke when there is nothing to withdraw.
    if (!ownError_) return;
    ownError_.reset();
    refresh();
  });
  column->addWidget(name_);

  phone_ = new AppTextField(QStringLiteral("supplier-phone-field"), QStringLiteral("رقم الهاتف"), this);
  phone_->lineEdit()->setPlaceholderText(QStringLiteral("010xxxxxxxx"));
  phone_->setKeyboard(AppTextField::Keyboard::phone);
  // A phone number reads left to right even though the form around it runs right to left.
  phone_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
  phone_->lineEdit()->setFixedHeight(controlHeight);
  column->addWidget(phone_);

  notes_ = new AppTextArea(QStringLiteral("supplier-notes-field"), QStringLiteral("ملاحظات"), 2, this);
  notes_->textEdit()->setPlaceholderText(QStringLiteral("مواعيد التوريد أو شروط التعامل..."));
  column->addWidget(notes_);

  if (supplier_) {
    name_->setText(supplier_->name);
    // An absent phone or note shows as an empty field, which presentText turns back into none on
    // saving.
    phone_->setText(supplier_->phone.value_or(QString()));
    notes_->setText(supplier_->notes.value_or(QString()));
  }

  auto* buttons = new QWidget(this);
  auto* flow = new FlowLayout(buttons);
  flow->setContentsMargins(0, 4, 0, 0);
  save_ = new AppButton(supplier_ ? QStringLiteral("تحديث المورد") : QStringLiteral("حفظ المورد"), ButtonKind::filled,
                        buttons);
  save_->setObjectName(QStringLiteral("supplier-save-button"));
  save_->setAppIcon(AppIcons::check);
  save_->setFixedHeight(controlHeight);
  save_->setOnPressed([this] { submit(); });
  spinner_ = new Spinner(16, 2, buttons);
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined, buttons);
  cancel_->setObjectName(QStringLiteral("supplier-cancel-button"));
  cancel_->setFixedHeight(controlHeight);
  cancel_->setOnPressed([this] {
    // The cubit outlives the form, and the constructor's refresh shows whatever error it holds, so
    // one left here would greet the next form opened.
    cubit_->clearError();
    if (modal_) modal_->closeWith(false);
  });
  flow->addWidget(save_);
  flow->addWidget(spinner_);
  flow->addWidget(cancel_);
  column->addWidget(buttons);

  // Connected last, because refresh touches all the widgets made above. The direct call after it
  // shows the present state, since the signal reports only later changes.
  connect(cubit_.get(), &CubitSignals::stateChanged, this, &SupplierFormBody::refresh);
  refresh();
}

void SupplierFormBody::refresh() {
  const SuppliersState& s = cubit_->state();
  const std::optional<QString> shown = ownError_ ? ownError_ : s.error;
  // The message widget is made at the first error and kept from then on; later errors replace its
  // text and the slot around it is hidden or shown.
  if (shown && !error_) {
    error_ = new CompactErrorMessage(*shown, {}, errorSlot_);
    errorSlot_->layout()->addWidget(error_);
  }
  if (shown) error_->messageText()->setText(*shown);
  errorSlot_->setVisible(shown.has_value());
  const bool busy = s.isSubmitting;
  // Cancel is disabled as well, so a save under way cannot be abandoned with the form's own
  // button.
  for (QWidget* w : {static_cast<QWidget*>(name_), static_cast<QWidget*>(phone_), static_cast<QWidget*>(notes_),
                     static_cast<QWidget*>(save_), static_cast<QWidget*>(cancel_)}) {
    w->setEnabled(!busy);
  }
  spinner_->setVisible(busy);
}

void SupplierFormBody::submit() {
  // This method is public, so the disabled button alone does not prevent a second save during the
  // first.
  if (cubit_->state().isSubmitting) return;
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    ownError_ = QStringLiteral("اسم المورد مطلوب");
    refresh();
    return;
  }
  // An own error left in place would hide the cubit's message if this save is refused.
  ownError_.reset();
  refresh();
  // An id means an edit of that supplier, none means a new one.
  const std::optional<QString> supplierId = supplier_ ? std::optional<QString>(supplier_->id) : std::nullopt;
  // The modal can be closed while the save is running, which would delete the form before the
  // answer comes.
  QPointer<SupplierFormBody> self(this);
  // Notes go before the phone. Both are optional strings, so swapping them would compile and store
  // each in the other's place.
  cubit_->saveSupplier(name, presentText(notes_->text()), presentText(phone_->text()), supplierId)
      .then(continuationContext(this), [self](bool saved) {
        // A refused save closes nothing; its message arrives through the cubit's state and
        // refresh.
        if (self && saved && self->modal_) self->modal_->closeWith(true);
      });
}

AppDialog* showSupplierFormModal(QWidget* context, std::shared_ptr<SuppliersCubit> cubit,
                                 const std::optional<Supplier>& supplier, std::function<void(std::optional<bool>)> done) {
  const QString title = supplier ? QStringLiteral("تعديل بيانات المورد") : QStringLiteral("إضافة مورد جديد");
  const std::optional<QString> subtitle = supplier ? std::optional<QString>(supplier->name) : std::nullopt;
  // Measured once at opening, so the controls keep this height if the window is resized later.
  // Without a context the width counts as 0, which gives the compact height of 48.
  const int height = purchasingControlHeight(purchasingLayoutSizeFor(context ? context->window()->width() : 0));
  AppDialog* modal = showPurchasingAdaptiveModal(
      context, title, subtitle,
      [cubit, supplier, height](AppDialog* m) { return new SupplierFormBody(cubit, supplier, m, height); },
      [done](std::optional<QVariant> value) {
        if (!done) return;
        // None must stay apart from false: false means the cancel button was pressed, none that
        // the modal was closed some other way.
        done(value ? std::optional<bool>(value->toBool()) : std::nullopt);
      });
  modal->setObjectName(QStringLiteral("supplier-form-modal"));
  return modal;
}

}  // namespace orvanta
