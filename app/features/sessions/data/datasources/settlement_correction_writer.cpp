/*
 * Hands a correction's transaction and item rows to the shared rows writer; each id is collected
 * only after its row's write returned, so a throw midway yields no id list.
 */
#include "features/sessions/data/datasources/settlement_correction_writer.h"

namespace orvanta {

SettlementCorrectionWriter::SettlementCorrectionWriter(AppDatabase& db) : rows_(db) {}

std::vector<QString> SettlementCorrectionWriter::writeRows(const std::vector<TransactionRow>& rows) const {
  std::vector<QString> ids;
  ids.reserve(rows.size());
  for (const TransactionRow& row : rows) {
    rows_.writeTransaction(row);
    ids.push_back(row.id);
  }
  return ids;
}

void SettlementCorrectionWriter::writeItems(const std::vector<TransactionItemRow>& items) const { rows_.writeItems(items); }

}  // namespace orvanta
