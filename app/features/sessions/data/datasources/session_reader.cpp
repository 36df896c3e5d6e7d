/*
 * Fetches the rows that the planner computes on, mostly by passing each call to one DAO or table.
 * It keeps no copy of what it read, so a repeated call queries again. The methods with logic of
 * their own page through the completed history, fall back to a default grace period, check an
 * account, and put a session's tab together from charges, orders and their items.
 */
#include "features/sessions/data/datasources/session_reader.h"

#include "core/database/app_database.h"
#include "core/database/daos/activities_dao.h"
#include "core/database/daos/cafeteria_order_items_dao.h"
#include "core/database/daos/cafeteria_orders_dao.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/reservations_dao.h"
#include "core/database/daos/resource_pricing_options_dao.h"
#include "core/database/daos/resources_dao.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/daos/settings_dao.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/security/actor_authorizer.h"
#include "core/error/exceptions.h"
#include "core/security/user_role.h"

namespace orvanta {

// Only a reference is kept, so the database must outlive the reader.
SessionReader::SessionReader(AppDatabase& db) : db_(db) {}

std::optional<SessionModel> SessionReader::session(const QString& sessionId) const {
  return db_.sessionsDao().getSessionById(sessionId);
}

std::optional<SessionModel> SessionReader::sessionIncludingDeleted(const QString& sessionId) const {
  return db_.sessionsDao().getSessionByIdIncludingDeleted(sessionId);
}

std::optional<SessionModel> SessionReader::sessionByReservation(const QString& reservationId) const {
  // The clause has no is_deleted test, unlike the one in runningSessions().
  return db_.sessions().lookup("WHERE reservation_id = ?", {reservationId});
}

std::vector<SessionModel> SessionReader::runningSessions() const {
  // These two statuses are the ones SessionPlanner::isRunning() accepts; a change to one has to be
  // made in the other.
  return db_.sessions().list("WHERE is_deleted = 0 AND status IN ('active', 'paused')");
}

std::vector<SessionModel> SessionReader::sessionsBetween(const DateTime& from, const DateTime& to) const {
  return db_.sessionsDao().getSessionsByDateRange(from, to);
}

// The rowid settles ties, which keeps pages free of repeats and gaps. If rows 7 and 9 ended at the
// same moment, 9 comes first and the page after 9 starts at 7. An `afterSessionId` that matches no
// row makes the comparison NULL, so the page is empty.
std::vector<SessionModel> SessionReader::latestCompleted(int limit, const std::optional<QString>& afterSessionId) const {
  // "+status" keeps the planner off the status index, which would sort every completed session.
  if (!afterSessionId) {
    // julianday() turns the stored end into a number, so the order follows time and not the way
    // the text is written.
    return db_.sessions().list("WHERE +status = 'completed' AND is_deleted = 0 AND end_time IS NOT NULL "
                               "ORDER BY julianday(end_time) DESC, rowid DESC LIMIT ?",
                               {int64_t{limit}});
  }
  // After a session by its place in the order, so a session ending meanwhile moves no page.
  return db_.sessions().list("WHERE +status = 'completed' AND is_deleted = 0 AND end_time IS NOT NULL "
                             "AND (julianday(end_time), rowid) < "
                             "(SELECT julianday(end_time), rowid FROM sessions WHERE id = ?) "
                             "ORDER BY julianday(end_time) DESC, rowid DESC LIMIT ?",
                             {*afterSessionId, int64_t{limit}});
}

std::optional<ResourceModel> SessionReader::resource(const QString& resourceId) const {
  return db_.resourcesDao().getResourceById(resourceId);
}

std::vector<ResourceModel> SessionReader::allResources() const { return db_.resourcesDao().getAllResources(); }

std::optional<ReservationModel> SessionReader::reservation(const QString& reservationId) const {
  return db_.reservationsDao().getReservationById(reservationId);
}

std::optional<ActivityModel> SessionReader::activity(const QString& activityId) const {
  return db_.activitiesDao().getById(activityId);
}

std::vector<PricingPlanModel> SessionReader::selectablePlans(const QString& resourceId) const {
  return db_.resourcePricingOptionsDao().getSelectablePlans(resourceId);
}

std::optional<CustomerModel> SessionReader::customer(const QString& customerId) const {
  return db_.customersDao().getCustomerById(customerId);
}

bool SessionReader::isActiveUser(const QString& userId, bool mustBeAdmin) const {
  // An account whose stored data cannot be mapped counts as not active. Other exceptions are not
  // caught here and reach the caller.
  try {
    const std::optional<ActingAccount> account = activeActorNow(db_, userId);
    return account && (!mustBeAdmin || account->role == UserRole::admin);
  } catch (const DataMappingError&) {
    return false;
  }
}

int64_t SessionReader::voidGraceSeconds() const {
  const std::optional<SettingModel> setting = db_.settingsDao().getSetting(QStringLiteral("session_void_grace_seconds"));
  if (!setting) return 60;
  bool ok = false;
  // " 90 " gives 90 and "0" gives 0, while empty text, "abc" or a number too large for 64 bits
  // leaves `ok` false and falls back to 60.
  const qlonglong value = setting->value.trimmed().toLongLong(&ok);
  return ok ? value : 60;
}

std::optional<QString> SessionReader::currentOpenShiftId() const { return db_.shiftsDao().getCurrentOpenShiftId(); }

std::vector<std::pair<CafeteriaOrderModel, std::vector<CafeteriaOrderItemModel>>> SessionReader::billableOrders(
    const QString& sessionId) const {
  std::vector<std::pair<CafeteriaOrderModel, std::vector<CafeteriaOrderItemModel>>> orders;
  // Runs one item query per order; an order without items stays in the result with an empty list.
  for (const CafeteriaOrderModel& order : db_.cafeteriaOrdersDao().getBillableOrdersBySessionId(sessionId)) {
    orders.emplace_back(order, db_.cafeteriaOrderItemsDao().getItemsByOrderId(order.id));
  }
  return orders;
}

std::vector<TransactionModel> SessionReader::sessionCharges(const QString& sessionId) const {
  return db_.transactionsDao().getSessionChargesBySessionId(sessionId);
}

// Charges and orders come from separate queries, so it takes the caller's transaction to make them
// describe the same moment.
StoredBill SessionReader::storedBill(const QString& sessionId) const {
  std::vector<TransactionModel> charges = sessionCharges(sessionId);
  return storedBill(std::move(charges), billableOrders(sessionId));
}

StoredBill SessionReader::storedBill(
    std::vector<TransactionModel> charges,
    std::vector<std::pair<CafeteriaOrderModel, std::vector<CafeteriaOrderItemModel>>> orders) const {
  StoredBill bill;
  bill.charges.reserve(charges.size());
  for (TransactionModel& charge : charges) {
    // The items must be read before the charge is moved below, because the query needs its id.
    // Sorting by rowid keeps the items in the order they were written.
    std::vector<TransactionItemModel> items =
        db_.transactionItems().list("WHERE transaction_id = ? ORDER BY rowid", {charge.id});
    bill.charges.emplace_back(std::move(charge), std::move(items));
  }
  bill.orders = std::move(orders);
  return bill;
}

// The orders are queried only when there are no charges. Both sources are the ones storedBill()
// reads, but no items are loaded, as presence alone decides.
bool SessionReader::hasTabItems(const QString& sessionId) const {
  return !db_.transactionsDao().getSessionChargesBySessionId(sessionId).empty() ||
         !db_.cafeteriaOrdersDao().getBillableOrdersBySessionId(sessionId).empty();
}

}  // namespace orvanta
