#pragma once

#include "features/customers/domain/entities/customer_credit.h"

#include <QString>

#include <memory>
#include <vector>

namespace orvanta {

class AppDatabase;
class Clock;

// A customer's on-account credit on the database side: the figures, the debt history, the credit
// switch and limit, and debt collection. Every operation checks its acting user afresh in the
// database first (viewCustomers, viewCustomerFinancials, manageCustomerCredit,
// collectCustomerDebt) and runs on the worker; the two writes run in one transaction each.
//
// Refusals are thrown: PermissionException, NotFoundException "العميل غير موجود",
// ValidationException, and DatabaseException with CUSTOMER_MERGED, COLLECTION_REQUEST_CONFLICT,
// COLLECTION_METHOD_INVALID, COLLECTION_EXCEEDS_DEBT or NO_OPEN_SHIFT. Amounts in piastres.
class CustomerCreditLocalDataSource {
 public:
  explicit CustomerCreditLocalDataSource(std::shared_ptr<const Clock> clock = nullptr);

  // A merged-away id reads the survivor's figures.
  [[nodiscard]] CustomerCreditFigures figures(AppDatabase& db, const QString& actorId, const QString& customerId) const;
  // Newest first.
  [[nodiscard]] std::vector<DebtHistoryEntry> debtHistory(AppDatabase& db, const QString& actorId,
                                                          const QString& customerId) const;
  // Writes the switch and the limit (even when unchanged) with a "credit_terms_changed" audit row.
  CustomerCreditFigures setCreditTerms(AppDatabase& db, const QString& actorId, const QString& customerId,
                                       bool creditEnabled, int64_t creditLimit) const;
  // One "debt_collection" row under "debt-collection:" + requestId; the same request again
  // answers the first collection and writes nothing.
  DebtCollectionReceipt collectDebt(AppDatabase& db, const QString& actorId, int64_t amount, const QString& customerId,
                                    PaymentMethodKind method, const QString& requestId) const;

 private:
  [[nodiscard]] DateTime now() const;

  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
