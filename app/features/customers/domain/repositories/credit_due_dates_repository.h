#pragma once

#include "core/error/result.h"
#include "features/customers/domain/entities/debt_aging.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

// Payment terms, debt aging and the overdue list, with the acting user's right checked afresh:
// viewCustomerFinancials for the reads; editCustomers and the administrator role for a change of
// terms. Every operation answers a failure value instead of throwing.
class CreditDueDatesRepository {
 public:
  virtual ~CreditDueDatesRepository() = default;

  // The surviving customer's terms in days, or none.
  virtual Future<std::optional<int64_t>> creditTermsOf(const QString& actorId, const QString& customerId) = 0;
  virtual Future<DebtAging> agingOf(const QString& actorId, const QString& customerId, const DateTime& now) = 0;
  virtual Future<std::vector<OverdueCustomer>> overdueCustomers(const QString& actorId, const DateTime& now) = 0;
  // 1..365, or none for no terms; answers the terms now stored.
  virtual Future<std::optional<int64_t>> setCreditTerms(const QString& actorId, const QString& customerId,
                                                        const std::optional<int64_t>& creditTermsDays) = 0;
};

}  // namespace orvanta
