#pragma once

#include "core/database/daos/audit_logs_dao.h"
#include "core/database/ledgers/transaction_rows_writer.h"

#include <vector>

namespace orvanta {

class AppDatabase;

// The point of sale's inserts: the journal rows with their tender parts, the line rows and the
// audit row of a sale or a return. Worker only, inside the caller's transaction; engine errors
// pass up and roll the whole write back.
class PosWriter {
 public:
  explicit PosWriter(AppDatabase& db);

  void writeSaleRow(const TransactionRow& row, const std::vector<TenderPart>& tenderParts) const;
  void writeReturnRows(const std::vector<TransactionRow>& rows) const;
  void writeLines(const std::vector<TransactionItemRow>& lines) const;
  void writeAudit(const AuditRow& row) const;

 private:
  AppDatabase& db_;
  TransactionRowsWriter rows_;
};

}  // namespace orvanta
