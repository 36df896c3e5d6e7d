#pragma once

namespace orvanta {

class ServiceRegistry;

// Purchasing's data side, each a lazily created single instance:
// PurchasingRepository (a PurchasingRepositoryImpl over a PurchasingLocalDataSource given the
// database, the registered StockMutationPort, UUID v4 ids and the registered Clock), then its ten
// use cases in the order CreateSupplier, UpdateSupplier, DeactivateSupplier, ListSuppliers,
// CreatePurchaseInvoice, CancelPurchaseInvoice, ReceivePurchaseGoods, RecordSupplierPayment,
// GetSupplierStatement, ListPurchaseInvoices.
void registerPurchasingDataDependencies(ServiceRegistry& registry);

// The ten use cases alone, over the registered PurchasingRepository.
void registerPurchasingUseCases(ServiceRegistry& registry);

}  // namespace orvanta
