/*
 * Fills the registry with what ReservationsCubit is built from, leaving existing registrations of
 * the session use cases and the cubit alone. The data registration runs first, then the session
 * use cases are added lazily over the session repository. The cubit's factory looks up its parts
 * only when a cubit is requested.
 */
#include "features/reservations/presentation/di/reservations_di.h"

#include "core/di/service_registry.h"
#include "core/utils/clock.h"
#include "features/reservations/data/reservations_registration.h"
#include "features/reservations/domain/usecases/reservation_usecases.h"
#include "features/reservations/presentation/cubit/reservations_cubit.h"
#include "features/sessions/domain/usecases/session_usecases.h"

namespace orvanta {

namespace {

template <class UseCase>
void registerOverSessions(ServiceRegistry& registry) {
  // Keeps a registration made elsewhere, so repeated calls do not replace the shared instance.
  if (registry.isRegistered<UseCase>()) return;
  registry.registerLazySingleton<UseCase>(
      [](ServiceRegistry& r) { return std::make_shared<UseCase>(r.get<SessionRepository>()); });
}

}  // namespace

void registerReservationsPresentationDependencies(ServiceRegistry& registry) {
  registerReservationsCoreDependencies(registry);
  registerOverSessions<GetAllResources>(registry);
  registerOverSessions<StartSession>(registry);
  if (!registry.isRegistered<ReservationsCubit>()) {
    registry.registerFactory<ReservationsCubit>([](ServiceRegistry& r) {
      ReservationsCubit::UseCases useCases{r.get<GetReservations>(), r.get<CreateReservation>(),
                                           r.get<UpdateReservation>(), r.get<MarkReservationAsNoShow>(),
                                           r.get<StartSession>()};
      // Stays null when no Clock is registered; the cubit then uses the system time.
      std::shared_ptr<const Clock> clock;
      if (r.isRegistered<Clock>()) clock = r.get<Clock>();
      return std::make_shared<ReservationsCubit>(std::move(useCases), std::move(clock));
    });
  }
}

}  // namespace orvanta
