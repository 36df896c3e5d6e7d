#pragma once

#include "core/database/ledgers/managerial_accounting_report.h"
#include "core/error/result.h"

namespace orvanta {

class AccountingRepository {
 public:
  virtual ~AccountingRepository() = default;
  // The managerial accounting report of the whole local days from `start` to `end`.
  virtual Future<ManagerialAccountingReport> generateReport(const DateTime& start, const DateTime& end) = 0;
};

}  // namespace orvanta
