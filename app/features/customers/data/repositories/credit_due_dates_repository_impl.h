#pragma once

#include "features/customers/domain/repositories/credit_due_dates_repository.h"

#include <memory>

namespace orvanta {

class AppDatabase;
class Clock;

// Runs each operation on the database worker. Failures keep their message; validation,
// permission and not-found refusals take their standard codes, database refusals keep their own
// code (CUSTOMER_MERGED, CUSTOMER_ALIAS_CYCLE, ...), anything else becomes UnexpectedFailure
// "تعذّر تنفيذ عملية مهلة الآجل".
class CreditDueDatesRepositoryImpl : public CreditDueDatesRepository {
 public:
  explicit CreditDueDatesRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<const Clock> clock = nullptr);

  Future<std::optional<int64_t>> creditTermsOf(const QString& actorId, const QString& customerId) override;
  Future<DebtAging> agingOf(const QString& actorId, const QString& customerId, const DateTime& now) override;
  Future<std::vector<OverdueCustomer>> overdueCustomers(const QString& actorId, const DateTime& now) override;
  Future<std::optional<int64_t>> setCreditTerms(const QString& actorId, const QString& customerId,
                                                const std::optional<int64_t>& creditTermsDays) override;

 private:
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
