#pragma once

namespace orvanta {

class ServiceRegistry;

// Hands the router the sales history page and registers its state holder.
void registerSalesHistoryPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
