#include "features/reports/data/repositories/accounting_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "core/error/future_result.h"
#include "core/utils/logger.h"
#include "features/reports/data/datasources/accounting_local_data_source.h"

namespace orvanta {

AccountingRepositoryImpl::AccountingRepositoryImpl(std::shared_ptr<AppDatabase> db,
                                                   std::shared_ptr<const AccountingReportCalculator> calculator)
    : db_(std::move(db)), calculator_(std::move(calculator)) {}

Future<ManagerialAccountingReport> AccountingRepositoryImpl::generateReport(const DateTime& start, const DateTime& end) {
  if (end < start) {
    return readyResult(Result<ManagerialAccountingReport>(
        ValidationFailure(QStringLiteral("تاريخ النهاية يجب أن يكون بعد تاريخ البداية"))));
  }
  return runRepositoryOperation<ManagerialAccountingReport>(
      *db_,
      [](const std::exception_ptr& error) {
        const QString text = errorText(error);
        Logger::error(QStringLiteral("Failed to generate accounting report"), text);
        return UnexpectedFailure(QStringLiteral("فشل توليد تقرير المحاسبة: ") + text);
      },
      [calculator = calculator_, start, end](AppDatabase& d) -> Result<ManagerialAccountingReport> {
        return AccountingLocalDataSource(d, *calculator).generateReport(start, end);
      });
}

}  // namespace orvanta
