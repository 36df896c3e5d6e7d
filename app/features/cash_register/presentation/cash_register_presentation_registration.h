#pragma once

namespace orvanta {

class ServiceRegistry;

// The cash register's screen side: a new CashRegisterCubit at every request and the page of
// "/cash-register".
void registerCashRegisterPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
