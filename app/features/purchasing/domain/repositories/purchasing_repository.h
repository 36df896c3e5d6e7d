#pragma once

#include "core/error/result.h"
#include "features/purchasing/domain/entities/purchase_invoice.h"
#include "features/purchasing/domain/entities/purchase_receipt.h"
#include "features/purchasing/domain/entities/supplier.h"
#include "features/purchasing/domain/entities/supplier_payment.h"
#include "features/purchasing/domain/entities/supplier_statement.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// The only way into purchasing. Every operation, reads included, first checks the acting user's
// right, read afresh from the database:
//   viewPurchasing         listSuppliers, listPurchaseInvoices, getSupplierStatement
//   manageSuppliers        createSupplier, updateSupplier, deactivateSupplier
//   managePurchaseInvoices createPurchaseInvoice, cancelPurchaseInvoice
//   receivePurchaseGoods   receiveGoods
//   paySuppliers           recordSupplierPayment
// A refused or failed operation writes nothing. Failures keep the purchasing codes; anything
// unexpected is the DatabaseFailure "تعذر تنفيذ عملية المشتريات، لم يُحفظ شيء" ("DATABASE_ERROR").
class PurchasingRepository {
 public:
  virtual ~PurchasingRepository() = default;

  virtual Future<std::vector<SupplierWithBalance>> listSuppliers(const QString& actorId, bool includeInactive) = 0;
  virtual Future<Supplier> createSupplier(const QString& actorId, const QString& name,
                                          const std::optional<QString>& notes, const std::optional<QString>& phone) = 0;
  virtual Future<Supplier> updateSupplier(const QString& actorId, const QString& supplierId, const QString& name,
                                          const std::optional<QString>& notes, const std::optional<QString>& phone) = 0;
  virtual Future<Supplier> deactivateSupplier(const QString& actorId, const QString& supplierId) = 0;
  virtual Future<std::vector<PurchaseInvoice>> listPurchaseInvoices(const QString& actorId,
                                                                    const std::optional<PurchaseInvoiceStatus>& status) = 0;
  virtual Future<PurchaseInvoice> createPurchaseInvoice(const QString& actorId, const QString& requestKey,
                                                        const QString& supplierId,
                                                        const std::vector<PurchaseInvoiceLineInput>& lines,
                                                        const std::optional<QString>& reference,
                                                        const std::optional<QString>& notes) = 0;
  virtual Future<PurchaseInvoice> cancelPurchaseInvoice(const QString& actorId, const QString& invoiceId) = 0;
  virtual Future<PurchaseReceipt> receiveGoods(const QString& actorId, const QString& requestKey,
                                               const QString& invoiceId, const std::vector<ReceiptLineInput>& lines) = 0;
  virtual Future<SupplierPayment> recordSupplierPayment(const QString& actorId, const QString& supplierId,
                                                        int64_t amountPiastres, SupplierPaymentMethod method,
                                                        const QString& requestKey,
                                                        const std::optional<QString>& notes) = 0;
  virtual Future<SupplierStatement> getSupplierStatement(const QString& actorId, const QString& supplierId) = 0;
};

}  // namespace orvanta
