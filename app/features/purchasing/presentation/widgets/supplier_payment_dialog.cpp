/*
 * Builds the form that records a payment to a supplier, and the modal that hosts it. The cubit
 * holds the statement, the busy flag and the refusal; the form adds only its chosen method and its
 * own input error. Cubit signals, method changes and input errors all end in refresh(), which
 * redraws from both sources. submit() checks the amount locally before the cubit sees it and
 * closes the modal only when the payment was recorded. The modal's close callback drops a leftover
 * refusal before it tells the caller.
 */
#include "features/purchasing/presentation/widgets/supplier_payment_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/continuation_context.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/feedback.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/money_entry.h"
#include "features/purchasing/presentation/cubit/supplier_statement_cubit.h"
#include "features/purchasing/presentation/widgets/purchasing_parts.h"
#include "features/purchasing/presentation/widgets/purchasing_responsive.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanta {

// On success piastres is set and the error is empty; otherwise piastres is none and the error
// holds the message to show. Blank text is caught before parsing so that it asks for an amount
// instead of complaining about the format.
SupplierPaymentAmount readSupplierPaymentAmount(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {std::nullopt, QStringLiteral("أدخل مبلغ الدفعة بالجنيه")};
  const Result<Money> parsed = Money::parse(trimmed);
  if (parsed.isFailure()) return {std::nullopt, QStringLiteral("صيغة المبلغ غير صحيحة (مثال: 150.50)")};
  const int64_t piastres = parsed.value().piastres();
  // Tested on the parsed value, so an entry such as "0.00" is readable but still refused. The
  // smallest payment accepted is 1 piastre.
  if (piastres < 1) return {std::nullopt, QStringLiteral("مبلغ السداد يجب أن يكون أكبر من الصفر")};
  return {piastres, QString()};
}

// Most widget pointers have no initial value, so everything refresh() touches must be created
// before the connection and the first refresh() at the end.
SupplierPaymentFormBody::SupplierPaymentFormBody(std::shared_ptr<SupplierStatementCubit> cubit, AppDialog* modal,
                                                 int controlHeight, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), modal_(modal) {
  setObjectName(QStringLiteral("supplier-payment-form"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  // The banner holds the shift hint from the start; refresh() inserts the error message above it
  // when one is first needed.
  errorBanner_ = new QWidget(this);
  errorBanner_->setObjectName(QStringLiteral("supplier-payment-error-banner"));
  auto* errorLayout = new QVBoxLayout(errorBanner_);
  errorLayout->setContentsMargins(0, 0, 0, 0);
  errorLayout->setSpacing(6);
  shiftHint_ = new AppText(QStringLiteral("افتح وردية من شاشة الصندوق أولاً أو اختر التحويل البنكي."),
                           AppTextStyles::label().withColor(AppColors::danger), errorBanner_);
  shiftHint_->setObjectName(QStringLiteral("supplier-payment-shift-hint"));
  shiftHint_->setMaxLines(2);
  errorLayout->addWidget(shiftHint_);
  column->addWidget(errorBanner_);

  column->addWidget(new AppText(QStringLiteral("طريقة الدفع"), AppTextStyles::label(), this));
  // Segments carry the enum values as integers and the callback casts them back, so each segment
  // value must remain a valid SupplierPaymentMethod.
  methods_ = new AppSegmentedControl(
      {AppSegment::of(static_cast<int>(SupplierPaymentMethod::cash), QStringLiteral("نقدي")),
       AppSegment::of(static_cast<int>(SupplierPaymentMethod::bankTransfer), QStringLiteral("تحويل بنكي"))},
      static_cast<int>(method_),
      [this](const QVariant& value) { chooseMethod(static_cast<SupplierPaymentMethod>(value.toInt())); },
      AppSegmentedLevel::primary, this);
  methods_->setObjectName(QStringLiteral("supplier-payment-method"));
  column->addWidget(methods_);

  amount_ = new AppTextField(QStringLiteral("supplier-payment-amount-field"), QStringLiteral("المبلغ (ج.م) *"), this);
  amount_->lineEdit()->setPlaceholderText(QStringLiteral("0.00"));
  amount_->setSuffix(QStringLiteral("ج.م"));
  amount_->setKeyboard(AppTextField::Keyboard::decimal);
  limitToMoneyEntry(amount_);
  // The form runs right to left, but the number is typed and read left to right.
  amount_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
  amount_->lineEdit()->setFixedHeight(controlHeight);
  // The suggested amount is taken once, at opening: a later balance change updates the modal's
  // subtitle but not this field. A balance of 0 or below leaves it empty, since submit() would
  // refuse such an amount.
  const std::optional<SupplierStatement>& statement = cubit_->state().statement;
  if (statement && statement->balancePiastres() >= 1) {
    amount_->setText(Money::fromPiastres(statement->balancePiastres()).format());
  }
  // Editing the amount answers the form's own message only. A refusal held by the cubit stays on
  // screen, and without an own error there is nothing to redraw.
  connect(amount_, &AppTextField::textEdited, this, [this] {
    if (!ownError_) return;
    ownError_.reset();
    refresh();
  });
  column->addWidget(amount_);

  notes_ = new AppTextField(QStringLiteral("supplier-payment-notes-field"), QStringLiteral("ملاحظات"), this);
  notes_->lineEdit()->setPlaceholderText(QStringLiteral("رقم الإيصال أو رقم التحويل..."));
  notes_->lineEdit()->setFixedHeight(controlHeight);
  column->addWidget(notes_);

  auto* buttons = new QWidget(this);
  auto* flow = new FlowLayout(buttons);
  flow->setContentsMargins(0, 4, 0, 0);
  submit_ = new AppButton(QStringLiteral("تأكيد الدفعة"), ButtonKind::filled, buttons);
  submit_->setObjectName(QStringLiteral("supplier-payment-submit-button"));
  submit_->setAppIcon(kPurchasingPayments);
  submit_->setFixedHeight(controlHeight);
  submit_->setOnPressed([this] { submit(); });
  spinner_ = new Spinner(16, 2, buttons);
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined, buttons);
  cancel_->setObjectName(QStringLiteral("supplier-payment-cancel-button"));
  cancel_->setFixedHeight(controlHeight);
  // Closes with false, not none, so the caller can tell this button from other ways of closing.
  cancel_->setOnPressed([this] {
    cubit_->clearError();
    if (modal_) modal_->closeWith(false);
  });
  flow->addWidget(submit_);
  flow->addWidget(spinner_);
  flow->addWidget(cancel_);
  column->addWidget(buttons);

  // The signal reports later changes only, so the first drawing is made by hand. With the form as
  // the receiver, the connection ends when the form is destroyed.
  connect(cubit_.get(), &CubitSignals::stateChanged, this, &SupplierPaymentFormBody::refresh);
  refresh();
}

// Safe to repeat, as it derives everything from the current state. The form's own error hides the
// cubit's while both are set.
void SupplierPaymentFormBody::refresh() {
  const SupplierStatementState& s = cubit_->state();
  const std::optional<QString> shown = ownError_ ? ownError_ : s.error;
  // The message widget is created once and reused with new text. The cast relies on the
  // constructor having given the banner a QVBoxLayout.
  if (shown && !error_) {
    error_ = new CompactErrorMessage(*shown, {}, errorBanner_);
    static_cast<QVBoxLayout*>(errorBanner_->layout())->insertWidget(0, error_);
  }
  if (shown) error_->messageText()->setText(*shown);
  errorBanner_->setVisible(shown.has_value());
  shiftHint_->setVisible(shown.has_value() && s.isNoOpenShift());
  const bool busy = s.isSubmitting;
  // The method control is absent from this list; chooseMethod() turns changes away during a
  // submission instead.
  for (QWidget* w : {static_cast<QWidget*>(amount_), static_cast<QWidget*>(notes_), static_cast<QWidget*>(submit_),
                     static_cast<QWidget*>(cancel_)}) {
    w->setEnabled(!busy);
  }
  // Sets the highlight from method_, which is the value that submit() sends.
  methods_->setSelected(static_cast<int>(method_));
  spinner_->setVisible(busy);
}

void SupplierPaymentFormBody::chooseMethod(SupplierPaymentMethod method) {
  if (cubit_->state().isSubmitting) {
    // The running payment was sent with method_, so the highlight goes back to it.
    methods_->setSelected(static_cast<int>(method_));
    return;
  }
  // A new method makes old messages stale: a cash refusal for want of an open shift does not apply
  // to a bank transfer. Both error sources are cleared, or the remaining one would still be shown.
  method_ = method;
  ownError_.reset();
  cubit_->clearError();
  refresh();
}

void SupplierPaymentFormBody::submit() {
  // submit() is public, so a disabled button alone would not stop a second payment while one is
  // running.
  if (cubit_->state().isSubmitting || holdsRefusedEntry(this)) return;
  const SupplierPaymentAmount amount = readSupplierPaymentAmount(amount_->text());
  if (!amount.piastres) {
    ownError_ = amount.error;
    refresh();
    return;
  }
  // Removes the earlier input message before the payment starts.
  ownError_.reset();
  refresh();
  const QString notes = notes_->text().trimmed();
  // The result may arrive after the form is gone, hence the guarded pointer here and for modal_.
  // When nothing was recorded the modal stays open, and the stateChanged connection brings in the
  // refusal.
  QPointer<SupplierPaymentFormBody> self(this);
  cubit_->recordPayment(*amount.piastres, method_, notes.isEmpty() ? std::nullopt : std::optional<QString>(notes))
      .then(continuationContext(this), [self](bool recorded) {
        if (self && recorded && self->modal_) self->modal_->closeWith(true);
      });
}

AppDialog* showSupplierPaymentModal(QWidget* context, std::shared_ptr<SupplierStatementCubit> cubit,
                                    std::function<void(std::optional<bool>)> done) {
  std::optional<QString> subtitle;
  if (const auto& statement = cubit->state().statement) {
    subtitle = QStringLiteral("المستحق الحالي: ") + purchasingMoney(statement->balancePiastres());
  }
  // Without a context widget the width counts as 0, and the control height follows from that
  // layout size.
  const int height = purchasingControlHeight(purchasingLayoutSizeFor(context ? context->window()->width() : 0));
  AppDialog* modal = showPurchasingAdaptiveModal(
      context, QStringLiteral("تسجيل دفعة للمورد"), subtitle,
      [cubit, height](AppDialog* m) { return new SupplierPaymentFormBody(cubit, m, height); },
      [done, cubit](std::optional<QVariant> value) {
        // Closed without a payment (×, Escape, a press outside): its refusal goes with it, as with "إلغاء".
        if (!value || !value->toBool()) cubit->clearError();
        // Passes on three outcomes: true for a recorded payment, false for the cancel button, none
        // for any other close. The refusal is already cleared when the caller hears of it.
        if (!done) return;
        done(value ? std::optional<bool>(value->toBool()) : std::nullopt);
      });
  modal->setObjectName(QStringLiteral("supplier-payment-modal"));
  // A write elsewhere that moves the balance while the dialog is open shows here too.
  QObject::connect(cubit.get(), &CubitSignals::stateChanged, modal, [modal, holder = cubit.get()] {
    // A raw pointer is enough because this runs only from the cubit's own signal. A shared pointer
    // stored in the connection would make the cubit help keep itself alive until the modal goes.
    if (const auto& statement = holder->state().statement) {
      modal->setSubtitle(QStringLiteral("المستحق الحالي: ") + purchasingMoney(statement->balancePiastres()));
    }
  });
  return modal;
}

}  // namespace orvanta
