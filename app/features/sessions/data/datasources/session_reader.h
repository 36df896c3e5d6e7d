#pragma once

#include "core/database/tables/customers_table.h"
#include "core/database/tables/settings_table.h"
#include "features/sessions/data/datasources/session_planner.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

class AppDatabase;

// The sessions' queries. Worker only, inside the caller's transaction when one is open; engine
// errors pass up.
class SessionReader {
 public:
  explicit SessionReader(AppDatabase& db);

  [[nodiscard]] std::optional<SessionModel> session(const QString& sessionId) const;
  [[nodiscard]] std::optional<SessionModel> sessionIncludingDeleted(const QString& sessionId) const;
  [[nodiscard]] std::optional<SessionModel> sessionByReservation(const QString& reservationId) const;
  [[nodiscard]] std::vector<SessionModel> runningSessions() const;
  [[nodiscard]] std::vector<SessionModel> sessionsBetween(const DateTime& from, const DateTime& to) const;
  // The `limit` completed sessions that ended last, latest first; with `afterSessionId`, those that
  // follow that session in this order (the next page of a history).
  [[nodiscard]] std::vector<SessionModel> latestCompleted(int limit,
                                                          const std::optional<QString>& afterSessionId = {}) const;

  [[nodiscard]] std::optional<ResourceModel> resource(const QString& resourceId) const;
  [[nodiscard]] std::vector<ResourceModel> allResources() const;
  [[nodiscard]] std::optional<ReservationModel> reservation(const QString& reservationId) const;
  [[nodiscard]] std::optional<ActivityModel> activity(const QString& activityId) const;
  [[nodiscard]] std::vector<PricingPlanModel> selectablePlans(const QString& resourceId) const;
  [[nodiscard]] std::optional<CustomerModel> customer(const QString& customerId) const;
  // An existing, not deleted, active account, optionally an administrator.
  [[nodiscard]] bool isActiveUser(const QString& userId, bool mustBeAdmin) const;
  // "session_void_grace_seconds", 60 when unset or unreadable.
  [[nodiscard]] int64_t voidGraceSeconds() const;
  [[nodiscard]] std::optional<QString> currentOpenShiftId() const;

  // The session's billable cafeteria orders with their items.
  [[nodiscard]] std::vector<std::pair<CafeteriaOrderModel, std::vector<CafeteriaOrderItemModel>>> billableOrders(
      const QString& sessionId) const;
  [[nodiscard]] std::vector<TransactionModel> sessionCharges(const QString& sessionId) const;
  // Charges with their items, then orders with theirs.
  [[nodiscard]] StoredBill storedBill(const QString& sessionId) const;
  // The same tab over `charges` and `orders` read before: only the charges' items are read.
  [[nodiscard]] StoredBill storedBill(
      std::vector<TransactionModel> charges,
      std::vector<std::pair<CafeteriaOrderModel, std::vector<CafeteriaOrderItemModel>>> orders) const;
  // Whether a point-of-sale charge or a billable cafeteria order is on the session's tab.
  [[nodiscard]] bool hasTabItems(const QString& sessionId) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
