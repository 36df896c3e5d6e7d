/*
 * Wires the sales history page to the service registry and the router. When the route is opened,
 * the page is built from a state holder and a set of lookup functions; those run their reads
 * through the database's run call and hand back its result, so the screen depends on functions and
 * not on the database. The registry is kept by reference in the page builder and has to outlive
 * it.
 */
#include "features/sales_history/presentation/sales_history_presentation_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/utils/clock.h"
#include "core/widgets/app_page_frame.h"
#include "features/sales_history/domain/usecases/sales_history_usecases.h"
#include "features/sales_history/presentation/cubit/sales_history_cubit.h"
#include "features/sales_history/presentation/pages/sales_history_screen.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

namespace {

QWidget* buildSalesHistoryPage(AppRouter& router, ServiceRegistry& r) {
  std::optional<QString> userId;
  // The user is read once, as the page is built. With nobody signed in, the frame gets an empty
  // widget and no state holder is requested.
  if (const std::optional<User>& user = r.get<AuthCubit>()->state().user) userId = user->id;
  QWidget* body = nullptr;
  if (!userId) {
    body = new QWidget;
  } else {
    std::shared_ptr<AppDatabase> db = r.get<AppDatabase>();
    // Each lambda holds its own shared pointer, so the database object lives as long as the screen
    // can still ask. The events are moved into the work itself, which then refers to nothing of
    // the caller's.
    SalesHistoryLookup lookup = [db](std::vector<MoneyEvent> events) {
      return db->run([events = std::move(events)](AppDatabase& d) { return SalesHistoryDisplayData::read(d, events); });
    };
    auto* screen = new SalesHistoryScreen(r.get<SalesHistoryCubit>(), *userId, std::move(lookup));
    screen->setFilterSources(SalesHistoryFilterSources{
        [db] { return db->run([](AppDatabase& d) { return SalesHistoryDisplayData::employeeChoices(d); }); },
        [db](QString typed) {
          return db->run([typed = std::move(typed)](AppDatabase& d) { return SalesHistoryDisplayData::customerChoices(d, typed); });
        }});
    body = screen;
  }
  auto* page = new AppPageFrame(router, QStringLiteral("سجل المبيعات"), body);
  page->setObjectName(QStringLiteral("page-sales-history"));
  return page;
}

}  // namespace

void registerSalesHistoryPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<SalesHistoryCubit>([](ServiceRegistry& r) {
    return std::make_shared<SalesHistoryCubit>(r.get<LoadSalesHistory>(), r.get<GetSalesHistoryDetail>(),
                                               r.get<Clock>());
  });
  AppRouter::setPageBuilder(AppRoutes::salesHistory, [&registry](const RouteMatch&, AppRouter& router) {
    return buildSalesHistoryPage(router, registry);
  });
}

}  // namespace orvanta
