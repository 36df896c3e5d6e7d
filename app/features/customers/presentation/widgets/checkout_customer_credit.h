#pragma once

#include "core/widgets/customer_picker_controller.h"
#include "features/customers/domain/entities/customer_credit.h"
#include "core/security/user.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace orvanta {

class ConnectedCustomerPicker;
class CustomerCreditLookup;

// The customer part of a checkout that can put an amount on account: the customer picker (left
// out when the checkout's customer is fixed, as a session's is) and, while a customer is chosen
// and a user is signed in, the credit strip of that customer, made anew for each customer. It
// holds the chosen customer and the figures the strip last reported: none without a customer,
// while they load, or after a failed load.
//
// Keys: "checkout-customer-picker" and the strip's own "customer-credit-lookup".
class CheckoutCustomerCredit : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    // The signed-in user; without one nothing is searched and no strip is shown.
    std::optional<QString> actorId;
    // False when the checkout's customer is fixed: no picker, only the strip.
    bool pickable = true;
    std::optional<CustomerPickItem> selected;
    // The picker's search when it is the caller's own (searchIsDefault false).
    CustomerSearch search = emptyCustomerSearch;
    bool searchIsDefault = true;
    std::function<bool(QWidget* context, const QString& message)> confirmExisting;
  };

  explicit CheckoutCustomerCredit(Options options, QWidget* parent = nullptr);
  ~CheckoutCustomerCredit() override;

  [[nodiscard]] const std::optional<CustomerPickItem>& customer() const { return customer_; }
  [[nodiscard]] std::optional<QString> customerId() const;
  [[nodiscard]] const std::optional<CustomerCreditFigures>& figures() const { return figures_; }
  // Figures are held and say that the customer's credit is enabled.
  [[nodiscard]] bool creditEnabled() const { return figures_ && figures_->creditEnabled; }

  // Takes another customer (none clears), as a pick in the picker does: the figures are dropped
  // and the strip starts over. The same customer again changes nothing.
  void choose(const std::optional<CustomerPickItem>& customer);
  // Holds figures as the strip reports them (also for tests).
  void setFigures(const std::optional<CustomerCreditFigures>& figures);
  void setPickerEnabled(bool enabled);

  [[nodiscard]] ConnectedCustomerPicker* picker() const { return picker_; }
  [[nodiscard]] CustomerCreditLookup* creditLookup() const { return lookup_; }

 signals:
  // Another customer was chosen or the choice was cleared; the figures are gone.
  void customerChanged();
  // The held figures changed (a report of the strip or setFigures).
  void figuresChanged();

 private:
  void rebuildLookup();

  Options options_;
  std::optional<CustomerPickItem> customer_;
  std::optional<CustomerCreditFigures> figures_;
  ConnectedCustomerPicker* picker_ = nullptr;
  CustomerCreditLookup* lookup_ = nullptr;
  QVBoxLayout* layout_;
};

// The manager's approval step of a checkout, replaceable in tests: the approval for an amount on
// account above the limit, or none when it was not given.
using CreditOverrideRequest = std::function<std::optional<CreditOverride>(
    QWidget* context, int64_t amount, const std::optional<User>& currentUser, const CustomerCreditFigures& figures)>;
// requestCreditOverride as a CreditOverrideRequest.
[[nodiscard]] CreditOverrideRequest defaultCreditOverrideRequest();

// The step after a refused checkout command. When the refusal's code is the credit limit and
// figures are held, asks once through `request` for the approval of `amount` and, when it is
// given while `context` is still there, runs `resend` with it. True when it resent.
bool resendWithCreditOverride(QWidget* context, const QString& failureCode, int64_t amount,
                              const std::optional<User>& currentUser,
                              const std::optional<CustomerCreditFigures>& figures, const CreditOverrideRequest& request,
                              const std::function<void(const CreditOverride&)>& resend);

}  // namespace orvanta
