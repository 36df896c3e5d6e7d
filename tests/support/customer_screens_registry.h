#pragma once

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/utils/clock.h"
#include "features/customers/data/customers_data_registration.h"
#include "features/customers/presentation/customers_presentation_registration.h"
#include "support/registry_scope.h"

#include <memory>
#include <optional>

namespace orvanta::testing {

// Starts `scope` empty and registers the customer screens over `db` and `clock`: the database, the
// clock, the customers' data and their screens, in that order. Returns the registry for what a
// test adds after them.
inline ServiceRegistry& startCustomerScreens(std::optional<RegistryScope>& scope, const std::shared_ptr<AppDatabase>& db,
                                             const std::shared_ptr<Clock>& clock) {
  scope.emplace(RegistryScope::Start::empty);
  ServiceRegistry& r = scope->registry();
  r.registerSingleton<AppDatabase>(db);
  r.registerSingleton<Clock>(clock);
  registerCustomersDataDependencies(r);
  registerCustomersPresentationDependencies(r);
  return r;
}

}  // namespace orvanta::testing
