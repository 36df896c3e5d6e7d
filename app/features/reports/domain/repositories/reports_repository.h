#pragma once

#include "core/error/result.h"
#include "features/reports/domain/entities/report.h"
#include "features/reports/domain/entities/report_data.h"

#include <memory>

namespace orvanta {

// The reports' boundary: every generation reads its period (whole local days) in one request to
// the database worker and one read transaction, so a sale landing meanwhile is in the report
// whole or not at all. An end before the start (compared to the microsecond) is refused before
// anything is read. Nothing here writes to the database.
class ReportsRepository {
 public:
  virtual ~ReportsRepository() = default;

  virtual Future<SalesReportData> generateSalesReport(const DateTime& startDate, const DateTime& endDate) = 0;
  virtual Future<SessionsReportData> generateSessionsReport(const DateTime& startDate, const DateTime& endDate) = 0;
  virtual Future<Report> generateInventoryReport(const DateTime& startDate, const DateTime& endDate,
                                                 const QString& generatedBy) = 0;
  virtual Future<Report> generateCashRegisterReport(const DateTime& startDate, const DateTime& endDate,
                                                    const QString& generatedBy) = 0;
  virtual Future<Report> generateEmployeePerformanceReport(const DateTime& startDate, const DateTime& endDate,
                                                           const QString& generatedBy) = 0;
  virtual Future<ProfitLossReportData> generateProfitLossReport(const DateTime& startDate, const DateTime& endDate) = 0;
  // The full path of the written file; a failed export leaves no file under a report's name. The
  // report is shared with the thread that writes the file, so it is never changed once handed on.
  virtual Future<QString> exportReportToPDF(std::shared_ptr<const Report> report) = 0;
  virtual Future<QString> exportReportToExcel(std::shared_ptr<const Report> report) = 0;
};

}  // namespace orvanta
