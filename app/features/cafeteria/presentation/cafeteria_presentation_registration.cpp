/*
 * Connects the cafeteria screen to the service registry and the router. The cubit is built by a
 * factory, the page builder gathers what the screen needs when the route is opened, and a launcher
 * lets the screen open the sessions' void dialog. The page builder and the launcher keep a
 * reference to the registry, so it must outlive both.
 */
#include "features/cafeteria/presentation/cafeteria_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/services/running_sessions_source.h"
#include "core/utils/clock.h"
#include "core/utils/tax_policy.h"
#include "features/cafeteria/domain/usecases/cafeteria_usecases.h"
#include "features/cafeteria/presentation/cubit/cafeteria_cubit.h"
#include "features/cafeteria/presentation/screens/cafeteria_screen.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/sessions/presentation/cubit/session_tab_cubit.h"
#include "features/sessions/presentation/widgets/tab_void_dialog.h"
#include "features/users/presentation/cubit/auth_cubit.h"

#include <QPromise>

namespace orvanta {

void registerCafeteriaPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<CafeteriaCubit>([](ServiceRegistry& r) {
    return std::make_shared<CafeteriaCubit>(
        CafeteriaCubit::UseCases{r.get<CompleteOrder>(), r.get<GetActiveOrders>(), r.get<RunningSessionsSource>(),
                                 r.get<GetOrderHistory>(), r.get<LinkOrderToSession>(), r.get<UpdateOrderStatus>()},
        r.get<Clock>());
  });
  // Services are looked up when the page is built, not now, so they may be registered after this
  // call.
  AppRouter::setPageBuilder(AppRoutes::cafeteria, [&registry](const RouteMatch&, AppRouter& router) {
    CafeteriaScreen::Inputs inputs;
    // The user is read once for each page built; the page's inputs do not follow a later change of
    // user.
    inputs.user = registry.get<AuthCubit>()->state().user;
    inputs.getProducts = registry.get<GetProducts>();
    inputs.createOrder = registry.get<CreateCafeteriaOrder>();
    // The closure holds the policy and asks it at each call, so the screen is not tied to the rate
    // that applied when the page was built.
    inputs.readTaxRateBps = [policy = registry.get<TaxPolicy>()] { return policy->rateBps(); };
    return buildCafeteriaPage(router, registry.get<CafeteriaCubit>(), std::move(inputs));
  });
  // The cafeteria screen cancels a tab order through the same dialog as the session bill.
  setCafeteriaTabVoidLauncher([&registry](QWidget* context, const QString& actorId, const BillLine& line) {
    // Shared with the dialog's callback, which may run long after this launcher has returned.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> answer = promise->future();
    showTabVoidDialog(context, registry.get<SessionTabCubit>(), actorId, line, [promise](bool voided) {
      // The first answer stands: a later report from the dialog is ignored, because a finished
      // promise takes no further result.
      if (promise->future().isFinished()) return;
      promise->addResult(voided);
      promise->finish();
    });
    return answer;
  });
}

}  // namespace orvanta
