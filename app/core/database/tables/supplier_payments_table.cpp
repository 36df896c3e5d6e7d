/*
 * Defines the supplier payments table with its row checks and builds the companion for a new
 * payment.
 */
#include "core/database/tables/supplier_payments_table.h"

#include "core/database/app_database.h"

namespace orvanta {

// The unique key makes a repeated request fail instead of storing a second payment. The last two
// checks work as a pair: cash with a shift but no transaction is refused, and so is a bank
// transfer that names either.
ORVANTA_DEFINE_TABLE(SupplierPayments, "supplier_payments", ORVANTA_SUPPLIER_PAYMENTS_COLUMNS,
    .uniqueKey({QStringLiteral("idempotency_key")})
    .tableConstraint("CHECK (amount_piastres > 0)")
    .tableConstraint("CHECK (method IN ('cash', 'bank_transfer'))")
    .tableConstraint("CHECK (method != 'cash' OR (shift_id IS NOT NULL AND cash_transaction_id IS NOT NULL))")
    .tableConstraint("CHECK (method != 'bank_transfer' OR (shift_id IS NULL AND cash_transaction_id IS NULL))"))

TableHandle<SupplierPayments> AppDatabase::supplierPayments() { return table<SupplierPayments>(); }

// The result fits a bank transfer as it stands; for "cash" the caller must also set shiftId and
// cashTransactionId.
SupplierPaymentsCompanion SupplierPaymentsCompanion::insert(QString id, QString supplierId,
                                                            int64_t amountPiastres, QString method,
                                                            QString idempotencyKey, QString createdBy,
                                                            DateTime createdAt) {
  SupplierPaymentsCompanion c;
  c.id = std::move(id);
  c.supplierId = std::move(supplierId);
  c.amountPiastres = amountPiastres;
  c.method = std::move(method);
  c.idempotencyKey = std::move(idempotencyKey);
  c.createdBy = std::move(createdBy);
  c.createdAt = createdAt;
  return c;
}

}  // namespace orvanta
