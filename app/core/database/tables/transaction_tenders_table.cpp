/*
 * Defines the transaction_tenders table with the row rules that tie method, received and change
 * together, and supplies its database handle and the companion for one payment part.
 */
#include "core/database/tables/transaction_tenders_table.h"

#include "core/database/app_database.h"

namespace orvanta {

// The CHECKs work as a set: with amount 700 and received 1000, change must be 300, while received
// 600 would need change -100, which the last one refuses. A cash part with both columns NULL
// passes all four. The unique key stops two parts of one transaction from sharing an ordinal.
ORVANTA_DEFINE_TABLE(TransactionTenders, "transaction_tenders", ORVANTA_TRANSACTION_TENDERS_COLUMNS,
    .uniqueKey({QStringLiteral("transaction_id"), QStringLiteral("ordinal")})
    .tableConstraint("CHECK (method = 'cash' OR (received IS NULL AND change IS NULL))")
    .tableConstraint("CHECK ((received IS NULL) = (change IS NULL))")
    .tableConstraint("CHECK (received IS NULL OR change = received - amount)")
    .tableConstraint("CHECK (change IS NULL OR change >= 0)"))

TableHandle<TransactionTenders> AppDatabase::transactionTenders() { return table<TransactionTenders>(); }

TransactionTendersCompanion TransactionTendersCompanion::insert(QString id, QString transactionId,
                                                                int64_t ordinal, QString method,
                                                                int64_t amount, DateTime createdAt,
                                                                DateTime updatedAt) {
  TransactionTendersCompanion c;
  c.id = std::move(id);
  c.transactionId = std::move(transactionId);
  c.ordinal = ordinal;
  c.method = std::move(method);
  c.amount = amount;
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
