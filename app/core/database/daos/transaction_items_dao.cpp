/*
 * Writes the lines of transactions as one batch and reads them back by transaction id.
 */
#include "core/database/daos/transaction_items_dao.h"

#include "core/database/app_database.h"

namespace orvanta {

TransactionItemsDao& AppDatabase::transactionItemsDao() { return dao<TransactionItemsDao>(); }

TransactionItemsDao::TransactionItemsDao(AppDatabase& db) : db_(db) {}

std::vector<TransactionItemModel> TransactionItemsDao::getItemsByTransactionId(const QString& transactionId) const {
  // No condition on the kind of transaction: sales, charges and returns are read alike, and an id
  // without lines gives an empty vector.
  return db_.transactionItems().list("WHERE transaction_id = ?", {transactionId});
}

void TransactionItemsDao::insertTransactionItems(const std::vector<TransactionItemsCompanion>& rows) const {
  db_.transactionItems().batchInsert(rows);
}

}  // namespace orvanta
