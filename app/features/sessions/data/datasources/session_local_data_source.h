#pragma once

#include "core/database/tables/cafeteria_order_items_table.h"
#include "core/database/tables/cafeteria_orders_table.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/utils/date_time.h"
#include "features/resources/domain/entities/resource.h"
#include "features/sessions/domain/entities/session.h"
#include "features/sessions/domain/entities/session_bill.h"
#include "features/sessions/domain/entities/session_params.h"
#include "core/database/ledgers/settlement_allocations.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

class AppDatabase;
class AuditLogger;
class Clock;
struct LockedPrice;

// The changes of one status write; an absent value keeps the stored one.
struct SessionUpdate {
  QString sessionId;
  SessionStatus status = SessionStatus::Active;
  std::optional<int64_t> accumulatedSeconds;
  std::optional<DateTime> endTime;
  std::optional<QString> endTrigger;
  std::optional<DateTime> lastObservedAt;
  std::optional<int64_t> totalCost;
  std::optional<QString> voidReason;
  std::optional<DateTime> voidedAt;
  std::optional<QString> voidedBy;
};

// What an ended session's receipt needs, taken inside the end's transaction.
struct EndedSession {
  Session session;
  int64_t coveredMinutes = 0;
  int64_t memberDiscount = 0;
  int64_t memberDiscountPercent = 0;
  QString paymentMethod;
  int64_t tax = 0;
  std::optional<std::vector<TenderPart>> tenderParts;
};

// The sessions' reads and writes on the database worker. Every command runs in one transaction
// (joined into the caller's when one is open) and throws the exceptions of the core conventions;
// nothing of a failed command stays written. Rights are read afresh inside each transaction.
// Amounts are piastres.
class SessionLocalDataSource {
 public:
  SessionLocalDataSource(AppDatabase& db, std::shared_ptr<const Clock> clock, std::shared_ptr<const AuditLogger> audit);

  // One time snapshot; true only when the clock was found gone backwards. Throws on failure
  // (DatabaseException "SESSION_SNAPSHOT_ERROR" for an engine error), so a command that takes it
  // first aborts instead of acting on stale time.
  bool snapshotSessionTime(const QString& sessionId) const;
  // The board's timer form: a failure is logged ("Failed to snapshot session time") and reads
  // as false.
  bool trySnapshotSessionTime(const QString& sessionId) const;

  Session updateSession(const SessionUpdate& update) const;

  Session startSession(const StartSessionParams& params) const;
  Session pauseSession(const QString& sessionId, const QString& actorId) const;
  Session resumeSession(const QString& sessionId, const QString& actorId) const;
  Session voidSession(const VoidSessionParams& params) const;
  EndedSession endSession(const EndSessionParams& params, int64_t taxRateBps) const;

  [[nodiscard]] SessionBill buildSessionBill(const Session& session, int64_t taxRateBps) const;
  // The allocation snapshot of the session's settlement, without ledger entry ids.
  [[nodiscard]] SettlementAllocations settlementSnapshot(const QString& sessionId, int64_t billTotal,
                                                         int64_t loyaltyDiscount, int64_t billTax,
                                                         int64_t memberDiscount, int64_t memberDiscountPercent,
                                                         const std::optional<QString>& membershipId) const;

  [[nodiscard]] std::optional<Session> getSessionById(const QString& sessionId) const;
  [[nodiscard]] std::vector<Session> getActiveSessions() const;
  [[nodiscard]] std::vector<Resource> getAllResources() const;
  [[nodiscard]] std::vector<Session> getSessionHistory(const DateTime& from, const DateTime& to) const;
  // The `limit` completed sessions that ended last, latest first (one read along the end-instant
  // index, however many sessions the file holds).
  [[nodiscard]] std::vector<Session> getLatestCompletedSessions(int limit,
                                                                const std::optional<QString>& afterSessionId = {}) const;
  [[nodiscard]] std::optional<Session> getSessionByReservationId(const QString& reservationId) const;

 private:
  Session createSession(const QString& resourceId, const QString& customerName,
                        const std::optional<QString>& customerId, const QString& employeeId,
                        const std::optional<QString>& reservationId, const QString& startTrigger,
                        const LockedPrice& price) const;
  Session changeRunningState(const QString& sessionId, const QString& actorId, bool pausing) const;
  bool takeSnapshot(const QString& sessionId) const;
  // The session row with its time brought up to now in memory, as a snapshot would write it;
  // none when there is no such row.
  [[nodiscard]] std::optional<SessionModel> observedSession(const QString& sessionId) const;
  // Applies `update` to `row` (the row as observed and not yet written; none reads it as
  // stored), writes it once and frees the resource on completion or cancellation.
  Session writeSessionUpdate(std::optional<SessionModel> row, const SessionUpdate& update) const;
  // The session's resource; DatabaseException "RESOURCE_NOT_FOUND" when it is gone.
  [[nodiscard]] ResourceModel billedResource(const Session& session) const;
  // The bill over the tab and the session row read before (`row` gives the membership).
  [[nodiscard]] SessionBill billOver(
      const Session& session, const ResourceModel& resource,
      const std::vector<std::pair<CafeteriaOrderModel, std::vector<CafeteriaOrderItemModel>>>& orders,
      const std::vector<TransactionModel>& charges, const std::optional<SessionModel>& row, int64_t taxRateBps) const;
  [[nodiscard]] DateTime nowLocal() const;

  AppDatabase& db_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<const AuditLogger> audit_;
};

}  // namespace orvanta
