#pragma once

#include "core/widgets/app_dialog.h"
#include "features/customers/presentation/widgets/checkout_customer_credit.h"
#include "features/pos/presentation/cubit/pos_state.h"
#include "features/pos/presentation/widgets/process_sale_dialog_state.h"
#include "core/security/user.h"

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace orvanta {

class ActiveSessionPicker;
class AppButton;
class AppChoiceChip;
class AppText;
class AppTextArea;
class CashReceivedField;
class CheckoutCustomerCredit;
class ConnectedCustomerPicker;
class LoyaltyCheckout;
class PosCubit;
class SplitTenderEditor;

// "إتمام البيع": turns the point of sale's cart into a sale. The cashier may choose a customer
// (with the on-account figures and the loyalty points), bill the sale to a running session
// (outside the retail edition), choose a payment method or a split payment and enter the cash
// received. The bill it shows is the point of sale's quote of what the sale will store, and the
// request goes through the same state holder under one key for the dialog's life; a credit-limit
// refusal asks for a manager's approval and sends the same request again with it. After a sale
// the dialog closes with the CompletedCheckout. Amounts are piastres.
class ProcessSaleDialog : public AppDialog {
  Q_OBJECT

 public:
  ProcessSaleDialog(std::shared_ptr<PosCubit> cubit, std::optional<User> currentUser, QWidget* parent = nullptr);
  ~ProcessSaleDialog() override;

  [[nodiscard]] const ProcessSaleDialogState& dialogState() const { return state_; }
  [[nodiscard]] CheckoutCart cart() const;
  // What the sale will store for the cart and the points chosen; its total is the amount due.
  [[nodiscard]] CheckoutQuote quote() const;
  [[nodiscard]] int64_t amountDue() const { return quote().total; }
  [[nodiscard]] bool canConfirm() const;
  [[nodiscard]] AppButton* confirmButton() const { return confirm_; }
  [[nodiscard]] AppButton* cancelButton() const { return cancel_; }
  [[nodiscard]] CashReceivedField* cashField() const { return cashField_; }
  [[nodiscard]] SplitTenderController* splitController() const { return splitController_; }
  [[nodiscard]] AppTextArea* notesField() const { return notes_; }
  [[nodiscard]] CheckoutCustomerCredit* customerCredit() const { return customer_; }
  [[nodiscard]] ConnectedCustomerPicker* customerPicker() const;
  [[nodiscard]] ActiveSessionPicker* sessionPicker() const { return sessionPicker_; }
  [[nodiscard]] LoyaltyCheckout* loyalty() const { return loyalty_; }
  // Everything under the bill; it scrolls alone when the window is short.
  [[nodiscard]] QScrollArea* sections() const { return sections_; }

  void choosePaymentMethod(PaymentMethodKind method);
  void setSplitMode(bool on);
  void selectSession(std::optional<QString> sessionId);
  void setRedemption(const LoyaltyRedemption& redemption);
  // The confirm action: sends the sale when the confirm rule holds, else does nothing.
  void confirm();

  // The approval step of a credit-limit refusal; a dialog unless a test replaces it.
  CreditOverrideRequest requestOverride = defaultCreditOverrideRequest();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void send(std::optional<CreditOverride> creditOverride);
  void runCreditOverride(const QString& failureCode);
  void stopProcessing();
  void render();
  void renderBill();
  void renderLoyalty();
  [[nodiscard]] bool mayViewCustomers() const;

  std::shared_ptr<PosCubit> cubit_;
  std::optional<User> currentUser_;
  ProcessSaleDialogState state_;
  bool retail_ = false;

  SplitTenderController* splitController_;
  QWidget* billBox_;
  QScrollArea* sections_;
  CheckoutCustomerCredit* customer_;
  QWidget* loyaltyHolder_;
  LoyaltyCheckout* loyalty_ = nullptr;
  std::optional<QString> loyaltyCustomerId_;
  QWidget* sessionSection_ = nullptr;
  ActiveSessionPicker* sessionPicker_ = nullptr;
  AppText* sessionNote_ = nullptr;
  QWidget* paymentSection_;
  class MethodChoices;
  MethodChoices* methods_;
  AppChoiceChip* splitToggle_;
  SplitTenderEditor* splitEditor_;
  CashReceivedField* cashField_;
  AppTextArea* notes_;
  AppButton* confirm_;
  AppButton* cancel_;
};

// Opens the checkout over `context`'s window for `cubit`'s cart; `done` receives the completed
// checkout after a sale, none when the dialog closed otherwise.
AppDialog* showProcessSaleDialog(QWidget* context, std::shared_ptr<PosCubit> cubit, std::optional<User> currentUser,
                                 std::function<void(std::optional<CompletedCheckout>)> done = {});

}  // namespace orvanta
