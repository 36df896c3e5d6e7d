/*
 * Answers the cafeteria's reads from a database it only refers to, so the AppDatabase must outlive
 * the reader. Single-record questions go straight to the DAOs, and a missing row comes back as an
 * empty optional or as false. The order history is built here in two passes: one joined query is
 * folded into orders with their lines, then the completed walk-in orders get the payment method of
 * their sale from walkInSaleMethods. No result is cached, so each call reads the tables again.
 */
#include "features/cafeteria/data/datasources/cafeteria_reader.h"

#include "core/database/app_database.h"
#include "core/database/cafeteria_settlement.h"
#include "core/database/daos/cafeteria_order_items_dao.h"
#include "core/database/daos/cafeteria_orders_dao.h"
#include "core/database/daos/products_dao.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/daos/shifts_dao.h"
#include "core/security/actor_authorizer.h"
#include "core/database/daos/users_dao.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/database/sqlite/statement_rows.h"

namespace orvanta {

CafeteriaReader::CafeteriaReader(AppDatabase& db) : db_(db) {}

std::optional<CafeteriaOrderModel> CafeteriaReader::order(const QString& orderId) const {
  return db_.cafeteriaOrdersDao().getOrderById(orderId);
}

std::vector<CafeteriaOrderItemModel> CafeteriaReader::items(const QString& orderId) const {
  return db_.cafeteriaOrderItemsDao().getItemsByOrderId(orderId);
}

std::vector<CafeteriaOrderModel> CafeteriaReader::activeOrders() const { return db_.cafeteriaOrdersDao().getActiveOrders(); }

std::vector<CafeteriaOrder> CafeteriaReader::orderHistory(const DateTime& startDate, const DateTime& endDate) const {
  // A month of a busy desk holds thousands of orders: the orders with their lines come in one
  // join, newest order first and each order's lines oldest first, stepped row by row into the
  // orders; the sales of the completed walk-in orders follow in one more query by their ids, not
  // two queries per order.
  const SqlCondition window = instantBetween("o.created_at", startDate, endDate);
  // NULL must stay apart from an empty text: the walk-in test below asks only whether sessionId
  // holds a value.
  auto optionalText = [](const SqlValue& v) { return v.isNull() ? std::nullopt : std::optional<QString>(v.toText()); };
  auto optionalMoment = [](const SqlValue& v) {
    return v.isNull() ? std::nullopt : std::optional<DateTime>(v.toDateTime());
  };
  std::vector<CafeteriaOrder> out;
  std::vector<QString> completedWalkIns;
  eachRow(db_.connection().statement(
              "SELECT o.id, o.session_id, o.customer_name, o.total, o.status, o.employee_id, o.completed_at, "
              "o.created_at, o.updated_at, o.synced_at, o.is_deleted, "
              "i.product_id, i.product_name, i.quantity, i.unit_price, i.total, i.id "
              "FROM cafeteria_orders o LEFT JOIN cafeteria_order_items i ON i.order_id = o.id "
              "WHERE " + window.sql + " AND o.is_deleted = 0 "
              "ORDER BY " + newestFirst("o.created_at") + ", o.id, i.created_at ASC"),
          window.args, [&](const PreparedStatement& row) {
            const QString id = row.column(0).toText();
            // Only the last order is compared, so the rows of one order must be adjacent. The sort
            // on o.id after the creation time sees to that when two orders share an instant. Rows
            // A1, A2, B1 give A with two lines and B with one.
            if (out.empty() || out.back().id != id) {
              CafeteriaOrder order;
              order.id = id;
              order.sessionId = optionalText(row.column(1));
              order.customerName = optionalText(row.column(2));
              order.total = row.column(3).toInt();
              order.status = parseOrderStatus(row.column(4).toText());
              order.employeeId = row.column(5).toText();
              order.completedAt = optionalMoment(row.column(6));
              order.createdAt = row.column(7).toDateTime();
              order.updatedAt = row.column(8).toDateTime();
              order.syncedAt = optionalMoment(row.column(9));
              order.isDeleted = row.column(10).toBool();
              // Runs once per order, not once per line, so the list holds no duplicates;
              // walkInSaleMethods compares its size with the number of methods found.
              if (!order.sessionId && order.status == OrderStatus::completed) completedWalkIns.push_back(id);
              out.push_back(std::move(order));
            }
            const SqlValue lineId = row.column(16);
            // The LEFT JOIN gives an order without lines a single row whose item columns are NULL.
            // Testing the line's id keeps that order with an empty list instead of adding a blank
            // line.
            if (!lineId.isNull()) {
              out.back().items.push_back({row.column(11).toText(), row.column(12).toText(), row.column(13).toInt(),
                                          row.column(14).toInt(), row.column(15).toInt(), lineId.toText()});
            }
          });
  if (!completedWalkIns.empty()) {
    const QHash<QString, PaymentMethodKind> methods = walkInSaleMethods(completedWalkIns);
    for (CafeteriaOrder& order : out) {
      // An order whose sale was not found, or whose stored method did not parse, stays in the
      // history with salePaymentMethod untouched.
      if (const auto method = methods.constFind(order.id); method != methods.constEnd()) {
        order.salePaymentMethod = *method;
      }
    }
  }
  return out;
}

QHash<QString, PaymentMethodKind> CafeteriaReader::walkInSaleMethods(const std::vector<QString>& orderIds) const {
  // Both texts are built with an empty id to serve as prefixes. This works only while the order id
  // comes last in them, because the query appends the id to the prefix and cuts it off again.
  const QString keyPrefix = cafeteriaWalkInSaleIdempotencyKey(QString());
  const QString notePrefix = cafeteriaWalkInSaleNote(QString());
  const SqlValue ids = ledger::idSet(orderIds);
  QHash<QString, PaymentMethodKind> methods;
  // With prefix "P:" and id "42" the IN set holds "P:42", and substr from position 2 + 1 = 3 gives
  // back "42". The column name is joined into the SQL text, so pass fixed names only, as both
  // calls do.
  auto collect = [&](const std::string& column, const QString& prefix) {
    const std::string sql = "SELECT substr(" + column + ", length(?) + 1), payment_method FROM transactions "
                            "WHERE type = 'sale' AND is_deleted = 0 AND " + column + " IN (SELECT ? || value FROM json_each(?))";
    // The prefix is bound twice: once to cut it off, once to build the keys.
    eachRow(db_.connection().statement(sql), {prefix, prefix, ids}, [&](const PreparedStatement& row) {
      const QString orderId = row.column(0).toText();
      if (methods.contains(orderId)) return;  // the key's sale wins over a note's
      // A method that does not parse is not stored, so the count stays short and the pass over the
      // notes still runs for that order.
      if (const auto method = parsePaymentMethod(row.column(1).toText())) methods.insert(orderId, *method);
    });
  };
  // The keys must be collected before the notes, since the first method stored for an order is
  // kept.
  collect("idempotency_key", keyPrefix);
  // Sales written before they carried the order's key are found by their note, when any is missing.
  if (methods.size() < static_cast<qsizetype>(orderIds.size())) collect("notes", notePrefix);
  return methods;
}

bool CafeteriaReader::isFinanciallySettled(const CafeteriaOrderModel& order) const {
  return db_.cafeteriaOrdersDao().isFinanciallySettled(order);
}

bool CafeteriaReader::walkInSaleExists(const QString& orderId) const {
  return db_.cafeteriaOrdersDao().walkInSaleExists(orderId);
}

bool CafeteriaReader::isActiveUser(const QString& userId) const {
  return activeActorNow(db_, userId).has_value();
}

bool CafeteriaReader::sessionExists(const QString& sessionId) const {
  return db_.sessionsDao().getSessionById(sessionId).has_value();
}

// No session id and an unknown one both answer false, as does any status other than the two exact
// texts compared here.
bool CafeteriaReader::isOpenSession(const std::optional<QString>& sessionId) const {
  if (!sessionId) return false;
  const std::optional<SessionModel> session = db_.sessionsDao().getSessionById(*sessionId);
  return session && (session->status == QLatin1String("active") || session->status == QLatin1String("paused"));
}

std::optional<ProductModel> CafeteriaReader::product(const QString& productId) const {
  return db_.productsDao().getProductById(productId);
}

std::optional<ShiftModel> CafeteriaReader::currentOpenShift() const { return db_.shiftsDao().getCurrentOpenShift(); }

}  // namespace orvanta
