/*
 * Answers a request for the accounting report either at once, when the range runs backwards, or by
 * running a data source through the shared repository operation, which turns errors into failures
 * using one map.
 */
#include "features/reports/data/repositories/accounting_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/failure_map.h"
#include "core/error/future_result.h"
#include "features/reports/data/datasources/accounting_local_data_source.h"

namespace orvanta {

namespace {

// No error has a case of its own, so whatever reaches this map takes the otherwise branch.
const FailureMap kReportFailures =
    FailureMap().otherwise(FailureKind::Unexpected, FailureText::after(QStringLiteral("فشل توليد تقرير المحاسبة: ")),
                           FailureCode::standard(), FailureLog::error(QStringLiteral("Failed to generate accounting report")));

}  // namespace

AccountingRepositoryImpl::AccountingRepositoryImpl(std::shared_ptr<AppDatabase> db,
                                                   std::shared_ptr<const AccountingReportCalculator> calculator)
    : db_(std::move(db)), calculator_(std::move(calculator)) {}

Future<ManagerialAccountingReport> AccountingRepositoryImpl::generateReport(const DateTime& start, const DateTime& end) {
  // The test is strict: a range whose start and end are equal goes on to the read.
  if (end < start) {
    return readyResult(Result<ManagerialAccountingReport>(
        ValidationFailure(QStringLiteral("تاريخ النهاية يجب أن يكون بعد تاريخ البداية"))));
  }
  // The lambda holds its own pointer to the calculator and copies of both dates, so it does not
  // depend on this repository or on the caller's arguments.
  return runRepositoryOperation<ManagerialAccountingReport>(
      *db_,
      kReportFailures,
      [calculator = calculator_, start, end](AppDatabase& d) -> Result<ManagerialAccountingReport> {
        return AccountingLocalDataSource(d, *calculator).generateReport(start, end);
      });
}

}  // namespace orvanta
