/*
 * Turns typed audit events into rows handed to the repository. Each public method builds the JSON
 * for its event, picks the action and entity type, and passes them on to one of two private
 * writers. The writers make the same in-transaction repository call and differ only in how a
 * failed result is treated: writeOrThrow raises it, writeOrDrop logs a warning and returns. The
 * logger keeps no state between calls beyond its repository reference, so the caller must already
 * have its transaction open and its own writes done.
 */
#include "core/utils/audit_logger.h"

#include "core/error/exceptions.h"
#include "core/utils/logger.h"
#include "core/security/audit_repository.h"
#include "core/utils/ordered_json.h"

namespace orvanta {
namespace {

// An absent text becomes JSON null instead of a missing key, so readers of the row find the key
// either way. A present but empty string stays a string.
OrderedJson textOrNull(const std::optional<QString>& text) { return text ? OrderedJson(*text) : OrderedJson(nullptr); }

}  // namespace

AuditLogger::AuditLogger(AuditRepository& repository) : repository_(repository) {}

// Takes the new value as a plain AuditValues, so a caller can't leave it out; only the old value
// is optional. Both are taken by value and moved into the request, which lets callers hand over
// their freshly built objects without a copy.
void AuditLogger::writeOrThrow(AuditAction action, const QString& entityType, const QString& entityId,
                               std::optional<AuditValues> oldValue, AuditValues newValue,
                               const QString& userId) const {
  const Result<AuditLog> result = repository_.logAuditEventInTransaction(
      {.action = action, .entityId = entityId, .entityType = entityType, .userId = userId,
       .oldValue = std::move(oldValue), .newValue = std::move(newValue)});
  // A caller that catches this and commits anyway would keep the action without its audit row.
  if (result.isFailure()) throw DatabaseException(result.failure().message(), QStringLiteral("AUDIT_LOG_FAILED"));
}

// Differs from writeOrThrow in its signature too: the new value is optional here, because a
// deletion has none to record.
void AuditLogger::writeOrDrop(AuditAction action, const QString& entityType, const QString& entityId,
                              std::optional<AuditValues> oldValue, std::optional<AuditValues> newValue,
                              const QString& userId) const {
  const Result<AuditLog> result = repository_.logAuditEventInTransaction(
      {.action = action, .entityId = entityId, .entityType = entityType, .userId = userId,
       .oldValue = std::move(oldValue), .newValue = std::move(newValue)});
  if (result.isFailure()) {
    // The warning names the action, entity type and entity id, with the repository's message as
    // its detail. The old and new values are not logged, so they can't be recovered from this
    // line.
    Logger::warning(QStringLiteral("Audit row dropped: ") + auditActionName(action) + QLatin1Char(' ') + entityType +
                        QLatin1Char(' ') + entityId,
                    result.failure().message());
  }
}

// Passes the caller's entity type and values through unchanged; an absent old or new value stays
// absent.
void AuditLogger::logUpdate(const Update& e) const {
  writeOrDrop(AuditAction::update, e.entityType, e.entityId, e.oldValue, e.newValue, e.userId);
}

// The entity type is fixed to "product", so other kinds of entity can't be logged through this
// method. The old value is the record of what was removed.
void AuditLogger::logDeletion(const Deletion& e) const {
  writeOrDrop(AuditAction::delete_, QStringLiteral("product"), e.productId, e.oldValue, std::nullopt, e.userId);
}

// Filed as a `create` on the session. The start, end and cancel rows of one session share its id
// as entity id, and the "action" key inside the JSON tells them apart.
void AuditLogger::logSessionStart(const SessionStart& e) const {
  AuditValues v = AuditValues::object();
  v["resource_id"] = e.resourceId;
  v["customer_name"] = textOrNull(e.customerName);
  v["locked_hourly_rate_piastres"] = e.lockedHourlyRatePiastres;
  v["action"] = "start";
  writeOrThrow(AuditAction::create, QStringLiteral("session"), e.sessionId, std::nullopt, std::move(v), e.userId);
}

// The row belongs to the reservation, and the session it led to is linked through session_id. The
// new status is the literal "completed", not read from the event, so call this only where the
// reservation really gets that status. The caller must have saved statusBefore ahead of its own
// update.
void AuditLogger::logReservationSessionStart(const ReservationSessionStart& e) const {
  AuditValues before = AuditValues::object();
  before["status"] = e.statusBefore;
  AuditValues after = AuditValues::object();
  after["status"] = "completed";
  after["action"] = "mark_completed";
  after["session_id"] = e.sessionId;
  writeOrThrow(AuditAction::update, QStringLiteral("reservation"), e.reservationId, std::move(before),
               std::move(after), e.userId);
}

// Stored under the general `update` action, so the "action" value "end" is what marks it as the
// end of a session. No old value is recorded.
void AuditLogger::logSessionEnd(const SessionEnd& e) const {
  AuditValues v = AuditValues::object();
  v["action"] = "end";
  v["total_cost_piastres"] = e.totalCostPiastres;
  v["billable_minutes"] = e.billableMinutes;
  writeOrThrow(AuditAction::update, QStringLiteral("session"), e.sessionId, std::nullopt, std::move(v), e.userId);
}

// Two users may appear here: voided_by goes into the JSON, while userId goes into the row's own
// user field.
void AuditLogger::logSessionCancellation(const SessionCancellation& e) const {
  AuditValues v = AuditValues::object();
  v["action"] = "cancel";
  v["reason"] = e.reason;
  v["billable_seconds"] = e.billableSeconds;
  v["voided_by"] = e.voidedBy;
  writeOrThrow(AuditAction::sessionCancellation, QStringLiteral("session"), e.sessionId, std::nullopt, std::move(v),
               e.userId);
}

// Both quantities are absolute, not a difference: a count of 9 where 12 was expected stores 12 as
// old and 9 as new.
void AuditLogger::logInventoryAdjustment(const InventoryAdjustment& e) const {
  AuditValues before = AuditValues::object();
  before["quantity"] = e.quantityBefore;
  AuditValues after = AuditValues::object();
  after["quantity"] = e.countedQuantity;
  after["reason"] = e.reason;
  after["movement_type"] = "stock_count";
  writeOrThrow(AuditAction::inventoryAdjustment, QStringLiteral("product"), e.productId, std::move(before),
               std::move(after), e.userId);
}

// The entity is the transaction, so a search by session has to look at session_id inside the JSON.
// The items array is stored as the caller built it, with no check here.
void AuditLogger::logTabItemVoid(const TabItemVoid& e) const {
  AuditValues v = AuditValues::object();
  v["session_id"] = e.sessionId;
  v["amount"] = e.amountPiastres;
  v["reason"] = e.reason;
  v["items"] = e.items;
  writeOrThrow(AuditAction::tabItemVoid, QStringLiteral("transaction"), e.transactionId, std::nullopt, std::move(v),
               e.userId);
}

// The entity id is the refund's own transaction; the payment being refunded is found through
// fee_transaction_id.
void AuditLogger::logTournamentRefund(const TournamentRefund& e) const {
  AuditValues v = AuditValues::object();
  v["participant_id"] = e.participantId;
  v["tournament_id"] = e.tournamentId;
  v["fee_transaction_id"] = e.feeTransactionId;
  v["amount"] = e.amountPiastres;
  v["payment_method"] = e.paymentMethod;
  v["reason"] = e.reason;
  writeOrThrow(AuditAction::tournamentRefund, QStringLiteral("transaction"), e.refundTransactionId, std::nullopt,
               std::move(v), e.userId);
}

// Both statuses go into the new value and the old value stays empty, unlike
// logReservationSessionStart, which splits them. Code that compares old with new must read
// status_before and status_after here.
void AuditLogger::logSettlementCorrection(const SettlementCorrection& e) const {
  AuditValues v = AuditValues::object();
  v["kind"] = e.kind;
  v["session_id"] = e.sessionId;
  v["settlement_id"] = e.settlementId;
  v["amount"] = e.amountPiastres;
  v["tax"] = e.taxPiastres;
  v["payment_method"] = e.paymentMethod;
  v["reason"] = e.reason;
  v["lines"] = e.lines;
  v["restocked"] = e.restocked;
  v["status_before"] = e.statusBefore;
  v["status_after"] = e.statusAfter;
  writeOrThrow(AuditAction::settlementCorrection, QStringLiteral("transaction"), e.correctionId, std::nullopt,
               std::move(v), e.userId);
}

}  // namespace orvanta
