/*
 * Passes rows that are already built to the DAOs and to the shared transaction writer, without
 * checking or changing them. It opens no transaction itself, so a caller that needs several of
 * these writes to stand or fall together must hold one around them.
 */
#include "features/cafeteria/data/datasources/cafeteria_writer.h"

#include "core/database/app_database.h"
#include "core/database/daos/cafeteria_order_items_dao.h"
#include "core/database/daos/cafeteria_orders_dao.h"

namespace orvanta {

CafeteriaWriter::CafeteriaWriter(AppDatabase& db) : db_(db), rows_(db) {}

void CafeteriaWriter::insertOrder(const CafeteriaOrdersCompanion& row) const { db_.cafeteriaOrdersDao().insertOrder(row); }

void CafeteriaWriter::insertLines(const std::vector<CafeteriaOrderItemsCompanion>& lines) const {
  db_.cafeteriaOrderItemsDao().insertOrderItems(lines);
}

void CafeteriaWriter::updateOrder(const CafeteriaOrdersCompanion& change) const {
  db_.cafeteriaOrdersDao().updateOrder(change);
}

// The sale's row goes in before the item rows that belong to it.
void CafeteriaWriter::writeWalkInSale(const TransactionRow& sale, const std::vector<TransactionItemRow>& items) const {
  rows_.writeTransaction(sale);
  rows_.writeItems(items);
}

void CafeteriaWriter::writeAudit(const AuditRow& row) const { db_.auditLogsDao().writeAuditRow(row); }

}  // namespace orvanta
