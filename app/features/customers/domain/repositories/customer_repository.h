#pragma once

#include "core/error/result.h"
#include "features/customers/domain/entities/customer.h"
#include "features/customers/domain/entities/customer_credit.h"
#include "features/customers/domain/entities/customer_merge.h"
#include "features/customers/domain/entities/customer_profile_summary.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// The one entry from the customer screens into the register and the merge. Every operation takes
// the acting user's id first, checks that user's right in the database before anything else is
// read, and answers a failure value instead of throwing.
class CustomerRepository {
 public:
  virtual ~CustomerRepository() = default;

  virtual Future<std::vector<Customer>> search(const QString& actorId, const QString& query) = 0;
  virtual Future<Customer> create(const QString& actorId, const QString& name, const std::optional<QString>& notes,
                                  const std::optional<QString>& phone) = 0;
  virtual Future<Customer> edit(const QString& actorId, const QString& customerId, const QString& name,
                                const std::optional<QString>& notes, const std::optional<QString>& phone) = 0;
  virtual Future<void> archive(const QString& actorId, const QString& customerId) = 0;
  // Without viewCustomerFinancials the summary comes back without its money figures.
  virtual Future<CustomerProfileSummary> getProfileSummary(const QString& actorId, const QString& customerId) = 0;
  // The credit operations; the credit data source checks the rights.
  virtual Future<CustomerCreditFigures> getCreditFigures(const QString& actorId, const QString& customerId) = 0;
  virtual Future<std::vector<DebtHistoryEntry>> getDebtHistory(const QString& actorId, const QString& customerId) = 0;
  virtual Future<CustomerCreditFigures> setCreditTerms(const QString& actorId, const QString& customerId, bool enabled,
                                                       int64_t limitPiastres) = 0;
  virtual Future<DebtCollectionReceipt> collectDebt(const QString& actorId, const QString& customerId,
                                                    int64_t amountPiastres, PaymentMethodKind method,
                                                    const QString& requestId) = 0;
  virtual Future<CustomerMergePreview> previewMerge(const QString& actorId, const QString& sourceId,
                                                    const QString& survivorId) = 0;
  virtual Future<CustomerMergeReceipt> mergeCustomers(const QString& actorId, const CustomerMergePreview& expectedPreview,
                                                      const QString& reason, const QString& requestId,
                                                      const QString& sourceId, const QString& survivorId) = 0;
};

}  // namespace orvanta
