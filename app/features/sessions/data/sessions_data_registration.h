#pragma once

namespace orvanta {

class ServiceRegistry;

// The sessions' data side, each a lazily created single instance: SessionRepository (a
// SessionRepositoryImpl over the database, the audit logger, the tax policy, the print-job
// repository, the receipt dispatcher and the clock) and its use cases; SettlementCorrectionRepository
// (with the correction hooks, loyalty then packages, and the stock port) and its use cases;
// SessionTabRepository (the database, the audit logger, the stock port and the sync queue) and
// VoidSessionCharge; and the RunningSessionsSource of the point of sale and the cafeteria.
void registerSessionsDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
