#pragma once

#include "features/purchasing/domain/entities/supplier_payment.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class AppButton;
class AppDialog;
class AppSegmentedControl;
class AppText;
class AppTextField;
class CompactErrorMessage;
class SupplierStatementCubit;

// The amount typed into the payment form in piastres, or the form's message: empty, unreadable
// (Money.parse), or not above zero.
struct SupplierPaymentAmount {
  std::optional<int64_t> piastres;
  QString error;
};
[[nodiscard]] SupplierPaymentAmount readSupplierPaymentAmount(const QString& text);

// The payment form inside its modal: method (cash or bank transfer), amount in pounds and notes,
// recorded through the caller's SupplierStatementCubit, which it keeps alive while it is open.
// The amount starts as the balance owed when it is at least one piastre. It closes the modal
// with true after a recorded payment and with false on "إلغاء"; a refusal keeps the form open with
// the holder's message, and with the open-shift hint for a cash payment without a shift. Keys:
// "supplier-payment-error-banner", "supplier-payment-shift-hint", "supplier-payment-method",
// "supplier-payment-amount-field", "supplier-payment-notes-field",
// "supplier-payment-submit-button", "supplier-payment-cancel-button".
class SupplierPaymentFormBody : public QWidget {
  Q_OBJECT

 public:
  SupplierPaymentFormBody(std::shared_ptr<SupplierStatementCubit> cubit, AppDialog* modal, int controlHeight,
                          QWidget* parent = nullptr);

  void submit();
  void chooseMethod(SupplierPaymentMethod method);
  [[nodiscard]] SupplierPaymentMethod method() const { return method_; }

 private:
  void refresh();

  std::shared_ptr<SupplierStatementCubit> cubit_;
  QPointer<AppDialog> modal_;
  SupplierPaymentMethod method_ = SupplierPaymentMethod::cash;
  std::optional<QString> ownError_;
  QWidget* errorBanner_;
  CompactErrorMessage* error_ = nullptr;
  AppText* shiftHint_;
  AppSegmentedControl* methods_;
  AppTextField* amount_;
  AppTextField* notes_;
  AppButton* submit_;
  AppButton* cancel_;
  QWidget* spinner_;
};

// Opens the payment form for the supplier of `cubit`: "تسجيل دفعة للمورد", with
// "المستحق الحالي: <balance> ج.م" under it once the statement is loaded. `done` gets true after a
// recorded payment, false after "إلغاء" and none when the modal was closed otherwise.
AppDialog* showSupplierPaymentModal(QWidget* context, std::shared_ptr<SupplierStatementCubit> cubit,
                                    std::function<void(std::optional<bool>)> done = {});

}  // namespace orvanta
