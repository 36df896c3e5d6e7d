#pragma once

#include "core/database/payment_method.h"
#include "core/security/approval_grants.h"
#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// A manager's approval of an on-account charge above the customer's credit limit. It travels
// unchanged from the approval dialog through the paying command to CreditGuard, which consumes its
// grant (issued for this customer and amount), checks the approver afresh in the database and
// records the approval.
struct CreditOverride {
  QString approverId;
  QString reason;
  ApprovalGrant grant{};

  friend bool operator==(const CreditOverride&, const CreditOverride&) = default;
};

// How a refund of on-account money divides: the part that lowers the customer's debt and the part
// paid back in money. debtPart + moneyPart is always the amount split. Piastres.
struct OnAccountCorrectionSplit {
  int64_t debtPart = 0;
  int64_t moneyPart = 0;
};

// A customer's credit as checkouts and the profile see it, over the merge family; `customerId` is
// the survivor. currentDebt is negative for a credit balance; `available` is the limit less the
// debt, never below 0, and 0 whenever credit is off. Piastres.
struct CustomerCreditFigures {
  QString customerId;
  bool creditEnabled = false;
  int64_t creditLimit = 0;
  int64_t currentDebt = 0;
  int64_t available = 0;

  [[nodiscard]] static CustomerCreditFigures of(const QString& customerId, bool creditEnabled, int64_t creditLimit,
                                                int64_t currentDebt);
  friend bool operator==(const CustomerCreditFigures&, const CustomerCreditFigures&) = default;
};

// One money row that changed the family's debt: `change` positive raises it; `balanceAfter` is the
// debt just after the row. Piastres.
struct DebtHistoryEntry {
  QString transactionId;
  QString type;
  QString paymentMethod;
  int64_t change = 0;
  int64_t balanceAfter = 0;
  DateTime createdAt;
  std::optional<QString> originalSaleId;
  std::optional<QString> sessionId;

  friend bool operator==(const DebtHistoryEntry&, const DebtHistoryEntry&) = default;
};

// What a debt collection answers; a replayed request answers its first collection with the
// remaining debt read at the replay.
struct DebtCollectionReceipt {
  QString transactionId;
  QString customerId;
  int64_t amount = 0;
  QString paymentMethod;  // "cash", "card" or "eWallet"
  int64_t remainingDebt = 0;
  DateTime collectedAt;

  friend bool operator==(const DebtCollectionReceipt&, const DebtCollectionReceipt&) = default;
};

struct CustomerActionParams {
  QString actorId;
  QString customerId;
  friend bool operator==(const CustomerActionParams&, const CustomerActionParams&) = default;
};

struct SetCustomerCreditTermsParams {
  QString actorId;
  QString customerId;
  bool enabled = false;
  int64_t limitPiastres = 0;
  friend bool operator==(const SetCustomerCreditTermsParams&, const SetCustomerCreditTermsParams&) = default;
};

struct CollectCustomerDebtParams {
  QString actorId;
  QString customerId;
  int64_t amountPiastres = 0;
  PaymentMethodKind method = PaymentMethodKind::cash;
  QString requestId;
  friend bool operator==(const CollectCustomerDebtParams&, const CollectCustomerDebtParams&) = default;
};

}  // namespace orvanta
