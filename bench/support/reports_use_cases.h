#pragma once

// The reports screen's use cases over one database file, as a test or a benchmark opens the screen
// over a real file.

#include "core/database/app_database.h"
#include "core/database/ledgers/accounting_report_calculator.h"
#include "features/reports/data/repositories/accounting_repository_impl.h"
#include "features/reports/data/repositories/reports_repository_impl.h"
#include "features/reports/data/services/excel_export_service.h"
#include "features/reports/data/services/pdf_export_service.h"
#include "features/reports/domain/usecases/generate_accounting_report.h"
#include "features/reports/domain/usecases/report_usecases.h"
#include "features/reports/presentation/cubit/reports_cubit.h"

#include <QString>

#include <functional>
#include <memory>

namespace orvanta {

// `documents` gives the folder the exports write into; `clock` (none: the system's) dates the
// reports and names the exported files.
inline ReportsUseCases reportsUseCasesOver(const std::shared_ptr<AppDatabase>& db, const std::function<QString()>& documents,
                                           const std::shared_ptr<const Clock>& clock = {}) {
  auto reports = std::make_shared<ReportsRepositoryImpl>(db, std::make_shared<PdfExportService>(documents, clock),
                                                         std::make_shared<ExcelExportService>(documents, clock), clock);
  auto accounting =
      std::make_shared<AccountingRepositoryImpl>(db, std::make_shared<const AccountingReportCalculator>());
  return {std::make_shared<ExportReportToExcel>(reports),
          std::make_shared<ExportReportToPDF>(reports),
          std::make_shared<GenerateAccountingReport>(accounting),
          std::make_shared<GenerateCashRegisterReport>(reports),
          std::make_shared<GenerateEmployeePerformanceReport>(reports),
          std::make_shared<GenerateInventoryReport>(reports),
          std::make_shared<GenerateProfitLossReport>(reports),
          std::make_shared<GenerateSalesReport>(reports),
          std::make_shared<GenerateSessionsReport>(reports)};
}

}  // namespace orvanta
