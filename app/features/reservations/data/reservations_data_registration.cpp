/*
 * Tells the service registry how to build the booking repository and the use cases on top of it.
 * The factories look up their dependencies when they run, not at registration, so the database,
 * audit logger and clock need to be available by the first request.
 */
#include "features/reservations/data/reservations_data_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "features/reservations/data/repositories/reservation_repository_impl.h"
#include "features/reservations/domain/usecases/reservation_usecases.h"

namespace orvanta {

namespace {

// Fits any use case whose constructor takes just the shared repository.
template <class UseCase>
void registerReservationUseCase(ServiceRegistry& registry) {
  registry.registerLazySingleton<UseCase>(
      [](ServiceRegistry& r) { return std::make_shared<UseCase>(r.get<ReservationRepository>()); });
}

}  // namespace

void registerReservationsDataDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<ReservationRepository>([](ServiceRegistry& r) {
    // No id maker is passed, so new bookings get version 4 UUIDs.
    return std::make_shared<ReservationRepositoryImpl>(r.get<AppDatabase>(), r.get<AuditLogger>(), r.get<Clock>());
  });
  registerReservationUseCase<GetReservations>(registry);
  registerReservationUseCase<CreateReservation>(registry);
  registerReservationUseCase<CancelReservation>(registry);
  registerReservationUseCase<UpdateReservation>(registry);
  registerReservationUseCase<MarkReservationAsNoShow>(registry);
  registerReservationUseCase<CheckReservationConflict>(registry);
}

}  // namespace orvanta
