/*
 * Defines the cafeteria_orders table from its column list, gives AppDatabase a typed handle to it
 * and builds the companion for a new order.
 */
#include "core/database/tables/cafeteria_orders_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(CafeteriaOrders, "cafeteria_orders", ORVANTA_CAFETERIA_ORDERS_COLUMNS,)

TableHandle<CafeteriaOrders> AppDatabase::cafeteriaOrders() { return table<CafeteriaOrders>(); }

// Assigns no session, customer name or completion time; the caller adds whichever apply before
// writing.
CafeteriaOrdersCompanion CafeteriaOrdersCompanion::insert(QString id, int64_t total, QString status,
                                                          QString employeeId, DateTime createdAt,
                                                          DateTime updatedAt) {
  CafeteriaOrdersCompanion c;
  c.id = std::move(id);
  c.total = total;
  c.status = std::move(status);
  c.employeeId = std::move(employeeId);
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
