#include "features/reservations/presentation/reservations_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/utils/clock.h"
#include "features/reservations/domain/usecases/reservation_usecases.h"
#include "features/reservations/presentation/cubit/reservations_cubit.h"
#include "features/sessions/domain/usecases/session_usecases.h"

namespace orvanta {

void registerReservationsPresentationDependencies(ServiceRegistry& registry) {
  if (!registry.isRegistered<ReservationsCubit>()) {
    registry.registerFactory<ReservationsCubit>([](ServiceRegistry& r) {
      ReservationsCubit::UseCases useCases{r.get<GetReservations>(), r.get<CreateReservation>(),
                                           r.get<UpdateReservation>(), r.get<MarkReservationAsNoShow>(),
                                           r.get<StartSession>()};
      std::shared_ptr<const Clock> clock;
      if (r.isRegistered<Clock>()) clock = r.get<Clock>();
      return std::make_shared<ReservationsCubit>(std::move(useCases), std::move(clock));
    });
  }
}

}  // namespace orvanta
