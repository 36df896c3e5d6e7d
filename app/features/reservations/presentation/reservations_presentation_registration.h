#pragma once

namespace orvanta {

class ServiceRegistry;

// The reservations' state holder: ReservationsCubit, a new instance at every request, over the
// use cases the data registrations of reservations and sessions provide.
void registerReservationsPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
