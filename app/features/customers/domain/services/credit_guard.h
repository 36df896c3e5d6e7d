#pragma once

#include "features/customers/domain/entities/customer_credit.h"

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace orvanta {

class AppDatabase;
class ApprovalGrants;
class Clock;

// The one place that decides whether an on-account charge may be written for a customer, when it
// falls due, and how a refund of on-account money divides between debt and money.
//
// Built per command over the database and called on the worker inside the caller's transaction,
// before the caller writes its money row: every refusal is a DatabaseException carrying its own
// code (CREDIT_CUSTOMER_REQUIRED, CUSTOMER_MERGED, CREDIT_NOT_ENABLED, CREDIT_LIMIT_EXCEEDED,
// CREDIT_OVERRIDE_REASON_REQUIRED, CREDIT_OVERRIDE_NOT_AUTHORIZED), so the whole command rolls
// back. The debt is always the merge family's. Amounts in piastres.
class CreditGuard {
 public:
  // `clock` gives the time of the override's audit row; the system clock when none. `grants` is
  // the store the override's grant came from; the process's when none.
  explicit CreditGuard(AppDatabase& db, std::shared_ptr<const Clock> clock = nullptr,
                       std::shared_ptr<ApprovalGrants> grants = nullptr);

  // Returns when `amount` may go on the customer's account. Above the limit an override is
  // needed: its reason must not be blank, its grant is used up and must have been issued to its
  // approver for this customer and exactly this amount, and its approver must exist, be active,
  // not be deleted and hold overrideCreditLimit, read afresh here; the approval is then recorded
  // as a "credit_override" audit row on `transactionId`. Within the limit nothing is written and
  // a grant is left unused.
  void authorizeOnAccount(int64_t amount, const std::optional<QString>& customerId, const QString& employeeId,
                          const std::optional<CreditOverride>& override, const QString& transactionId) const;
  // The due date of a charge made at `now` (the time stamped on the row), from the surviving
  // customer's payment terms; none without terms or customer.
  [[nodiscard]] std::optional<DateTime> dueAtFor(const DateTime& now, const std::optional<QString>& customerId) const;
  // The debt part is what the refund can take off a positive debt, the rest is paid in money.
  [[nodiscard]] OnAccountCorrectionSplit splitCorrection(int64_t amount, const std::optional<QString>& customerId) const;

 private:
  void recordOverride(const CreditOverride& override, const QString& employeeId, const QString& customerId,
                      int64_t debt, int64_t limit, int64_t amount, int64_t excess, const QString& transactionId) const;

  AppDatabase& db_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<ApprovalGrants> grants_;
};

}  // namespace orvanta
