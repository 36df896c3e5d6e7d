/*
 * Sells a package to a customer and refunds what is left of one, each in its own modal dialog.
 * Both collect a payment method, pass a request to a callback and read its answer the same way: no
 * message means success, a message is shown and the form is released for another try. The sale
 * dialog then swaps its form for a receipt page, while the refund dialog closes. A refund by
 * another method first goes through an approval dialog. Flags such as submitting_ hold back
 * repeated presses and closing, and refresh() has to follow a change of them to bring the buttons
 * in line.
 */
#include "features/customers/presentation/widgets/package_dialogs.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/utils/id_generator.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "features/customers/domain/entities/package_formats.h"
#include "features/customers/domain/services/approval_scopes.h"
#include "features/customers/presentation/widgets/approver_credentials.h"
#include "features/customers/presentation/widgets/clear_layout.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {


const QString kApproverRefused = QStringLiteral("المعتمِد غير مخوّل باسترداد الباقات");

// The line starts hidden and takes up no room until showError gives it a text.
AppText* errorLine(const QString& key) {
  auto* text = new AppText({}, AppTextStyles::body().withColor(AppColors::danger));
  text->setObjectName(key);
  text->setMaxLines(3);
  text->hide();
  return text;
}

void showError(AppText* line, const QString& message) {
  line->setText(message);
  // An empty message hides the line, which is how a new attempt takes down the error of the last
  // one.
  line->setVisible(!message.isEmpty());
}

// A plan without an entry in planNames is left out rather than shown as a gap. The price is not
// part of this text because the row shows it in a widget of its own.
QString detailsOf(const PackageDefinition& d, const std::map<QString, QString>& planNames) {
  QStringList parts;
  if (const auto plan = planNames.find(d.pricingPlanId); plan != planNames.end()) parts << plan->second;
  parts << formatPackageMinutes(d.minutes) + QStringLiteral(" ساعة");
  parts << (d.validityDays ? QStringLiteral("صلاحية ") + toArabicDigits(QString::number(*d.validityDays)) + QStringLiteral(" يوم")
                           : QStringLiteral("بلا انتهاء"));
  return parts.join(QStringLiteral(" · "));
}

// Both constructors cast the content's layout to QVBoxLayout without a check, so it has to be
// installed here.
QWidget* packageColumn() {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  return body;
}

}  // namespace

// The scope is made from the package id, which ties the approval to this one package.
QFuture<AdminCredentialCheck> authenticatePackageRefundApprover(const std::shared_ptr<AuthenticateUser>& authenticate,
                                                                const QString& customerPackageId,
                                                                const QString& username, const QString& password) {
  return checkApproverCredentials(authenticate, username, password, packageRefundScope(customerPackageId),
                                  kApproverRefused);
}

SellPackageDialog::SellPackageDialog(QString customerId, std::vector<PackageDefinition> definitions,
                                     std::map<QString, QString> planNames, OnSell onSell, PrintReceipt printReceipt,
                                     QWidget* parent)
    : AppDialog(QStringLiteral("بيع باقة"), packageColumn(), AppDialogSize::sm, parent),
      customerId_(std::move(customerId)),
      definitions_(std::move(definitions)),
      planNames_(std::move(planNames)),
      onSell_(std::move(onSell)),
      printReceipt_(std::move(printReceipt)) {
  setObjectName(QStringLiteral("sell-package-dialog"));
  // Closing depends on the stage. Before the sale it dismisses, and while the sale runs it does
  // nothing. Afterwards it closes with true, so the caller learns of the sale even if the done
  // button was never pressed, but not while a receipt prints.
  setOnClose([this] {
    if (sold_) {
      if (!printing_) closeWith(true);
    } else if (!submitting_) {
      dismiss();
    }
  });
  buildForm();
}

// Made on first use and then kept for the dialog's life. The sale, its retries and the receipt all
// need the same id; a fresh one on each call would make a retry look like a new sale and leave the
// receipt without its sale.
const QString& SellPackageDialog::requestId() {
  if (requestId_.isEmpty()) requestId_ = newUuidV4();
  return requestId_;
}

void SellPackageDialog::buildForm() {
  auto* layout = static_cast<QVBoxLayout*>(content()->layout());
  // With nothing to sell the rest of the form is still built, but chosen_ can never be set, so
  // submit() stops at its message.
  if (definitions_.empty()) {
    layout->addWidget(new EmptyState(AppIcons::inventory2, QStringLiteral("لا توجد باقات متاحة للبيع")));
  } else {
    // Qt makes radio buttons exclude each other by themselves only under one parent. The group
    // does it across separate rows.
    auto* group = new QButtonGroup(this);
    for (const PackageDefinition& d : definitions_) {
      auto* radio = new QRadioButton;
      radio->setObjectName(QStringLiteral("package-sell-") + d.id);
      group->addButton(radio);
      choices_.push_back(radio);
      const QString id = d.id;
      // Turning one radio on also fires this for the one turned off, so only "on" records a
      // choice. A change made while a sale runs is turned back to chosen_, so the mark keeps
      // matching the request already sent.
      connect(radio, &QRadioButton::toggled, this, [this, id, radio](bool on) {
        if (on && !submitting_) chosen_ = id;
        if (submitting_) radio->setChecked(chosen_ == id);
      });
      auto* price = new AppText(formatPackageMoney(d.price), AppTextStyles::bodyStrong());
      // The row's callback only checks the radio, which leaves the toggled handler as the one
      // place that sets chosen_.
      auto* row = new DenseRow({d.name, detailsOf(d, planNames_), {}, radio, price, nullptr, 120, 2,
                                [radio] { radio->setChecked(true); }});
      layout->addWidget(row);
    }
  }
  layout->addWidget(new AppText(QStringLiteral("طريقة الدفع"), AppTextStyles::label()));
  methods_ = new AppSegmentedControl(
      {AppSegment::of(static_cast<int>(PaymentMethodKind::cash), QStringLiteral("نقدي")),
       AppSegment::of(static_cast<int>(PaymentMethodKind::card), QStringLiteral("بطاقة")),
       AppSegment::of(static_cast<int>(PaymentMethodKind::eWallet), QStringLiteral("محفظة"))},
      static_cast<int>(method_), [this](const QVariant& value) {
        if (!submitting_) method_ = static_cast<PaymentMethodKind>(value.toInt());
        // The control is always set from method_, so a press that was ignored during a sale is
        // drawn back to the method in use.
        methods_->setSelected(static_cast<int>(method_));
      });
  methods_->setObjectName(QStringLiteral("package-sell-method"));
  layout->addWidget(methods_, 0, Qt::AlignLeading);
  error_ = errorLine(QStringLiteral("package-sell-error"));
  layout->addWidget(error_);
  confirm_ = new AppButton(QStringLiteral("بيع"), ButtonKind::filled);
  confirm_->setObjectName(QStringLiteral("package-sell-confirm"));
  confirm_->setOnPressed([this] { submit(); });
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::text);
  // Needs no test of submitting_, because refresh() disables this button while a sale runs.
  cancel_->setOnPressed([this] { dismiss(); });
  setActions({confirm_, cancel_});
}

// Serves both stages. The form's buttons exist only before the sale and the receipt's buttons only
// after it, hence the null tests.
void SellPackageDialog::refresh() {
  if (confirm_) confirm_->setEnabled(!submitting_);
  if (cancel_) cancel_->setEnabled(!submitting_);
  if (printButton_) printButton_->setEnabled(!printing_);
  if (doneButton_) doneButton_->setEnabled(!printing_);
}

void SellPackageDialog::submit() {
  if (submitting_) return;
  // No definition is selected in advance, so a press without a choice ends here and sends nothing.
  if (!chosen_) {
    showError(error_, QStringLiteral("اختر الباقة المراد بيعها"));
    return;
  }
  submitting_ = true;
  showError(error_, {});
  refresh();
  const PackageSaleRequest request{customerId_, *chosen_, method_, requestId()};
  // After a failure the choice, the method and the request id all stay, so the next press repeats
  // the same sale unless the user changes the form.
  onSell_(request).then(continuationContext(this), [self = QPointer(this)](std::optional<QString> message) {
    if (!self) return;
    self->submitting_ = false;
    if (message) {
      showError(self->error_, *message);
      self->refresh();
      return;
    }
    // From here on the close handler answers true instead of dismissing.
    self->sold_ = true;
    self->buildDone();
  });
}

void SellPackageDialog::buildDone() {
  auto* layout = static_cast<QVBoxLayout*>(content()->layout());
  clearLayout(layout);
  // refresh() runs at the end of this method and touches each button that is not null, so the
  // pointers to the old form must be dropped first.
  confirm_ = nullptr;
  cancel_ = nullptr;
  error_ = nullptr;
  choices_.clear();
  titleText()->setText(QStringLiteral("تم بيع الباقة"));
  layout->addWidget(new AppText(QStringLiteral("تم حفظ عملية شراء الباقة بنجاح")));
  printButton_ = new AppButton(QStringLiteral("طباعة الإيصال"), ButtonKind::filled);
  printButton_->setObjectName(QStringLiteral("package-sale-print-receipt"));
  printButton_->setAppIcon(AppIcons::print);
  printButton_->setOnPressed([this] { print(); });
  doneButton_ = new AppButton(QStringLiteral("تم"), ButtonKind::text);
  doneButton_->setObjectName(QStringLiteral("package-sale-done"));
  doneButton_->setOnPressed([this] {
    if (!printing_) closeWith(true);
  });
  setActions({printButton_, doneButton_});
  refresh();
}

// Does nothing without a print callback. After an attempt ends, the button can be pressed again
// for another copy.
void SellPackageDialog::print() {
  if (printing_ || !printReceipt_) return;
  printing_ = true;
  refresh();
  const auto finish = [self = QPointer(this)] {
    if (!self) return;
    self->printing_ = false;
    self->refresh();
  };
  // An exception passes over then() and reaches onFailed(), so finish runs either way. Without the
  // second handler a failed print would leave printing_ set and the dialog could not be closed.
  printReceipt_(requestId())
      .then(continuationContext(this), finish)
      .onFailed(continuationContext(this), finish);
}

// The figures come from the package as it was passed in and are not read again while the dialog is
// open.
RefundPackageDialog::RefundPackageDialog(CustomerPackage package, AdminAuthenticator approverCheck, OnRefund onRefund,
                                         QWidget* parent)
    : AppDialog(QStringLiteral("استرداد باقة"), packageColumn(), AppDialogSize::sm, parent),
      package_(std::move(package)),
      approverCheck_(std::move(approverCheck)),
      onRefund_(std::move(onRefund)) {
  setObjectName(QStringLiteral("refund-package-dialog"));
  setSubtitle(package_.nameSnapshot);
  setOnClose([this] {
    if (!submitting_) dismiss();
  });
  auto* layout = static_cast<QVBoxLayout*>(content()->layout());
  auto* figures = new QGridLayout;
  figures->setHorizontalSpacing(16);
  figures->addWidget(new AppText(QStringLiteral("الدقائق المتبقية"), AppTextStyles::label()), 0, 0);
  figures->addWidget(new AppText(formatPackageMinutes(package_.remainingMinutes), AppTextStyles::bodyStrong()), 0, 1);
  figures->addWidget(new AppText(QStringLiteral("القيمة القابلة للاسترداد"), AppTextStyles::label()), 1, 0);
  figures->addWidget(new AppText(formatPackageMoney(package_.remainingValue), AppTextStyles::bodyStrong()), 1, 1);
  figures->setColumnStretch(2, 1);
  layout->addLayout(figures);
  layout->addWidget(new AppText(QStringLiteral("طريقة الاسترداد"), AppTextStyles::label()));
  methods_ = new AppSegmentedControl(
      {AppSegment::of(-1, QStringLiteral("الأصلية")),
       AppSegment::of(static_cast<int>(PaymentMethodKind::cash), QStringLiteral("نقدي")),
       AppSegment::of(static_cast<int>(PaymentMethodKind::card), QStringLiteral("بطاقة")),
       AppSegment::of(static_cast<int>(PaymentMethodKind::eWallet), QStringLiteral("محفظة"))},
      -1, [this](const QVariant& value) {
        if (!submitting_) {
          const int v = value.toInt();
          method_ = v < 0 ? std::nullopt : std::optional(static_cast<PaymentMethodKind>(v));
        }
        methods_->setSelected(method_ ? static_cast<int>(*method_) : -1);
        // The choice decides whether the approval note shows, so it is updated with each press.
        refresh();
      });
  methods_->setObjectName(QStringLiteral("package-refund-method"));
  layout->addWidget(methods_, 0, Qt::AlignLeading);
  note_ = new AppText(QStringLiteral("طريقة مختلفة عن الدفع الأصلي: يلزم اعتماد مدير وسبب."),
                      AppTextStyles::body().withColor(AppColors::warningText));
  note_->setObjectName(QStringLiteral("package-refund-approval-note"));
  note_->setMaxLines(2);
  layout->addWidget(note_);
  error_ = errorLine(QStringLiteral("package-refund-error"));
  layout->addWidget(error_);
  confirm_ = new AppButton(QStringLiteral("استرداد"), ButtonKind::filled);
  confirm_->setObjectName(QStringLiteral("package-refund-confirm"));
  confirm_->setOnPressed([this] { submit(); });
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::text);
  cancel_->setOnPressed([this] {
    if (!submitting_) dismiss();
  });
  setActions({confirm_, cancel_});
  refresh();
}

// For a sale paid in cash, "original" and cash need no approval, but card does. If the package has
// no recorded payment method, any method named outright needs one.
bool RefundPackageDialog::needsApproval() const {
  return method_.has_value() && (!package_.paymentMethod || *method_ != *package_.paymentMethod);
}

// The pointers are not tested, so this may run only once the note and both buttons exist; the
// constructor calls it last.
void RefundPackageDialog::refresh() {
  note_->setVisible(needsApproval());
  confirm_->setEnabled(!submitting_);
  cancel_->setEnabled(!submitting_);
}

void RefundPackageDialog::submit() {
  // approval_ is a QPointer that empties itself when the approval dialog is destroyed. Until then
  // a second press cannot open another.
  if (submitting_ || approval_) return;
  if (!needsApproval()) {
    send(std::nullopt);
    return;
  }
  approval_ = AdminApprovalDialog::build(
      this, approverCheck_, {{QStringLiteral("قيمة الاسترداد"), formatPackageMoney(package_.remainingValue)}},
      QStringLiteral("الاسترداد بطريقة مختلفة عن الدفع الأصلي يحتاج اعتماد المدير."),
      QStringLiteral("اعتماد الاسترداد بطريقة مختلفة"));
  // The callback needs a pointer of its own to delete the approval dialog, even if the refund
  // dialog is already gone.
  AppDialog* approval = approval_;
  approval->openModal(false, [self = QPointer(this), approval](std::optional<QVariant> result) {
    approval->deleteLater();
    // An approval that was dismissed carries no result. Nothing is sent then, and the refund
    // dialog stays open with its method unchanged.
    if (!self || !result || !result->canConvert<AdminApproval>()) return;
    const AdminApproval granted = result->value<AdminApproval>();
    self->send(PackageRefundApproval{granted.approverId, granted.reason, granted.grant});
  });
}

// Both paths of submit() meet here, with no approval when the method needs none. The approval is
// moved into the request and not kept, so a retry by another method after a failure asks for a new
// one.
void RefundPackageDialog::send(std::optional<PackageRefundApproval> approval) {
  submitting_ = true;
  showError(error_, {});
  refresh();
  onRefund_({method_, std::move(approval)})
      .then(continuationContext(this), [self = QPointer(this)](std::optional<QString> message) {
        if (!self) return;
        if (!message) {
          self->closeWith(true);
          return;
        }
        // Cleared before refresh(), which would otherwise leave the buttons disabled.
        self->submitting_ = false;
        showError(self->error_, *message);
        self->refresh();
      });
}

}  // namespace orvanta
