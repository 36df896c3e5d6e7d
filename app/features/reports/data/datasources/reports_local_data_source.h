#pragma once

#include "features/reports/domain/entities/report_data.h"

namespace orvanta {

class AppDatabase;

// The one reader behind the six reports. Each operation reads the whole local days from the
// start's to the end's (the times of day given are ignored) in one database transaction, so a
// row written meanwhile is seen whole or not at all, and writes nothing. Revenue is net of tax
// and comes from the revenue ledger. Errors are logged and thrown on; the repository maps them.
// Runs on the database worker.
class ReportsLocalDataSource {
 public:
  explicit ReportsLocalDataSource(AppDatabase& db) : db_(db) {}

  // DatabaseException "PRODUCT_CATEGORY_MISMATCH" when the products' and the categories' revenue
  // disagree.
  [[nodiscard]] SalesReportData generateSalesReport(const DateTime& startDate, const DateTime& endDate) const;
  [[nodiscard]] SessionsReportData generateSessionsReport(const DateTime& startDate, const DateTime& endDate) const;
  // ValidationException "NEGATIVE_COST_INPUT" for a product with a negative quantity or price.
  [[nodiscard]] InventoryReportData generateInventoryReport(const DateTime& startDate, const DateTime& endDate) const;
  // An open shift's expected cash runs up to `now`.
  [[nodiscard]] CashRegisterReportData generateCashRegisterReport(const DateTime& startDate, const DateTime& endDate,
                                                                  const DateTime& now) const;
  [[nodiscard]] EmployeePerformanceReportData generateEmployeePerformanceReport(const DateTime& startDate,
                                                                                const DateTime& endDate) const;
  [[nodiscard]] ProfitLossReportData generateProfitLossReport(const DateTime& startDate, const DateTime& endDate) const;

 private:
  AppDatabase& db_;
};

// A resource's label: its trimmed name ("مورد محذوف" when it has none), then " · " and the
// trimmed activity name when there is one.
[[nodiscard]] QString reportResourceLabel(const std::optional<QString>& resourceName,
                                          const std::optional<QString>& activityName);

}  // namespace orvanta
