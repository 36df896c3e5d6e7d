#pragma once

#include "core/usecases/usecase.h"
#include "features/reports/domain/repositories/reports_repository.h"

namespace orvanta {

// The parameters of every generation: the period as asked and the asking user's id (passed on
// by the three kinds that come as an envelope, not read by the others).
struct ReportPeriodParams {
  DateTime startDate;
  DateTime endDate;
  QString generatedBy;

  friend bool operator==(const ReportPeriodParams&, const ReportPeriodParams&) = default;
};

using GenerateSalesReportParams = ReportPeriodParams;
using GenerateSessionsReportParams = ReportPeriodParams;
using GenerateProfitLossReportParams = ReportPeriodParams;
using GenerateCashRegisterReportParams = ReportPeriodParams;
using GenerateInventoryReportParams = ReportPeriodParams;
using GenerateEmployeePerformanceReportParams = ReportPeriodParams;

// The report to export, shared rather than copied: a long one goes to the thread that writes the
// file as it is. Equal when they hold the same report.
struct ExportReportParams {
  std::shared_ptr<const Report> report;

  friend bool operator==(const ExportReportParams&, const ExportReportParams&) = default;
};

using ExportReportToPDFParams = ExportReportParams;
using ExportReportToExcelParams = ExportReportParams;

class GenerateSalesReport : public RepositoryUseCase<ReportsRepository, SalesReportData, GenerateSalesReportParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<SalesReportData> call(const GenerateSalesReportParams& p) override {
    return repository_->generateSalesReport(p.startDate, p.endDate);
  }
};

class GenerateSessionsReport
    : public RepositoryUseCase<ReportsRepository, SessionsReportData, GenerateSessionsReportParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<SessionsReportData> call(const GenerateSessionsReportParams& p) override {
    return repository_->generateSessionsReport(p.startDate, p.endDate);
  }
};

// Also what the home dashboard asks for one day's figures: the same date as start and end.
class GenerateProfitLossReport
    : public RepositoryUseCase<ReportsRepository, ProfitLossReportData, GenerateProfitLossReportParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<ProfitLossReportData> call(const GenerateProfitLossReportParams& p) override {
    return repository_->generateProfitLossReport(p.startDate, p.endDate);
  }
};

class GenerateCashRegisterReport
    : public RepositoryUseCase<ReportsRepository, Report, GenerateCashRegisterReportParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Report> call(const GenerateCashRegisterReportParams& p) override {
    return repository_->generateCashRegisterReport(p.startDate, p.endDate, p.generatedBy);
  }
};

class GenerateInventoryReport : public RepositoryUseCase<ReportsRepository, Report, GenerateInventoryReportParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Report> call(const GenerateInventoryReportParams& p) override {
    return repository_->generateInventoryReport(p.startDate, p.endDate, p.generatedBy);
  }
};

class GenerateEmployeePerformanceReport
    : public RepositoryUseCase<ReportsRepository, Report, GenerateEmployeePerformanceReportParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Report> call(const GenerateEmployeePerformanceReportParams& p) override {
    return repository_->generateEmployeePerformanceReport(p.startDate, p.endDate, p.generatedBy);
  }
};

class ExportReportToPDF : public RepositoryUseCase<ReportsRepository, QString, ExportReportToPDFParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<QString> call(const ExportReportToPDFParams& p) override { return repository_->exportReportToPDF(p.report); }
};

class ExportReportToExcel : public RepositoryUseCase<ReportsRepository, QString, ExportReportToExcelParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<QString> call(const ExportReportToExcelParams& p) override {
    return repository_->exportReportToExcel(p.report);
  }
};

}  // namespace orvanta
