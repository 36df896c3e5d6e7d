#pragma once

#include "core/utils/date_time.h"
#include "core/utils/ordered_json_fwd.h"
#include "features/purchasing/domain/entities/purchase_invoice.h"
#include "features/purchasing/domain/entities/purchase_receipt.h"
#include "features/purchasing/domain/entities/supplier.h"
#include "features/purchasing/domain/entities/supplier_payment.h"
#include "features/purchasing/domain/entities/supplier_statement.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;
class Clock;
class StockMutationPort;
struct PurchaseInvoiceModel;
struct PurchaseReceiptModel;
struct SupplierModel;
struct SupplierPaymentModel;

// The only writer of the purchasing tables: suppliers, purchase invoices and their lines, goods
// receipts and their lines, supplier payments, and with them purchasing's audit rows, the expense
// row of a cash payment and (through the stock engine) the stock of received goods.
//
// Runs on the database worker only. It checks no rights (the repository does) and keeps no state
// between calls. Every write is one transaction: its rows, the stock engine's writes (which join
// it), the audit row as its last write and the read-back of the result; any failure rolls all of
// it back. The keyed writes (invoices, receipts, payments) look their trimmed request key up in
// their own table first and replay or refuse a repeat before any other check. One clock reading
// stamps every row of a write; the audit row reads the clock again.
//
// Failures are AppExceptions with the purchasing codes (and the stock engine's own, unchanged);
// engine errors, values the table layer refuses and stored tokens that do not parse pass up as
// they are, for the repository to report as its general failure.
class PurchasingLocalDataSource {
 public:
  using IdGenerator = std::function<QString()>;

  PurchasingLocalDataSource(AppDatabase& db, std::shared_ptr<StockMutationPort> stock, IdGenerator newId,
                            std::shared_ptr<const Clock> clock);

  // ---- suppliers ----
  // Not deleted (and active unless `includeInactive`), by name in plain text order, with their
  // all-time received and paid totals: three queries whatever the number of suppliers.
  [[nodiscard]] std::vector<SupplierWithBalance> listSuppliers(bool includeInactive) const;
  Supplier createSupplier(const QString& actorId, const QString& name, const std::optional<QString>& notes,
                          const std::optional<QString>& phone) const;
  // An absent phone or notes empties the column; an inactive supplier stays inactive.
  Supplier updateSupplier(const QString& actorId, const QString& supplierId, const QString& name,
                          const std::optional<QString>& notes, const std::optional<QString>& phone) const;
  // Also for a supplier that is inactive already (written and audited again).
  Supplier deactivateSupplier(const QString& actorId, const QString& supplierId) const;

  // ---- invoices ----
  // Newest first (by instant, then id descending), each with its lines: two queries whatever the
  // number of invoices.
  [[nodiscard]] std::vector<PurchaseInvoice> listPurchaseInvoices(const std::optional<PurchaseInvoiceStatus>& status) const;
  // A repeated key returns the invoice as stored now (no replay mark) when supplier, reference
  // and lines match, in any line order; notes are not compared.
  PurchaseInvoice createPurchaseInvoice(const QString& actorId, const QString& requestKey, const QString& supplierId,
                                        const std::vector<PurchaseInvoiceLineInput>& lines,
                                        const std::optional<QString>& reference,
                                        const std::optional<QString>& notes) const;
  // A cancelled invoice comes back unchanged, nothing written.
  PurchaseInvoice cancelPurchaseInvoice(const QString& actorId, const QString& invoiceId) const;

  // ---- goods receipts ----
  // The receipt written, or for a repeated key (same invoice and quantities, any order) the
  // stored one marked as replay. Its lines follow the invoice's line order.
  PurchaseReceipt receiveGoods(const QString& actorId, const QString& requestKey, const QString& invoiceId,
                               const std::vector<ReceiptLineInput>& lines) const;

  // ---- payments and statements ----
  // At most what is owed; cash needs an open shift and writes its tagged expense row in the same
  // transaction. A repeated key (same supplier, amount and method) returns the stored payment
  // marked as replay.
  SupplierPayment recordSupplierPayment(const QString& actorId, const QString& supplierId, int64_t amountPiastres,
                                        SupplierPaymentMethod method, const QString& requestKey,
                                        const std::optional<QString>& notes) const;
  // Every receipt and payment of the supplier, oldest first, with running balances.
  [[nodiscard]] SupplierStatement getSupplierStatement(const QString& supplierId) const;

 private:
  [[nodiscard]] DateTime now() const;
  [[nodiscard]] Supplier requireSupplier(const QString& supplierId) const;
  void assertSupplierNameFree(const QString& name, const std::optional<QString>& exceptId) const;
  [[nodiscard]] std::vector<PurchaseInvoiceLine> invoiceLinesOf(const QString& invoiceId) const;
  [[nodiscard]] PurchaseInvoice loadInvoice(const QString& invoiceId) const;
  [[nodiscard]] PurchaseReceipt loadReceipt(const PurchaseReceiptModel& row) const;
  [[nodiscard]] int64_t supplierBalance(const QString& supplierId) const;
  void audit(const QString& actorId, const QString& action, const QString& entityType, const QString& entityId,
             const std::optional<OrderedJson>& newValue) const;

  AppDatabase& db_;
  std::shared_ptr<StockMutationPort> stock_;
  IdGenerator newId_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
