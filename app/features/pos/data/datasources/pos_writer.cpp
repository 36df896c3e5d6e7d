/*
 * Passes each insert on to a row writer over the same database, or to the audit DAO for the audit
 * row. It opens no transaction, so the rows share the fate of the caller's.
 */
#include "features/pos/data/datasources/pos_writer.h"

#include "core/database/app_database.h"

namespace orvanta {

PosWriter::PosWriter(AppDatabase& db) : db_(db), rows_(db) {}

void PosWriter::writeSaleRow(const TransactionRow& row, const std::vector<TenderPart>& tenderParts) const {
  rows_.writeTransaction(row, tenderParts);
}

void PosWriter::writeReturnRows(const std::vector<TransactionRow>& rows) const { rows_.writeTransactions(rows); }

void PosWriter::writeLines(const std::vector<TransactionItemRow>& lines) const { rows_.writeItems(lines); }

void PosWriter::writeAudit(const AuditRow& row) const { db_.auditLogsDao().writeAuditRow(row); }

}  // namespace orvanta
