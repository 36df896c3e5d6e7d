/*
 * Reads and writes kitchen orders and guards those whose money has been taken. updateOrder loads
 * the stored order, asks isFinanciallySettled about it and refuses the frozen changes before it
 * writes, all in one transaction. isFinanciallySettled gathers the facts, from the session for a
 * tab order or from walkInSaleExists for a walk-in one, and leaves the verdict to the rules in
 * cafeteria_settlement.
 */
#include "core/database/daos/cafeteria_orders_dao.h"

#include "core/database/app_database.h"
#include "core/database/instant_range.h"
#include "core/database/cafeteria_settlement.h"
#include "core/database/daos/dao_support.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/error/exceptions.h"

namespace orvanta {

CafeteriaOrdersDao& AppDatabase::cafeteriaOrdersDao() { return dao<CafeteriaOrdersDao>(); }

CafeteriaOrdersDao::CafeteriaOrdersDao(AppDatabase& db) : db_(db) {}

std::vector<CafeteriaOrderModel> CafeteriaOrdersDao::getBillableOrdersBySessionId(const QString& sessionId) {
  return db_.cafeteriaOrders().list(
      "WHERE session_id = ? AND status <> 'cancelled' AND is_deleted = 0 ORDER BY " + newestFirst("created_at"), {sessionId});
}

std::optional<CafeteriaOrderModel> CafeteriaOrdersDao::getOrderById(const QString& id) {
  return db_.cafeteriaOrders().lookup("WHERE id = ? AND is_deleted = 0", {id});
}

std::vector<CafeteriaOrderModel> CafeteriaOrdersDao::getActiveOrders() {
  return db_.cafeteriaOrders().list(
      "WHERE status IN ('pending', 'preparing', 'ready') AND is_deleted = 0 ORDER BY " + oldestFirst("created_at"));
}

std::vector<CafeteriaOrderModel> CafeteriaOrdersDao::getOrdersByDateRange(const DateTime& start, const DateTime& end) {
  const SqlCondition window = instantBetween("created_at", start, end);
  return db_.cafeteriaOrders().list(
      "WHERE " + window.sql + " AND is_deleted = 0 ORDER BY " + newestFirst("created_at"), window.args);
}

int64_t CafeteriaOrdersDao::insertOrder(const CafeteriaOrdersCompanion& row) { return db_.cafeteriaOrders().insert(row).value_or(0); }

bool CafeteriaOrdersDao::updateOrder(const CafeteriaOrdersCompanion& row) {
  const QString& id = dao::requireId(row);
  return db_.transaction([&] {
    // Judged on the stored row, because the companion may carry just the columns that change.
    if (const auto stored = getOrderById(id); stored && isFinanciallySettled(*stored)) {
      // Serves to pick the error below; a companion without a status leaves the stored one in
      // force.
      const QString target = row.status.present() ? row.status.value() : stored->status;
      // Restating the current status is not a move. From "ready", a settled order may go to
      // "completed", but "pending" and "cancelled" are refused.
      const bool backwardMove = row.status.present() && row.status.value() != stored->status &&
                                !isForwardCafeteriaKitchenStatus(stored->status, row.status.value());
      // Presence alone counts, even if the value equals the stored one, so a kitchen move on a
      // settled order must leave both columns out of the companion.
      const bool touchesMoney = row.total.present() || row.sessionId.present();
      const bool deletes = row.isDeleted.present() && row.isDeleted.value();
      if (backwardMove || touchesMoney || deletes) {
        // Cancelling a tab order gets its own code; a walk-in order falls through to the general
        // one below.
        if (target == QStringLiteral("cancelled") && stored->sessionId) {
          throw DatabaseException(QStringLiteral("لا يمكن إلغاء طلب ضمن فاتورة جلسة تمت تسويتها"),
                                  QStringLiteral("ORDER_ON_SETTLED_SESSION"));
        }
        throw DatabaseException(QStringLiteral("لا يمكن تعديل طلب تمت تسويته"), QStringLiteral("ORDER_SETTLED"));
      }
    }
    return db_.cafeteriaOrders().write(row, "WHERE id = ?", {id}) > 0;
  });
}

bool CafeteriaOrdersDao::isFinanciallySettled(const CafeteriaOrderModel& order) {
  if (!order.sessionId) return cafeteriaOrderIsFinanciallySettled(std::nullopt, std::nullopt, walkInSaleExists(order.id));
  // Deleted sessions included: removing a settled session must not unfreeze what it billed.
  const auto session = db_.sessionsDao().getSessionByIdIncludingDeleted(*order.sessionId);
  // A session that was not found gives no status and therefore an unsettled order. The last
  // argument plays no part when there is a session id.
  return cafeteriaOrderIsFinanciallySettled(order.sessionId,
                                            session ? std::optional<QString>(session->status) : std::nullopt, false);
}

bool CafeteriaOrdersDao::walkInSaleExists(const QString& orderId) {
  try {
    const auto byKey = db_.transactionsDao().getTransactionByIdempotencyKey(cafeteriaWalkInSaleIdempotencyKey(orderId));
    // A row under this key with another type does not count as the sale; the search goes on by
    // note.
    if (byKey && byKey->type == QStringLiteral("sale")) return true;
  } catch (const ConflictException& e) {
    // The key is held by a voided row: a sale was written for this order, and the key can never
    // be written again, so its money facts stay frozen.
    if (e.code() == QLatin1String(TransactionsDao::kIdempotencyKeyVoided)) return true;
    // Other conflicts pass up. Reading them as "no sale" would unfreeze an order that may have
    // been paid.
    throw;
  }
  // Second way to find the sale, by its exact note. Rewording cafeteriaWalkInSaleNote would stop
  // this query from matching rows already stored.
  return db_.selectOne("SELECT 1 FROM transactions WHERE type = 'sale' AND is_deleted = 0 AND notes = ? LIMIT 1",
                       {cafeteriaWalkInSaleNote(orderId)})
      .has_value();
}

}  // namespace orvanta
