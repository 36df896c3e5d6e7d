#pragma once

namespace orvanta {

class ServiceRegistry;

// The cafeteria's data side, each a lazily created single instance: CafeteriaRepository (a
// CafeteriaRepositoryImpl over the database, the stock engine, the tax policy, the sync queue
// and the clock), the sync strategy, the use cases, and the sessions' TabOrderVoidPort over the
// two void use cases. Runs right after the sessions' registration.
void registerCafeteriaDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
