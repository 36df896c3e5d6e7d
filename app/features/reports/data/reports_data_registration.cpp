#include "features/reports/data/reports_data_registration.h"

#include "core/database/app_database.h"
#include "core/database/ledgers/accounting_report_calculator.h"
#include "core/di/service_registry.h"
#include "features/reports/data/repositories/accounting_repository_impl.h"
#include "features/reports/domain/usecases/generate_accounting_report.h"

namespace orvanta {

void registerReportsDataDependencies(ServiceRegistry& registry) {
  if (!registry.isRegistered<AccountingRepository>()) {
    registry.registerLazySingleton<AccountingRepository>([](ServiceRegistry& r) {
      return std::make_shared<AccountingRepositoryImpl>(r.get<AppDatabase>(),
                                                        std::make_shared<const AccountingReportCalculator>());
    });
  }
  if (!registry.isRegistered<GenerateAccountingReport>()) {
    registry.registerLazySingleton<GenerateAccountingReport>(
        [](ServiceRegistry& r) { return std::make_shared<GenerateAccountingReport>(r.get<AccountingRepository>()); });
  }
}

}  // namespace orvanta
