#pragma once

namespace orvanta {

class ServiceRegistry;

// The history's repository and use cases, each registered once.
void registerSalesHistoryDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
