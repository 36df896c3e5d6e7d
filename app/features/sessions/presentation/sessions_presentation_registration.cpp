/*
 * Wires the sessions board and its dialogs into the service registry and the router. Factories
 * build the cubits from use cases resolved at each request, and the page builder for the sessions
 * route creates the screen with a fresh SessionsCubit. The dialogs get their cubits through the
 * functions in SessionDialogSources, which look the registry up when called. Registry references
 * are captured in these lambdas, so the registry has to outlive the router's page builder, the
 * cubits and any dialog sources handed out.
 */
#include "features/sessions/presentation/sessions_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/navigation/sign_in_state.h"
#include "core/utils/clock.h"
#include "core/widgets/app_page_frame.h"
#include "features/customers/domain/usecases/membership_usecases.h"
#include "features/resources/domain/usecases/manage_activities.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/resources/domain/usecases/resource_usecases.h"
#include "features/sessions/domain/repositories/tab_order_void_port.h"
#include "features/sessions/domain/usecases/session_usecases.h"
#include "features/sessions/domain/usecases/settlement_correction_usecases.h"
#include "features/sessions/domain/usecases/void_session_charge.h"
#include "features/sessions/presentation/cubit/session_pricing_cubit.h"
#include "features/sessions/presentation/cubit/session_tab_cubit.h"
#include "features/sessions/presentation/cubit/sessions_cubit.h"
#include "features/sessions/presentation/cubit/settlement_correction_cubit.h"
#include "features/sessions/presentation/cubit/settlement_history_cubit.h"
#include "features/sessions/presentation/screens/sessions_screen.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"

namespace orvanta {

namespace {

// Empty when nobody is signed in, so callers have to handle a missing user.
std::optional<User> signedInUser(ServiceRegistry& registry) {
  return registry.get<SignInStateSource>()->signInState().user;
}

// The user is a snapshot for the screen, while the cubit's actor function asks the registry again
// on each call. After a change of user the two can therefore differ on a page that stays open.
QWidget* buildSessionsPage(AppRouter& router, ServiceRegistry& registry) {
  // Read once: the board acts for the user who opened it.
  const std::optional<User> user = signedInUser(registry);
  std::shared_ptr<const Clock> clock = registry.get<Clock>();
  auto* screen = new SessionsScreen(registry.get<SessionsCubit>(), user, clock, sessionDialogSources(registry), &router);
  auto* page = AppPageFrame::aroundScreen(router, screen);
  page->setObjectName(QStringLiteral("page-sessions"));
  return page;
}

}  // namespace

void registerSessionsPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<SessionPricingCubit>([](ServiceRegistry& r) {
    return std::make_shared<SessionPricingCubit>(r.get<GetResourcePricingOptions>(), r.get<GetActivities>());
  });
  registry.registerFactory<SettlementHistoryCubit>([](ServiceRegistry& r) {
    return std::make_shared<SettlementHistoryCubit>(r.get<GetLatestCompletedSessions>(),
                                                    r.get<GetSettlementCorrectionSummaries>());
  });
  registry.registerFactory<SessionsCubit>([](ServiceRegistry& r) {
    // This is aggregate initialisation, so the order here has to match the order of the fields in
    // SessionsCubit::UseCases.
    SessionsCubit::UseCases useCases{r.get<GetAllResources>(), r.get<GetActiveSessions>(), r.get<StartSession>(),
                                     r.get<PauseSession>(),    r.get<ResumeSession>(),     r.get<VoidSession>(),
                                     r.get<EndSession>(),      r.get<GetSessionBill>(),    r.get<GetPricingPlans>(),
                                     r.get<SessionRepository>()};
    // Pause and resume act for whoever is signed in at that moment.
    auto actor = [&r]() -> std::optional<QString> {
      // Runs at each call of the actor function, long after the factory has returned, through the
      // reference to the registry. With nobody signed in the actor is nullopt.
      const std::optional<User> user = signedInUser(r);
      return user ? std::optional<QString>(user->id) : std::nullopt;
    };
    return std::make_shared<SessionsCubit>(std::move(useCases), actor);
  });
  registry.registerFactory<SessionTabCubit>([](ServiceRegistry& r) {
    return std::make_shared<SessionTabCubit>(r.get<VoidSessionCharge>(), r.get<TabOrderVoidPort>());
  });
  registry.registerFactory<SettlementCorrectionCubit>([](ServiceRegistry& r) {
    return std::make_shared<SettlementCorrectionCubit>(r.get<ReverseSettlement>(), r.get<IssueSettlementCreditNote>());
  });
  AppRouter::setPageBuilder(AppRoutes::sessions, [&registry](const RouteMatch&, AppRouter& router) {
    return buildSessionsPage(router, registry);
  });
}

// The cubits and the membership read are fetched when a dialog calls the function, so building the
// sources creates none of them.
SessionDialogSources sessionDialogSources(ServiceRegistry& registry) {
  SessionDialogSources sources;
  sources.newPricing = [&registry] { return registry.get<SessionPricingCubit>(); };
  sources.newTab = [&registry] { return registry.get<SessionTabCubit>(); };
  sources.newSettlementHistory = [&registry] { return registry.get<SettlementHistoryCubit>(); };
  sources.newSettlementCorrection = [&registry] { return registry.get<SettlementCorrectionCubit>(); };
  sources.activeMembership = [&registry] { return registry.get<GetActiveMembership>(); };
  // Receipt printing is optional and is looked up now, not later: a dispatcher registered after
  // this call does not reach sources already handed out.
  if (registry.isRegistered<ReceiptPrintDispatcher>()) sources.receipts = registry.get<ReceiptPrintDispatcher>();
  return sources;
}

}  // namespace orvanta
