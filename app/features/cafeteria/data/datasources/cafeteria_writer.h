#pragma once

#include "core/database/daos/audit_logs_dao.h"
#include "core/database/ledgers/transaction_rows_writer.h"
#include "core/database/tables/cafeteria_order_items_table.h"
#include "core/database/tables/cafeteria_orders_table.h"

#include <vector>

namespace orvanta {

class AppDatabase;

// The cafeteria's inserts and updates: order rows and their lines, a walk-in order's sale with its
// items, and the audit rows. Worker only, inside the caller's transaction; engine errors pass up.
class CafeteriaWriter {
 public:
  explicit CafeteriaWriter(AppDatabase& db);

  void insertOrder(const CafeteriaOrdersCompanion& row) const;
  void insertLines(const std::vector<CafeteriaOrderItemsCompanion>& lines) const;
  void updateOrder(const CafeteriaOrdersCompanion& change) const;
  void writeWalkInSale(const TransactionRow& sale, const std::vector<TransactionItemRow>& items) const;
  void writeAudit(const AuditRow& row) const;

 private:
  AppDatabase& db_;
  TransactionRowsWriter rows_;
};

}  // namespace orvanta
