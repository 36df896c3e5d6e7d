/*
 * Copies journal rows and item lines into insert companions and passes them to the DAOs. A journal
 * row goes in by itself, followed by its tender parts, while items are gathered first and handed
 * over as one batch. No transaction is opened here, so a row stays or goes with the caller's.
 */
#include "core/database/ledgers/transaction_rows_writer.h"

#include "core/database/app_database.h"
#include "core/database/daos/transaction_items_dao.h"
#include "core/database/daos/transaction_tenders_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"

namespace orvanta {

TransactionRowsWriter::TransactionRowsWriter(AppDatabase& db) : db_(db) {}

void TransactionRowsWriter::writeTransaction(const TransactionRow& row, const std::vector<TenderPart>& tenderParts) const {
  TransactionsCompanion insert =
      TransactionsCompanion::insert(row.id, row.type, row.amount, row.paymentMethod, row.employeeId, row.at, row.at);
  insert.discount = row.discount;
  insert.tax = row.tax;
  insert.idempotencyKey = row.idempotencyKey;
  insert.sessionId = row.sessionId;
  insert.shiftId = row.shiftId;
  insert.originalSaleId = row.originalSaleId;
  insert.customerId = row.customerId;
  insert.dueAt = row.dueAt;
  insert.notes = row.notes;
  db_.transactionsDao().insertTransaction(insert);
  // The parts refer to row.id, so the journal row goes in first. An empty list means the payment
  // has no split, and no tender rows are written.
  if (!tenderParts.empty()) db_.transactionTendersDao().insertParts(row.id, tenderParts, row.at);
}

void TransactionRowsWriter::writeTransactions(const std::vector<TransactionRow>& rows) const {
  // Passes no tender parts, so a row with a mixed payment has to go through writeTransaction with
  // its parts.
  for (const TransactionRow& row : rows) writeTransaction(row);
}

void TransactionRowsWriter::writeItems(const std::vector<TransactionItemRow>& items) const {
  std::vector<TransactionItemsCompanion> rows;
  rows.reserve(items.size());
  for (const TransactionItemRow& item : items) {
    TransactionItemsCompanion row = TransactionItemsCompanion::insert(item.id, item.transactionId, item.productId,
                                                                      item.productName, item.quantity, item.unitPrice,
                                                                      item.total, item.at);
    // These columns are not arguments of the companion's insert. A field added to
    // TransactionItemRow must be copied here too, or its value would not reach the table.
    row.discount = item.discount;
    row.tax = item.tax;
    row.originalItemId = item.originalItemId;
    row.totalCostSnapshot = item.totalCostSnapshot;
    row.costBasis = item.costBasis;
    rows.push_back(std::move(row));
  }
  db_.transactionItemsDao().insertTransactionItems(rows);
}

}  // namespace orvanta
