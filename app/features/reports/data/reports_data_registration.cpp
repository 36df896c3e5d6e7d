/*
 * Fills the registry with recipes instead of objects: each lambda is kept and runs against the
 * registry when its type is first asked for, so building one service pulls in those it fetches
 * through get. Repositories are built over the database or the preferences, and use cases over the
 * repositories' registered types. The database, the clock and the preferences store must therefore
 * be registered before the first use, while the edition may be absent.
 */
#include "features/reports/data/reports_data_registration.h"

#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/database/ledgers/accounting_report_calculator.h"
#include "core/di/service_registry.h"
#include "core/edition/edition_kinds.h"
#include "core/security/secure_storage_service.h"
#include "core/utils/clock.h"
#include "features/reports/data/repositories/accounting_repository_impl.h"
#include "features/reports/data/repositories/owner_notification_settings_repository.h"
#include "features/reports/data/repositories/report_delivery_settings_repository.h"
#include "features/reports/data/repositories/reports_repository_impl.h"
#include "features/reports/data/repositories/scheduled_report_repository.h"
#include "features/reports/data/services/excel_export_service.h"
#include "features/reports/data/services/pdf_export_service.h"
#include "features/reports/domain/usecases/generate_accounting_report.h"
#include "features/reports/domain/usecases/report_usecases.h"

namespace orvanta {

namespace {

// Step is deduced from the argument, so a caller names only T. T is also the type the service is
// looked up under, which is how an Impl is reached through its interface.
template <class T, class Step>
void registerReportsType(ServiceRegistry& registry, Step step) {
  registry.registerLazySingleton<T>(std::move(step));
}

// Fits a use case whose constructor takes just its repository; one with a further dependency needs
// a factory of its own.
template <class UseCase, class Repository>
void registerReportUseCase(ServiceRegistry& registry) {
  registerReportsType<UseCase>(registry, [](ServiceRegistry& r) { return std::make_shared<UseCase>(r.get<Repository>()); });
}

}  // namespace

void registerReportUseCases(ServiceRegistry& registry) {
  registerReportUseCase<GenerateSessionsReport, ReportsRepository>(registry);
  registerReportUseCase<GenerateSalesReport, ReportsRepository>(registry);
  registerReportUseCase<GenerateProfitLossReport, ReportsRepository>(registry);
  registerReportUseCase<GenerateCashRegisterReport, ReportsRepository>(registry);
  registerReportUseCase<GenerateInventoryReport, ReportsRepository>(registry);
  registerReportUseCase<GenerateEmployeePerformanceReport, ReportsRepository>(registry);
  // This one reads through AccountingRepository, while the others here share the single
  // ReportsRepository.
  registerReportUseCase<GenerateAccountingReport, AccountingRepository>(registry);
  registerReportUseCase<ExportReportToPDF, ReportsRepository>(registry);
  registerReportUseCase<ExportReportToExcel, ReportsRepository>(registry);
}

void registerReportsDataDependencies(ServiceRegistry& registry) {
  registerReportsType<AccountingRepository>(registry, [](ServiceRegistry& r) {
    // The calculator is not registered: it is created here and held by this repository.
    return std::make_shared<AccountingRepositoryImpl>(r.get<AppDatabase>(),
                                                      std::make_shared<const AccountingReportCalculator>());
  });
  registerReportsType<ReportsRepository>(registry, [](ServiceRegistry& r) {
    // One clock goes to both exporters and to the repository, so all three take the time from the
    // same source.
    std::shared_ptr<const Clock> clock = r.get<Clock>();
    // With no edition registered, lounge is assumed. The choice is made when the repository is
    // first built, so an edition registered later does not reach the exporters.
    const EditionKinds kinds =
        EditionKinds::of(r.isRegistered<AppEdition>() ? *r.get<AppEdition>() : AppEdition::lounge);
    return std::make_shared<ReportsRepositoryImpl>(r.get<AppDatabase>(),
                                                   std::make_shared<PdfExportService>(nullptr, clock, QString(), kinds),
                                                   std::make_shared<ExcelExportService>(nullptr, clock, kinds), clock);
  });
  registerReportsType<ScheduledReportRepository>(registry, [](ServiceRegistry& r) {
    return std::make_shared<ScheduledReportRepository>(r.get<AppDatabase>(), ReportScheduleService{});
  });
  // The deleter below does nothing on purpose: the repository takes a shared pointer, and an
  // ordinary one would delete the process-wide instance when its last owner goes.
  registerReportsType<ReportDeliverySettingsRepository>(registry, [](ServiceRegistry& r) {
    // The process's one key-store service, which outlives the registry.
    std::shared_ptr<SecureStorageService> secure(&SecureStorageService::instance(), [](SecureStorageService*) {});
    return std::make_shared<ReportDeliverySettingsRepository>(r.get<PreferencesStore>(), std::move(secure));
  });
  registerReportsType<OwnerNotificationSettingsRepository>(registry, [](ServiceRegistry& r) {
    return std::make_shared<OwnerNotificationSettingsRepository>(r.get<PreferencesStore>());
  });
  // The place of this call is free, since a use case fetches its repository only when it is first
  // created.
  registerReportUseCases(registry);
}

}  // namespace orvanta
