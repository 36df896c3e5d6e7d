/*
 * Registers the cubit's factory and the builder of the reservations route. Visiting the route
 * gathers a cubit, use cases and the current user into one ReservationDialogContext and hands it
 * to buildReservationsPage().
 */
#include "features/reservations/presentation/reservations_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/utils/clock.h"
#include "features/reservations/domain/usecases/reservation_usecases.h"
#include "features/reservations/presentation/cubit/reservations_cubit.h"
#include "features/reservations/presentation/screens/reservations_screen.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/sessions/domain/repositories/session_repository.h"
#include "features/sessions/domain/usecases/session_usecases.h"
#include "features/sessions/presentation/cubit/session_pricing_cubit.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

void registerReservationsPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<ReservationsCubit>([](ServiceRegistry& r) {
    ReservationsCubit::UseCases useCases{r.get<GetReservations>(), r.get<CreateReservation>(),
                                         r.get<UpdateReservation>(), r.get<MarkReservationAsNoShow>(),
                                         r.get<StartSession>()};
    // Fetched without asking whether it is registered, so a Clock has to be in the registry before
    // the first cubit is requested.
    std::shared_ptr<const Clock> clock = r.get<Clock>();
    return std::make_shared<ReservationsCubit>(std::move(useCases), std::move(clock));
  });
  // The builder keeps a reference to the registry, which therefore must outlive the route's use.
  AppRouter::setPageBuilder(AppRoutes::reservations, [&registry](const RouteMatch&, AppRouter& router) {
    ReservationDialogContext context;
    // The factory gives a new cubit per page; screen and dialogs share this one through the
    // context, so they see the same state.
    context.cubit = registry.get<ReservationsCubit>();
    context.getAllResources = registry.get<GetAllResources>();
    context.cancelReservation = registry.get<CancelReservation>();
    context.getPricingPlans = registry.get<GetPricingPlans>();
    context.sessions = registry.get<SessionRepository>();
    // A function rather than an instance, so the pricing cubit is looked up when a dialog asks for
    // it.
    context.newPricing = [&registry] { return registry.get<SessionPricingCubit>(); };
    context.user = registry.get<AuthCubit>()->state().user;
    return buildReservationsPage(router, std::move(context));
  });
}

}  // namespace orvanta
