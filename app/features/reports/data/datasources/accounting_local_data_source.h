#pragma once

#include "core/database/ledgers/accounting_report_calculator.h"

namespace orvanta {

class AppDatabase;

// Reads a range of whole local days and computes its managerial accounting report. All reads
// run in one database transaction, so a write landing half-way is seen whole or not at all.
// Errors propagate. Runs on the database worker.
class AccountingLocalDataSource {
 public:
  AccountingLocalDataSource(AppDatabase& db, const AccountingReportCalculator& calculator)
      : db_(db), calculator_(calculator) {}

  [[nodiscard]] ManagerialAccountingReport generateReport(const DateTime& start, const DateTime& end) const;

 private:
  AppDatabase& db_;
  const AccountingReportCalculator& calculator_;
};

// "مصروفات عامة" for an empty note, "جوائز البطولات" for a tournament prize, else the trimmed note.
[[nodiscard]] QString expenseCategoryFor(const std::optional<QString>& notes);

}  // namespace orvanta
