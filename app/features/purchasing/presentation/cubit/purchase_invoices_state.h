#pragma once

#include "features/inventory/domain/entities/product.h"
#include "features/purchasing/domain/entities/purchase_invoice.h"
#include "features/purchasing/domain/entities/supplier.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// What the purchase invoice screens show: the invoices (in the list operation's order), every
// supplier that is not deleted (active or not) and the products not marked deleted, for the
// invoice form.
struct PurchaseInvoicesState {
  std::vector<PurchaseInvoice> invoices;
  std::vector<SupplierWithBalance> suppliers;
  std::vector<Product> products;
  std::optional<PurchaseInvoiceStatus> statusFilter;  // none: every status
  bool isLoading = false;                             // a full load is under way
  bool isSubmitting = false;                          // a create, receive or cancel is under way
  std::optional<QString> error;                       // the Arabic message of the last failure

  // The choices of the invoice form: the active suppliers, in list order.
  [[nodiscard]] std::vector<Supplier> activeSuppliers() const;
  // "مورد غير معروف" / "منتج غير معروف" for an id not in the lists.
  [[nodiscard]] QString supplierName(const QString& supplierId) const;
  [[nodiscard]] QString productName(const QString& productId) const;
  [[nodiscard]] std::optional<PurchaseInvoice> invoiceById(const QString& invoiceId) const;

  // A member left empty keeps its value; only the flags empty the error and the filter.
  struct Changes {
    std::optional<std::vector<PurchaseInvoice>> invoices = std::nullopt;
    std::optional<std::vector<SupplierWithBalance>> suppliers = std::nullopt;
    std::optional<std::vector<Product>> products = std::nullopt;
    std::optional<PurchaseInvoiceStatus> statusFilter = std::nullopt;
    std::optional<bool> isLoading = std::nullopt;
    std::optional<bool> isSubmitting = std::nullopt;
    std::optional<QString> error = std::nullopt;
    bool clearError = false;
    bool clearStatusFilter = false;
  };
  [[nodiscard]] PurchaseInvoicesState copyWith(Changes changes) const;

  friend bool operator==(const PurchaseInvoicesState&, const PurchaseInvoicesState&) = default;
};

}  // namespace orvanta
