/*
 * Defines the transactions table with the rules that link type, payment method and customer, and
 * supplies its database handle and the companion for a new journal row.
 */
#include "core/database/tables/transactions_table.h"

#include "core/database/app_database.h"

namespace orvanta {

// These rules span several columns, so they cannot sit in the column list. Debt collection needs a
// customer and a single tender, so 'mixed' is refused there, while a package sale may be 'mixed'.
ORVANTA_DEFINE_TABLE(Transactions, "transactions", ORVANTA_TRANSACTIONS_COLUMNS,
    .tableConstraint("CHECK (payment_method != 'on_account' OR customer_id IS NOT NULL)")
    .tableConstraint("CHECK (type != 'debt_collection' OR (customer_id IS NOT NULL AND payment_method IN ('cash', 'card', 'eWallet')))")
    .tableConstraint("CHECK (type != 'package_sale' OR (customer_id IS NOT NULL AND payment_method IN ('cash', 'card', 'eWallet', 'mixed')))"))

TableHandle<Transactions> AppDatabase::transactions() { return table<Transactions>(); }

TransactionsCompanion TransactionsCompanion::insert(QString id, QString type, int64_t amount,
                                                    QString paymentMethod, QString employeeId,
                                                    DateTime createdAt, DateTime updatedAt) {
  TransactionsCompanion c;
  c.id = std::move(id);
  c.type = std::move(type);
  c.amount = amount;
  c.paymentMethod = std::move(paymentMethod);
  c.employeeId = std::move(employeeId);
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
