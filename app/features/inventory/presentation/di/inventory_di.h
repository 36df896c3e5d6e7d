#pragma once

namespace orvanta {

class ServiceRegistry;

// The stock engine and the inventory repository, each once, as lazy single instances:
// InventoryValuePoolStore, MwaStockWriter under StockMutationPort, the ManagedMediaStore when
// missing, and InventoryRepositoryImpl under InventoryRepository. Hands the router the page of
// "/inventory".
void registerInventoryCoreDependencies(ServiceRegistry& registry);

// The inventory use cases, each only when missing (other features may have registered
// GetProducts or GetLowStockProducts first), DeclareOpeningStock when a StockMutationPort is
// registered, and a new InventoryCubit on every request.
void registerInventoryPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
