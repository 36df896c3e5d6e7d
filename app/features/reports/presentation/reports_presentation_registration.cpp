/*
 * Wires the reports page into the router and the service registry. Opening the route asks the
 * registry for a cubit, which runs the factory registered below, and for the current user and the
 * clock, then hands all of them to buildReportsPage. The route builder keeps the registry by
 * reference, so the registry must outlive it.
 */
#include "features/reports/presentation/reports_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/edition/app_edition.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/utils/clock.h"
#include "features/reports/domain/usecases/generate_accounting_report.h"
#include "features/reports/domain/usecases/report_usecases.h"
#include "features/reports/presentation/cubit/reports_cubit.h"
#include "features/reports/presentation/screens/reports_screen.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

void registerReportsPresentationDependencies(ServiceRegistry& registry) {
  AppRouter::setPageBuilder(AppRoutes::reports, [&registry](const RouteMatch&, AppRouter& router) {
    // The returned callback shares ownership of the clock, so it stays valid after this builder
    // has returned. It reads the clock again at each call and converts to local time.
    std::shared_ptr<Clock> clock = registry.get<Clock>();
    return buildReportsPage(router, registry.get<ReportsCubit>(), registry.get<AuthCubit>()->currentUserId(),
                            [clock] { return DateTime::fromQDateTime(clock->now()).toLocal(); });
  });
  registry.registerFactory<ReportsCubit>([](ServiceRegistry& r) {
    ReportsUseCases useCases{r.get<ExportReportToExcel>(),
                             r.get<ExportReportToPDF>(),
                             r.get<GenerateAccountingReport>(),
                             r.get<GenerateCashRegisterReport>(),
                             r.get<GenerateEmployeePerformanceReport>(),
                             r.get<GenerateInventoryReport>(),
                             r.get<GenerateProfitLossReport>(),
                             r.get<GenerateSalesReport>(),
                             r.get<GenerateSessionsReport>()};
    // Edition and clock are optional here: without a registration the cubit gets an empty optional
    // or a null clock.
    std::optional<AppEdition> edition;
    if (r.isRegistered<AppEdition>()) edition = *r.get<AppEdition>();
    std::shared_ptr<const Clock> clock;
    if (r.isRegistered<Clock>()) clock = r.get<Clock>();
    return std::make_shared<ReportsCubit>(std::move(useCases), edition, std::move(clock));
  });
}

}  // namespace orvanta
