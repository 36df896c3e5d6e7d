#pragma once

#include "core/widgets/app_dialog.h"
#include "features/customers/domain/entities/customer_credit.h"
#include "features/customers/presentation/widgets/checkout_customer_credit.h"
#include "features/customers/domain/entities/loyalty.h"
#include "features/sessions/domain/entities/session.h"
#include "features/sessions/domain/entities/session_bill.h"
#include "core/security/permission.h"
#include "core/security/user.h"

#include <functional>
#include <memory>
#include <optional>

class QRadioButton;
class QVBoxLayout;

namespace orvanta {

class AppButton;
class AppChoiceChip;
class AppText;
class CashReceivedField;
class Clock;
class CheckoutCustomerCredit;
class LoyaltyCheckout;
class SessionsCubit;
class SessionTabCubit;
class SplitTenderController;
class SplitTenderEditor;

// The checkout of a play session: saves the running times, has the bill rebuilt and shows it,
// collects the payment (cash with the amount received, card, e-wallet, on account or split) and
// the loyalty points, and sends the end request with the total the operator saw. A refusal
// reloads the bill first; a credit-limit refusal then offers the manager's approval and sends
// the request again with it. Amounts are piastres. Closes with a map holding "success" true.
class EndSessionDialog : public AppDialog {
  Q_OBJECT

 public:
  enum class Method { cash, card, eWallet, onAccount };

  // `newTab` makes the holder of each tab line's void, opened from the bill.
  EndSessionDialog(std::shared_ptr<SessionsCubit> sessions, Session session, std::optional<User> currentUser,
                   std::shared_ptr<const Clock> clock, std::function<std::shared_ptr<SessionTabCubit>()> newTab,
                   QWidget* parent = nullptr);
  ~EndSessionDialog() override;

  [[nodiscard]] AppButton* endButton() const { return end_; }
  [[nodiscard]] bool isProcessing() const { return processing_; }
  [[nodiscard]] bool isLoadingBill() const { return loadingBill_; }
  [[nodiscard]] Method paymentMethod() const { return method_; }
  [[nodiscard]] bool isSplit() const { return split_; }
  [[nodiscard]] SplitTenderController* splitController() const { return splitController_; }
  [[nodiscard]] CashReceivedField* cashField() const { return cashField_; }
  [[nodiscard]] const LoyaltyRedemption& redemption() const { return redemption_; }
  // The total to pay: the bill's total less the loyalty discount; 0 without a bill.
  [[nodiscard]] int64_t totalToPay() const;
  [[nodiscard]] bool isPaymentBlocked() const;

  void choosePaymentMethod(Method method);
  void setSplit(bool split);
  void setRedemption(const LoyaltyRedemption& redemption);
  void setCreditFigures(const std::optional<CustomerCreditFigures>& figures);
  void endSession(std::optional<CreditOverride> creditOverride = std::nullopt);

  // The approval step of a credit-limit refusal; a dialog unless a test replaces it.
  CreditOverrideRequest requestOverride;

 private:
  [[nodiscard]] const SessionBill* bill() const;
  [[nodiscard]] bool isTampered() const;
  [[nodiscard]] bool userHolds(Permission permission) const;
  QFuture<void> loadCurrentBill();
  void retryWithOverride(const QString& failureCode, int64_t amount);
  void voidAddon(const BillLine& line);
  void render();
  void renderBill();
  [[nodiscard]] QString onAccountSubtitle() const;

  std::shared_ptr<SessionsCubit> sessions_;
  Session session_;
  std::optional<User> currentUser_;
  std::shared_ptr<const Clock> clock_;
  std::function<std::shared_ptr<SessionTabCubit>()> newTab_;
  Method method_ = Method::cash;
  bool processing_ = false;
  bool loadingBill_ = true;
  bool split_ = false;
  LoyaltyRedemption redemption_;
  SplitTenderController* splitController_;

  QWidget* tamperBox_;
  AppText* durationLabel_;
  AppText* durationValue_;
  QVBoxLayout* billLayout_;
  QWidget* loyaltyHolder_;
  LoyaltyCheckout* loyalty_ = nullptr;
  struct MethodTile {
    Method method;
    QRadioButton* radio;
    AppText* subtitle;
  };
  std::vector<MethodTile> tiles_;
  CheckoutCustomerCredit* customerCredit_;
  AppChoiceChip* splitToggle_;
  QWidget* splitHolder_;
  SplitTenderEditor* splitEditor_ = nullptr;
  CashReceivedField* cashField_;
  AppButton* end_;
  AppButton* cancel_;
};

}  // namespace orvanta
