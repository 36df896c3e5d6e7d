#pragma once

#include "core/database/ledgers/transaction_rows_writer.h"

#include <QString>

#include <vector>

namespace orvanta {

class AppDatabase;

// A settlement correction's inserts: its "return" rows and the item rows of the stock it takes
// back. Worker only, inside the correction's transaction; engine errors pass up.
class SettlementCorrectionWriter {
 public:
  explicit SettlementCorrectionWriter(AppDatabase& db);

  // In order; answers their ids as written.
  std::vector<QString> writeRows(const std::vector<TransactionRow>& rows) const;
  void writeItems(const std::vector<TransactionItemRow>& items) const;

 private:
  TransactionRowsWriter rows_;
};

}  // namespace orvanta
