#pragma once

#include "core/database/tables/transaction_items_table.h"

#include <QString>

#include <vector>

namespace orvanta {

class AppDatabase;

// The lines of sales, session charges and returns (`transaction_items`, no soft delete). Runs on
// the database worker inside the caller's transaction.
class TransactionItemsDao {
 public:
  explicit TransactionItemsDao(AppDatabase& db);

  // In no particular order.
  [[nodiscard]] std::vector<TransactionItemModel> getItemsByTransactionId(const QString& transactionId) const;
  // All or none.
  void insertTransactionItems(const std::vector<TransactionItemsCompanion>& rows) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
