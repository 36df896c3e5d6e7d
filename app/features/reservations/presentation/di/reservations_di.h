#pragma once

namespace orvanta {

class ServiceRegistry;

// What the reservations screen needs, each registered only when missing, so the screen may call
// it at every build: the reservation repository and its use cases (the data registration),
// GetAllResources and StartSession over the session repository, and ReservationsCubit as a new
// instance at every request.
void registerReservationsPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
