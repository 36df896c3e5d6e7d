#pragma once

#include "core/database/payment_method.h"
#include "core/utils/cash_change.h"
#include "core/widgets/customer_picker_controller.h"
#include "core/widgets/split_tender_controller.h"
#include "features/customers/domain/entities/customer_credit.h"
#include "features/customers/domain/entities/loyalty.h"
#include "features/pos/domain/entities/pos_params.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// What the checkout dialog reads from the point of sale's state: the cart and its three figures.
struct CheckoutCart {
  std::vector<SaleItem> items;
  int64_t subtotal = 0;
  int64_t tax = 0;
  int64_t total = 0;

  [[nodiscard]] bool hasItems() const { return !items.empty(); }
};

// The checkout dialog's own choices, and the rules that tie them together. The figures it shows
// and sends are derived from the cart on every read, never stored. Amounts in piastres.
struct ProcessSaleDialogState {
  PaymentMethodKind paymentMethod = PaymentMethodKind::cash;
  bool splitMode = false;
  std::optional<QString> selectedSessionId;
  std::optional<CustomerPickItem> selectedCustomer;
  std::optional<CustomerCreditFigures> creditFigures;
  LoyaltyRedemption loyaltyRedemption;
  bool processing = false;
  // Made with the first request and kept for the dialog's life: a resend cannot write twice.
  std::optional<QString> idempotencyKey;

  // 0 while the sale goes onto a session.
  [[nodiscard]] int64_t loyaltyDiscount(int64_t total) const;
  [[nodiscard]] int64_t amountDue(int64_t total) const { return total - loyaltyDiscount(total); }
  // The whole points the bill can take, 0 onto a session or without a point value.
  [[nodiscard]] int64_t redeemPoints(int64_t total) const;
  // The method the request carries.
  [[nodiscard]] PaymentMethodKind sentMethod() const;
  [[nodiscard]] bool creditEnabled() const { return creditFigures && creditFigures->creditEnabled; }
  // On account is offered only for a customer whose loaded figures allow credit, off a session.
  [[nodiscard]] bool onAccountAvailable() const { return !selectedSessionId && creditEnabled(); }
  // Whether cash received is asked for (a single cash payment off a session).
  [[nodiscard]] bool takesCash() const {
    return !selectedSessionId && !splitMode && paymentMethod == PaymentMethodKind::cash;
  }

  // The confirm rule, given the cash check and the split result for the amount due.
  [[nodiscard]] bool canConfirm(const CheckoutCart& cart, const CashChange& cash, const SplitTenderDraft& split) const;

  void choosePaymentMethod(PaymentMethodKind method);
  void setSplitMode(bool on);
  void selectSession(std::optional<QString> sessionId);
  void selectCustomer(std::optional<CustomerPickItem> customer);
  void receiveCreditFigures(std::optional<CustomerCreditFigures> figures);
  // The request key, made the first time it is asked for.
  const QString& requestKey();

  // The sale request for `cart`: `tenderParts` are the split result's parts (read only in split
  // mode), `notes` the notes field's text.
  [[nodiscard]] ProcessSaleParams request(const CheckoutCart& cart, const QString& employeeId, const QString& notes,
                                          const std::vector<TenderPart>& tenderParts,
                                          std::optional<CreditOverride> creditOverride) const;
};

}  // namespace orvanta
