#pragma once

namespace orvanta {

class ServiceRegistry;

// The reports' data side, each a lazily created single instance: AccountingRepository; ReportsRepository (a ReportsRepositoryImpl over the database
// with a PdfExportService and an ExcelExportService writing to the documents folder);
// ScheduledReportRepository; ReportDeliverySettingsRepository (over the preferences and the
// process's SecureStorageService); OwnerNotificationSettingsRepository; and the report use cases
// (registerReportUseCases).
void registerReportsDataDependencies(ServiceRegistry& registry);

// The nine report use cases, each a lazily created single instance over its repository:
// GenerateSessionsReport, GenerateSalesReport, GenerateProfitLossReport (what
// the home dashboard asks for one day's figures), GenerateCashRegisterReport,
// GenerateInventoryReport, GenerateEmployeePerformanceReport, GenerateAccountingReport,
// ExportReportToPDF, ExportReportToExcel. Needs the repositories above.
void registerReportUseCases(ServiceRegistry& registry);

}  // namespace orvanta
