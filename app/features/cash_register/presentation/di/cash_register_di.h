#pragma once

namespace orvanta {

class ServiceRegistry;

// The cash register objects of the start-up registration: the ShiftCloseSteps that other
// features add their close work to, and CashRegisterRepository (over the database, the
// SyncQueue and the Clock), both lazy single instances; and the page of "/cash-register".
void registerCashRegisterCoreDependencies(ServiceRegistry& registry);

// The screen's objects, each only when missing, in this order: OpenShift, CloseShift,
// RecordExpense, GetShiftSummary, GetCashRegisterBalance, GetCurrentShift as lazy single
// instances over the repository, then CashRegisterCubit as a factory.
void registerCashRegisterPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
