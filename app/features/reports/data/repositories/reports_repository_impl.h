#pragma once

#include "features/reports/domain/repositories/reports_repository.h"

#include <memory>

namespace orvanta {

class AppDatabase;
class Clock;
class ExcelExportService;
class PdfExportService;

// Runs each generation in one request to the database worker (the data source's one read
// transaction), packs the inventory, cash register and employee results into envelopes, and
// hands envelopes to the exporters. Failures carry the report's Arabic prefix; database
// exceptions keep their own message under "DATABASE_ERROR".
class ReportsRepositoryImpl : public ReportsRepository {
 public:
  ReportsRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<PdfExportService> pdfExportService,
                        std::shared_ptr<ExcelExportService> excelExportService, std::shared_ptr<const Clock> clock);

  Future<SalesReportData> generateSalesReport(const DateTime& startDate, const DateTime& endDate) override;
  Future<SessionsReportData> generateSessionsReport(const DateTime& startDate, const DateTime& endDate) override;
  Future<Report> generateInventoryReport(const DateTime& startDate, const DateTime& endDate,
                                         const QString& generatedBy) override;
  Future<Report> generateCashRegisterReport(const DateTime& startDate, const DateTime& endDate,
                                            const QString& generatedBy) override;
  Future<Report> generateEmployeePerformanceReport(const DateTime& startDate, const DateTime& endDate,
                                                   const QString& generatedBy) override;
  Future<ProfitLossReportData> generateProfitLossReport(const DateTime& startDate, const DateTime& endDate) override;
  Future<QString> exportReportToPDF(std::shared_ptr<const Report> report) override;
  Future<QString> exportReportToExcel(std::shared_ptr<const Report> report) override;

 private:
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<PdfExportService> pdfExportService_;
  std::shared_ptr<ExcelExportService> excelExportService_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
