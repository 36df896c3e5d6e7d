#pragma once

#include "core/database/payment_method.h"
#include "core/widgets/app_dialog.h"
#include "features/cafeteria/domain/entities/cafeteria_order.h"
#include "features/customers/domain/entities/customer_credit.h"

#include <optional>

namespace orvanta {

class AppButton;
class AppSegmentedControl;
class CheckoutCustomerCredit;

// What a confirmed completion sends: the method, the customer and the credit figures held when
// the cashier confirmed (for the manager's approval after a credit-limit refusal).
struct OrderCompletionChoice {
  PaymentMethodKind method = PaymentMethodKind::cash;
  std::optional<QString> customerId;
  std::optional<CustomerCreditFigures> figures;
};

// The completion of a ready order. A walk-in order ("إكمال الطلب وتحصيله") takes an optional
// customer with the customer's credit strip, cash or on account ("آجل", open only once the
// chosen customer's figures say credit is enabled) and shows the quote: net, tax at the rate
// read when the dialog opened, and the collected amount. A session order ("إكمال الطلب") is
// only confirmed. Starts with no customer and cash; "إكمال" closes with the choice.
//
// Keys: "cafeteria-complete-dialog", "cafeteria-complete-confirm", "cafeteria-complete-cancel",
// "cafeteria-complete-method", "quote-net", "quote-tax", "quote-collected".
class CompleteOrderDialog : public AppDialog {
  Q_OBJECT

 public:
  CompleteOrderDialog(const CafeteriaOrder& order, int64_t taxRateBps, std::optional<QString> actorId,
                      QWidget* parent = nullptr);

  [[nodiscard]] bool isWalkIn() const { return walkIn_; }
  [[nodiscard]] int64_t net() const { return net_; }
  [[nodiscard]] int64_t tax() const { return tax_; }
  [[nodiscard]] int64_t collected() const { return net_ + tax_; }
  [[nodiscard]] PaymentMethodKind paymentMethod() const { return method_; }
  [[nodiscard]] OrderCompletionChoice choice() const;

  // Cash always takes effect; on account only while the held figures say credit is enabled.
  void choosePaymentMethod(PaymentMethodKind method);

  // None for a session order.
  [[nodiscard]] CheckoutCustomerCredit* customerCredit() const { return customerCredit_; }
  [[nodiscard]] AppSegmentedControl* methodControl() const { return methods_; }
  [[nodiscard]] AppButton* confirmButton() const { return confirm_; }

 private:
  void renderMethods();

  bool walkIn_;
  int64_t net_;
  int64_t tax_;
  PaymentMethodKind method_ = PaymentMethodKind::cash;
  CheckoutCustomerCredit* customerCredit_ = nullptr;
  AppSegmentedControl* methods_ = nullptr;
  AppButton* confirm_;
};

}  // namespace orvanta
