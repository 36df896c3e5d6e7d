#pragma once

namespace orvanta {

class ServiceRegistry;

// The reservations' data side, each a lazily created single instance:
// ReservationRepository (a ReservationRepositoryImpl over the database, the audit logger
// and the clock) and its six use cases.
void registerReservationsDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
