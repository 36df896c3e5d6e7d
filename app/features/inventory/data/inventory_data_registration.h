#pragma once

namespace orvanta {

class ServiceRegistry;

// The stock engine, the inventory repository and its use cases, each once, as lazy single
// instances: InventoryValuePoolStore, MwaStockWriter under StockMutationPort, the
// ManagedMediaStore, InventoryRepositoryImpl under InventoryRepository; the product,
// category and stock count use cases (SearchProducts for the point of sale among them) over the
// repository; and DeclareOpeningStock over the stock engine.
void registerInventoryDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
