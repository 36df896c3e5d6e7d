#pragma once

#include "core/database/ledgers/managerial_accounting_report.h"
#include "core/utils/date_preset.h"
#include "features/reports/domain/entities/report.h"
#include "features/reports/domain/entities/report_data.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace orvanta {

// The report kinds as the reports screen offers them, in the order of ReportType.
enum class ReportTypeFilter { sessions, sales, profitLoss, cashRegister, inventory, employeePerformance, accounting };

inline constexpr std::array<ReportTypeFilter, 7> kReportTypeFilters = {
    ReportTypeFilter::sessions,     ReportTypeFilter::sales,     ReportTypeFilter::profitLoss,
    ReportTypeFilter::cashRegister, ReportTypeFilter::inventory, ReportTypeFilter::employeePerformance,
    ReportTypeFilter::accounting};

// The short label of the kind selector: "الجلسات", "المبيعات", "الأرباح", "الصندوق", "المخزون",
// "الموظفين", "المحاسبة".
[[nodiscard]] QString reportTypeFilterLabel(ReportTypeFilter filter);
// "ReportTypeFilter.sales".
[[nodiscard]] QString reportTypeFilterText(ReportTypeFilter filter);
[[nodiscard]] ReportType reportTypeOf(ReportTypeFilter filter);

// What the reports screen shows: the selected kind, whether a request runs, the error to show,
// and the last result of every kind generated since the screen opened, each with the period it
// was generated for (an export carries that period). `startDate` and `endDate` are the period of
// the last successful generation of any kind.
//
// A result is stored once and never changed: a state shares it, so a copy of the state costs a
// pointer per kind, and two states hold the same result when they hold the same object (a new
// generation is a new object, even with the same figures). A 10,000-row result is long to copy
// and to compare, and the state is copied at every change of kind or of the loading flag.
template <class T>
using ReportResult = std::shared_ptr<const T>;

struct ReportsState {
  bool isLoading = false;
  std::optional<QString> error;
  ReportTypeFilter selectedReportType = ReportTypeFilter::sessions;
  std::optional<DateTime> startDate;
  std::optional<DateTime> endDate;
  // By ReportTypeFilter index: the period each stored result was generated for.
  std::array<std::optional<DateRange>, 7> resultPeriods{};
  ReportResult<SessionsReportData> sessionsReport;
  ReportResult<SalesReportData> salesReport;
  ReportResult<ProfitLossReportData> profitLossReport;
  ReportResult<Report> cashRegisterReport;
  ReportResult<Report> inventoryReport;
  ReportResult<Report> employeePerformanceReport;
  ReportResult<ManagerialAccountingReport> accountingReport;

  // The period of the selected kind's result; none when that kind has none.
  [[nodiscard]] std::optional<DateRange> selectedPeriod() const {
    return resultPeriods[static_cast<size_t>(selectedReportType)];
  }

  friend bool operator==(const ReportsState&, const ReportsState&) = default;
};

}  // namespace orvanta
