#pragma once

#include "core/edition/app_edition.h"
#include "core/state/cubit.h"
#include "features/reports/presentation/cubit/reports_state.h"

#include <QFuture>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class Clock;
class ExportReportToExcel;
class ExportReportToPDF;
class GenerateAccountingReport;
class GenerateCashRegisterReport;
class GenerateEmployeePerformanceReport;
class GenerateInventoryReport;
class GenerateProfitLossReport;
class GenerateSalesReport;
class GenerateSessionsReport;

struct ReportsUseCases {
  std::shared_ptr<ExportReportToExcel> exportReportToExcel;
  std::shared_ptr<ExportReportToPDF> exportReportToPDF;
  std::shared_ptr<GenerateAccountingReport> generateAccountingReport;
  std::shared_ptr<GenerateCashRegisterReport> generateCashRegisterReport;
  std::shared_ptr<GenerateEmployeePerformanceReport> generateEmployeePerformanceReport;
  std::shared_ptr<GenerateInventoryReport> generateInventoryReport;
  std::shared_ptr<GenerateProfitLossReport> generateProfitLossReport;
  std::shared_ptr<GenerateSalesReport> generateSalesReport;
  std::shared_ptr<GenerateSessionsReport> generateSessionsReport;
};

// The state holder of the reports screen, one per opening; it starts on the sales kind in the
// retail edition and on sessions otherwise. Requests are numbered: an answer that arrives after
// a later generation or export started changes nothing (its generation answers false), so an
// older answer never wins. An error stays until clearError.
class ReportsCubit : public Cubit<ReportsState> {
 public:
  ReportsCubit(ReportsUseCases useCases, std::optional<AppEdition> edition, std::shared_ptr<const Clock> clock = {});

  void setReportType(ReportTypeFilter type);
  void clearError();

  // Each answers true once its result is stored.
  QFuture<bool> generateSessionsReportData(const DateTime& startDate, const DateTime& endDate, const QString& userId);
  QFuture<bool> generateSalesReportData(const DateTime& startDate, const DateTime& endDate, const QString& userId);
  QFuture<bool> generateProfitLossReportData(const DateTime& startDate, const DateTime& endDate, const QString& userId);
  QFuture<bool> generateCashRegisterReportData(const DateTime& startDate, const DateTime& endDate,
                                               const QString& userId);
  QFuture<bool> generateInventoryReportData(const DateTime& startDate, const DateTime& endDate, const QString& userId);
  QFuture<bool> generateEmployeePerformanceReportData(const DateTime& startDate, const DateTime& endDate,
                                                      const QString& userId);
  QFuture<bool> generateAccountingReportData(const DateTime& startDate, const DateTime& endDate, const QString& userId);
  // Generates the selected kind.
  QFuture<bool> generateSelected(const DateTime& startDate, const DateTime& endDate, const QString& userId);

  // Each answers the written file's path, or none when nothing was exported. The selected kind's
  // result goes out under the period it was generated for.
  QFuture<std::optional<QString>> exportToPdf(const QString& generatedBy);
  QFuture<std::optional<QString>> exportToExcel(const QString& generatedBy);

 private:
  // The envelope an export of the selected kind hands on, without its data map, and what makes
  // that map; none before that kind has a result.
  struct PendingReport {
    Report envelope;
    std::function<OrderedJson()> data;
  };
  [[nodiscard]] std::optional<PendingReport> pendingActiveReport(const QString& generatedBy) const;

  template <class T, class Store>
  QFuture<bool> generate(ReportTypeFilter kind, QFuture<Result<T>> future, const DateTime& startDate,
                         const DateTime& endDate, Store store);
  template <class Call>
  QFuture<bool> start(ReportTypeFilter kind, const DateTime& startDate, const DateTime& endDate, Call call);
  QFuture<std::optional<QString>> exportActive(const QString& generatedBy, bool pdf);
  void publishLoading();
  [[nodiscard]] DateTime now() const;

  ReportsUseCases useCases_;
  std::shared_ptr<const Clock> clock_;
  uint64_t request_ = 0;
};

}  // namespace orvanta
