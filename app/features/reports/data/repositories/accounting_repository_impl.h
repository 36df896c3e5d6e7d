#pragma once

#include "features/reports/domain/repositories/accounting_repository.h"

#include <memory>

namespace orvanta {

class AppDatabase;
class AccountingReportCalculator;

class AccountingRepositoryImpl : public AccountingRepository {
 public:
  AccountingRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<const AccountingReportCalculator> calculator);

  // An end before the start (to the microsecond) is refused before anything is read; any error
  // of the read is logged and returned as "UNEXPECTED_ERROR".
  Future<ManagerialAccountingReport> generateReport(const DateTime& start, const DateTime& end) override;

 private:
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<const AccountingReportCalculator> calculator_;
};

}  // namespace orvanta
