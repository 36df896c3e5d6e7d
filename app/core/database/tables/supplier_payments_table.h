#pragma once

#include "core/database/table.h"

namespace orvanta {

// One payment to a supplier, once per request key. A cash payment names the open shift it was paid
// from and the "expense" transaction that takes the cash out of the drawer; a bank transfer names
// neither. Immutable: the purchasing guards refuse every update and delete.
#define ORVANTA_SUPPLIER_PAYMENTS_COLUMNS(X)                                                                                        \
  X(id, QString, "id", .length(1, 100))                                                                                             \
  X(supplierId, QString, "supplier_id", .length(1, 100).references("suppliers", "id", "RESTRICT"))                                  \
  X(invoiceId, std::optional<QString>, "invoice_id", .length(1, 100).references("purchase_invoices", "id", "RESTRICT"))             \
  X(amountPiastres, int64_t, "amount_piastres", )                                                                                   \
  X(method, QString, "method", .length(1, 30))                                                                                      \
  X(shiftId, std::optional<QString>, "shift_id", .length(1, 100).references("shifts", "id", "RESTRICT"))                            \
  X(cashTransactionId, std::optional<QString>, "cash_transaction_id", .length(1, 100).references("transactions", "id", "RESTRICT")) \
  X(idempotencyKey, QString, "idempotency_key", .length(1, 100))                                                                    \
  X(createdBy, QString, "created_by", .length(1, 100))                                                                              \
  X(createdAt, DateTime, "created_at", )                                                                                            \
  X(notes, std::optional<QString>, "notes", )

ORVANTA_DECLARE_TABLE(SupplierPayments, SupplierPaymentModel, SupplierPaymentsCompanion, ORVANTA_SUPPLIER_PAYMENTS_COLUMNS,
                      static SupplierPaymentsCompanion insert(QString id, QString supplierId,
                                                              int64_t amountPiastres, QString method,
                                                              QString idempotencyKey, QString createdBy,
                                                              DateTime createdAt);)

}  // namespace orvanta
