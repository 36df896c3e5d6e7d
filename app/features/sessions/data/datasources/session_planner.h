#pragma once

#include "core/database/ledgers/package_ledger.h"
#include "core/database/ledgers/transaction_rows_writer.h"
#include "core/database/tables/activities_table.h"
#include "core/database/tables/cafeteria_order_items_table.h"
#include "core/database/tables/cafeteria_orders_table.h"
#include "core/database/tables/pricing_plans_table.h"
#include "core/database/tables/reservations_table.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"
#include "features/customers/domain/entities/customer_membership.h"
#include "features/sessions/data/datasources/session_local_data_source.h"
#include "features/sessions/domain/services/settlement_allocation.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

// The price a session locks at its start.
struct LockedPrice {
  QString planId;
  QString planName;
  QString activityName;
  int64_t hourlyRate = 0;
  int64_t minimumCharge = 0;
  int64_t roundingMinutes = 1;
  bool fixed = false;
  std::optional<int64_t> fixedPrice;
};

// A session's tab as stored: its point-of-sale charges and its billable cafeteria orders, each
// with its items in the order written.
struct StoredBill {
  std::vector<std::pair<TransactionModel, std::vector<TransactionItemModel>>> charges;
  std::vector<std::pair<CafeteriaOrderModel, std::vector<CafeteriaOrderItemModel>>> orders;
};

// What starting a session asks for once a reservation had its say: the customer, the name and
// phone typed or reserved, and the pricing option.
struct StartChoice {
  std::optional<QString> customerId;
  std::optional<QString> customerName;
  std::optional<QString> customerPhone;
  std::optional<QString> planId;
};

// The sessions' computations over rows read before: time snapshots, status changes, the price a
// start locks, the bill, the settlement's allocation snapshot and row. No database; the failures
// are the AppExceptions the data source throws. Amounts in piastres.
class SessionPlanner {
 public:
  SessionPlanner() = delete;

  [[nodiscard]] static std::optional<QString> trimmedOrNone(const std::optional<QString>& text);
  // Active or paused.
  [[nodiscard]] static bool isRunning(const QString& status);
  // The kitchen had not completed an order of that status: its items may still go back to stock.
  [[nodiscard]] static bool isKitchenOpen(const QString& status);
  [[noreturn]] static void throwNotFound();

  // ---- Time ----
  struct Observation {
    bool rolledBack = false;
    DateTime anchor;
    int64_t deltaMicros = 0;
  };
  // Moves a running session's row (of `status`) to `nowUtc`: an active one gains the whole
  // seconds since its anchor; a clock gone backwards marks it suspicious and keeps the anchor.
  [[nodiscard]] static Observation observe(SessionModel& row, SessionStatus status, const DateTime& nowUtc);
  static void apply(SessionModel& row, const SessionUpdate& update, const DateTime& now);

  // ---- Start ----
  // The request against its reservation: the reservation's customer and option win, and a
  // reservation that is not pending or confirmed, or names another resource or option, refuses.
  [[nodiscard]] static StartChoice choiceOf(const StartSessionParams& p, const std::optional<QString>& reservationId,
                                            const std::optional<ReservationModel>& reservation, const QString& resourceId,
                                            const QString& alreadyStarted);
  [[nodiscard]] static QString unavailableText(const ResourceModel& resource);
  // The option asked for among the selectable ones; without one, the resource's own, or the only one.
  [[nodiscard]] static const PricingPlanModel& choosePlan(const std::vector<PricingPlanModel>& selectable,
                                                          const ResourceModel& resource,
                                                          const std::optional<QString>& planId);
  [[nodiscard]] static LockedPrice lockPrice(const PricingPlanModel& plan, const std::optional<ActivityModel>& activity);
  [[nodiscard]] static SessionsCompanion sessionRow(const QString& id, const QString& resourceId,
                                                    const QString& customerName, const std::optional<QString>& customerId,
                                                    const QString& employeeId, const std::optional<QString>& reservationId,
                                                    const QString& startTrigger, const LockedPrice& price,
                                                    const std::optional<CustomerMembership>& membership,
                                                    const DateTime& now);

  // ---- The bill ----
  [[nodiscard]] static SessionBill bill(
      const Session& session, const QString& resourceName,
      const std::vector<std::pair<CafeteriaOrderModel, std::vector<CafeteriaOrderItemModel>>>& orders,
      const std::vector<TransactionModel>& charges, const std::vector<PlannedPackageUsage>& takes,
      const std::optional<SessionModel>& row, int64_t taxRateBps);
  // The tab as the settlement allocation takes it.
  [[nodiscard]] static std::pair<std::vector<SettledPosCharge>, std::vector<SettledCafeteriaOrder>> settledTab(
      const StoredBill& tab);
  [[nodiscard]] static SettlementAllocations snapshot(const StoredBill& tab, int64_t billTotal, int64_t loyaltyDiscount,
                                                      int64_t billTax, int64_t memberDiscount,
                                                      int64_t memberDiscountPercent,
                                                      const std::optional<QString>& membershipId);

  // ---- The end ----
  static void requireEndable(const SessionModel& row);
  // A mixed payment's parts against the amount due; whether any of it is cash.
  [[nodiscard]] static bool takesCash(const QString& method, const std::optional<std::vector<TenderPart>>& tenderParts,
                                      int64_t amountDue);
  [[nodiscard]] static TransactionRow settlementRow(const QString& settlementId, const QString& sessionId,
                                                    const EndSessionParams& p, const QString& employeeId,
                                                    int64_t amountDue, int64_t loyaltyDiscount, const SessionBill& bill,
                                                    const std::optional<SettlementAllocations>& snapshot,
                                                    const std::optional<QString>& shiftId,
                                                    const std::optional<QString>& customerId,
                                                    const std::optional<DateTime>& dueAt, const DateTime& stamp);
};

}  // namespace orvanta
