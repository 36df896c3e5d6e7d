#pragma once

namespace orvanta {

class ServiceRegistry;

// The cash register's data side, each a lazily created single instance: the ShiftCloseSteps that
// other features add their close work to, CashRegisterRepository (over the database, the
// SyncQueue and the Clock), and OpenShift, CloseShift, RecordExpense, GetShiftSummary,
// GetCashRegisterBalance and GetCurrentShift over the repository.
void registerCashRegisterDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
