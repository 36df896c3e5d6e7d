/*
 * Turns a period into report data and a finished report into an exported file. Each generate
 * method passes a set of log texts and a reader to one template, which checks the period, hands
 * the read to the database and maps whatever is thrown to a failure. Inventory, cash register and
 * employee results come back wrapped in a Report with id, period and author, while the other kinds
 * return their bare data. Both exports go through a second template that applies the same style of
 * failure mapping to the exporter's future. The object changes none of its own state after
 * construction, so the calls need no particular order.
 */
#include "features/reports/data/repositories/reports_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/error/future_result.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "core/utils/ordered_json.h"
#include "features/reports/data/datasources/reports_local_data_source.h"
#include "features/reports/data/services/excel_export_service.h"
#include "features/reports/data/services/pdf_export_service.h"

namespace orvanta {

namespace {

// The log lines and the Arabic name of one report's failures.
struct ReportLog {
  // Ends in a space because the period's two dates are appended straight to it.
  const char* starting;
  const char* generated;
  const char* databaseError;
  const char* unexpectedError;
  const char* failurePrefix;  // without its closing ": ", which the failure mapping adds
};

// The initialisers are positional and every field is a `const char*`, so two texts in the wrong
// order would still compile. The failure prefix is Arabic, which is why these texts are read back
// with fromUtf8.
constexpr ReportLog kSalesLog{"Generating sales report from ", "Sales report generated successfully",
                              "Database error generating sales report", "Unexpected error generating sales report",
                              "فشل توليد تقرير المبيعات"};
constexpr ReportLog kSessionsLog{"Generating sessions report from ", "Sessions report generated successfully",
                                 "Database error generating sessions report",
                                 "Unexpected error generating sessions report", "فشل توليد تقرير الجلسات"};
constexpr ReportLog kInventoryLog{"Generating inventory report from ", "Inventory report generated successfully",
                                  "Database error generating inventory report",
                                  "Unexpected error generating inventory report", "فشل توليد تقرير المخزون"};
constexpr ReportLog kCashRegisterLog{"Generating cash register report from ",
                                     "Cash register report generated successfully",
                                     "Database error generating cash register report",
                                     "Unexpected error generating cash register report", "فشل توليد تقرير الصندوق"};
constexpr ReportLog kEmployeeLog{
    "Generating employee performance report from ", "Employee performance report generated successfully",
    "Database error generating employee performance report", "Unexpected error generating employee performance report",
    "فشل توليد تقرير أداء الموظفين"};
constexpr ReportLog kProfitLossLog{"Generating profit/loss report from ", "Profit/loss report generated successfully",
                                   "Database error generating profit/loss report",
                                   "Unexpected error generating profit/loss report",
                                   "فشل توليد تقرير الأرباح والخسائر"};

// One generation: the period checked before anything is read, then `read(db)` on the worker. A
// database exception keeps its message under "DATABASE_ERROR"; anything else (an engine error, a
// checked-arithmetic or negative-stock refusal) becomes the report's unexpected failure.
template <class T, class Read>
Future<T> runReportGeneration(AppDatabase& db, const ReportLog& log, const DateTime& startDate, const DateTime& endDate,
                         Read read) {
  // Logged before the period is checked, so a refused period leaves a starting line with no line
  // after it to close it.
  Logger::info(QString::fromUtf8(log.starting) + startDate.toDisplayText() + QStringLiteral(" to ") +
               endDate.toDisplayText());
  // Only an end strictly earlier than the start is refused: from the 10th to the 9th fails, while
  // two equal instants pass. The refusal comes back as an already finished future, so the database
  // is not asked for anything.
  if (endDate < startDate) {
    return readyResult(Result<T>(ValidationFailure(QStringLiteral("تاريخ النهاية يجب أن يكون بعد تاريخ البداية"))));
  }
  // The database rule keeps the exception's own message, and the catch-all puts the report's
  // prefix in front. An unexpected "x" while generating sales therefore reads "فشل توليد تقرير
  // المبيعات: x", and the log texts tell the two cases apart.
  const FailureMap failures =
      FailureMap()
          .withStandardCode({Thrown::database}, FailureLog::error(QString::fromUtf8(log.databaseError)))
          .otherwise(FailureKind::Unexpected, FailureText::after(QString::fromUtf8(log.failurePrefix) + QStringLiteral(": ")),
                     FailureCode::standard(), FailureLog::error(QString::fromUtf8(log.unexpectedError)));
  // `log` is a reference here, but the lambda captures a copy of the struct. Its pointers lead to
  // string literals, so they stay valid however late the read runs. A read that throws skips the
  // success line and goes to the failure mapping instead.
  return runRepositoryOperation<T>(db, failures, [log, read](AppDatabase& d) -> T {
    T value = read(d);
    Logger::info(QString::fromUtf8(log.generated));
    return value;
  });
}

// One export: whatever the exporter fails with becomes "فشل تصدير التقرير إلى <format>: " and its
// text, under "UNEXPECTED_ERROR".
template <class Write>
Future<QString> exportReport(std::shared_ptr<const Report> report, const char* format, Write write) {
  const QString name = QString::fromLatin1(format);
  // The id must be read here, before `report` is moved into `write` below. It also means the
  // caller has to pass a non-null report.
  Logger::info(QStringLiteral("Exporting report ") + report->id + QStringLiteral(" to ") + name);
  const FailureMap failures = FailureMap().otherwise(
      FailureKind::Unexpected, FailureText::after(QStringLiteral("فشل تصدير التقرير إلى ") + name + QStringLiteral(": ")),
      FailureCode::standard(), FailureLog::error(QStringLiteral("Error exporting report to ") + name));
  // The continuation takes the future rather than its string, so it runs for a failed export too;
  // one taking a QString would be skipped and the error would pass by the mapping. Launch::Sync
  // runs it on the thread that finishes the export, or at once when the export is already done.
  return write(std::move(report)).then(QtFuture::Launch::Sync, [name, failures](QFuture<QString> done) {
    return guardResult<QString>(failures, [&] {
      // A stored exception is rethrown by result(), which is why the call sits inside guardResult.
      // The success line then appears only when there is a path.
      QString path = done.result();
      Logger::info(QStringLiteral("Report exported to ") + name + QStringLiteral(" successfully: ") + path);
      return path;
    });
  });
}

// A null clock falls back to the system time. Both sources are converted to local time, so callers
// get the same kind of value either way.
DateTime reportsNowOf(const std::shared_ptr<const Clock>& clock) {
  return (clock ? DateTime::fromQDateTime(clock->now()) : DateTime::now()).toLocal();
}

}  // namespace

// The clock may be null, but the database is dereferenced by every generation and must be set.
ReportsRepositoryImpl::ReportsRepositoryImpl(std::shared_ptr<AppDatabase> db,
                                             std::shared_ptr<PdfExportService> pdfExportService,
                                             std::shared_ptr<ExcelExportService> excelExportService,
                                             std::shared_ptr<const Clock> clock)
    : db_(std::move(db)),
      pdfExportService_(std::move(pdfExportService)),
      excelExportService_(std::move(excelExportService)),
      clock_(std::move(clock)) {}

Future<SalesReportData> ReportsRepositoryImpl::generateSalesReport(const DateTime& startDate, const DateTime& endDate) {
  // The dates are captured by value because the caller's references may be gone when the worker
  // runs the read. The data source is built for this one request on the database the worker passes
  // in.
  return runReportGeneration<SalesReportData>(*db_, kSalesLog, startDate, endDate, [startDate, endDate](AppDatabase& d) {
    return ReportsLocalDataSource(d).generateSalesReport(startDate, endDate);
  });
}

Future<SessionsReportData> ReportsRepositoryImpl::generateSessionsReport(const DateTime& startDate,
                                                                         const DateTime& endDate) {
  return runReportGeneration<SessionsReportData>(
      *db_, kSessionsLog, startDate, endDate, [startDate, endDate](AppDatabase& d) {
        return ReportsLocalDataSource(d).generateSessionsReport(startDate, endDate);
      });
}

namespace {

// The envelope of a kind the repository hands out whole: `id` the present time in milliseconds,
// `generatedAt` read again once the data map is made.
template <class Data>
Report envelopeOf(ReportType type, const DateTime& startDate, const DateTime& endDate, const QString& generatedBy,
                  const std::function<DateTime()>& now, const Data& data) {
  Report report;
  // `data` is an argument, so its reads have finished before this first look at the clock: the id
  // marks the end of the reading, not the moment the report was asked for.
  report.id = QString::number(now().millisecondsSinceEpoch());
  report.type = type;
  report.startDate = startDate;
  report.endDate = endDate;
  report.data = data.toJson();
  report.generatedBy = generatedBy;
  report.generatedAt = now();
  return report;
}

}  // namespace

Future<Report> ReportsRepositoryImpl::generateInventoryReport(const DateTime& startDate, const DateTime& endDate,
                                                              const QString& generatedBy) {
  // Copies the shared clock into a local function so that the `[=]` lambda below does not capture
  // `this`. Using `clock_` directly in that lambda would tie the queued read to the repository's
  // lifetime.
  std::function<DateTime()> clock = [c = clock_] { return reportsNowOf(c); };
  return runReportGeneration<Report>(*db_, kInventoryLog, startDate, endDate, [=](AppDatabase& d) {
    return envelopeOf(ReportType::inventory, startDate, endDate, generatedBy, clock,
                      ReportsLocalDataSource(d).generateInventoryReport(startDate, endDate));
  });
}

Future<Report> ReportsRepositoryImpl::generateCashRegisterReport(const DateTime& startDate, const DateTime& endDate,
                                                                 const QString& generatedBy) {
  std::function<DateTime()> clock = [c = clock_] { return reportsNowOf(c); };
  return runReportGeneration<Report>(*db_, kCashRegisterLog, startDate, endDate, [=](AppDatabase& d) {
    // The clock is read three times here: once for the data source, which takes the present time
    // as well as the period, then for the envelope's id and its generatedAt. The three values can
    // differ slightly.
    return envelopeOf(ReportType::cashRegister, startDate, endDate, generatedBy, clock,
                      ReportsLocalDataSource(d).generateCashRegisterReport(startDate, endDate, clock()));
  });
}

Future<Report> ReportsRepositoryImpl::generateEmployeePerformanceReport(const DateTime& startDate,
                                                                        const DateTime& endDate,
                                                                        const QString& generatedBy) {
  std::function<DateTime()> clock = [c = clock_] { return reportsNowOf(c); };
  return runReportGeneration<Report>(*db_, kEmployeeLog, startDate, endDate, [=](AppDatabase& d) {
    // `generatedBy` goes into the envelope only; the data source is given just the period, so the
    // author does not narrow which employees are reported.
    return envelopeOf(ReportType::employeePerformance, startDate, endDate, generatedBy, clock,
                      ReportsLocalDataSource(d).generateEmployeePerformanceReport(startDate, endDate));
  });
}

Future<ProfitLossReportData> ReportsRepositoryImpl::generateProfitLossReport(const DateTime& startDate,
                                                                             const DateTime& endDate) {
  // The result is returned without an envelope, so neither the clock nor an author is needed.
  return runReportGeneration<ProfitLossReportData>(
      *db_, kProfitLossLog, startDate, endDate, [startDate, endDate](AppDatabase& d) {
        return ReportsLocalDataSource(d).generateProfitLossReport(startDate, endDate);
      });
}

Future<QString> ReportsRepositoryImpl::exportReportToPDF(std::shared_ptr<const Report> report) {
  // The name "PDF" ends up in the log lines and in the failure text, so it is user-visible. The
  // lambda only adapts the service's method to the shape the template calls, and passes on shared
  // ownership of the report.
  return exportReport(std::move(report), "PDF", [service = pdfExportService_](std::shared_ptr<const Report> r) {
    return service->exportToPdf(std::move(r));
  });
}

Future<QString> ReportsRepositoryImpl::exportReportToExcel(std::shared_ptr<const Report> report) {
  // An exporter error "disk full" would reach the caller as "فشل تصدير التقرير إلى Excel: disk
  // full".
  return exportReport(std::move(report), "Excel", [service = excelExportService_](std::shared_ptr<const Report> r) {
    return service->exportToExcel(std::move(r));
  });
}

}  // namespace orvanta
