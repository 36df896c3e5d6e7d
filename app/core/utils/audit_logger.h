#pragma once

#include "core/security/audit_log.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

class AuditRepository;

// One typed audit operation per audited event of sessions, stock, reservations and tournaments.
//
// Every operation runs synchronously on the database worker, inside the transaction of the action
// it records and after that action's writes, and goes through the audit repository's in-transaction
// form. When the row cannot be written, the money, session and stock operations throw a
// DatabaseException with the repository's message and the code "AUDIT_LOG_FAILED", so the caller's
// transaction rolls back and the action fails as a whole. `logUpdate` and `logDeletion` drop such a
// failure (the row's own savepoint has undone it) and the action goes on without its row.
//
// Amounts are whole piastres. JSON keys are written in the order listed on each record.
class AuditLogger {
 public:
  explicit AuditLogger(AuditRepository& repository);

  struct Update {
    QString entityType;
    QString entityId;
    std::optional<AuditValues> oldValue = std::nullopt;
    std::optional<AuditValues> newValue = std::nullopt;
    QString userId;
  };
  struct Deletion {  // of a product
    QString productId;
    std::optional<AuditValues> oldValue = std::nullopt;
    QString userId;
  };
  struct SessionStart {  // new: resource_id, customer_name, locked_hourly_rate_piastres, action "start"
    QString sessionId;
    QString resourceId;
    std::optional<QString> customerName = std::nullopt;
    int64_t lockedHourlyRatePiastres = 0;
    QString userId;
  };
  struct ReservationSessionStart {  // old: status; new: status "completed", action "mark_completed", session_id
    QString reservationId;
    QString sessionId;
    QString statusBefore;
    QString userId;
  };
  struct SessionEnd {  // new: action "end", total_cost_piastres, billable_minutes
    QString sessionId;
    int64_t totalCostPiastres = 0;
    int64_t billableMinutes = 0;
    QString userId;
  };
  struct SessionCancellation {  // new: action "cancel", reason, billable_seconds, voided_by
    QString sessionId;
    QString reason;
    int64_t billableSeconds = 0;
    QString voidedBy;
    QString userId;
  };
  struct InventoryAdjustment {  // old: quantity; new: quantity, reason, movement_type "stock_count"
    QString productId;
    int64_t quantityBefore = 0;
    int64_t countedQuantity = 0;
    QString reason;
    QString userId;
  };
  struct TabItemVoid {  // new: session_id, amount, reason, items
    QString transactionId;  // the voided session charge
    QString sessionId;
    int64_t amountPiastres = 0;
    QString reason;
    OrderedJson items = OrderedJson::array();  // objects: product_id, product_name, quantity, total
    QString userId;
  };
  struct TournamentRefund {  // new: participant_id, tournament_id, fee_transaction_id, amount, payment_method, reason
    QString refundTransactionId;
    QString participantId;
    QString tournamentId;
    QString feeTransactionId;
    int64_t amountPiastres = 0;
    QString paymentMethod;
    QString reason;
    QString userId;
  };
  struct SettlementCorrection {  // new: kind, session_id, settlement_id, amount, tax, payment_method,
                                 // reason, lines, restocked, status_before, status_after
    QString correctionId;        // the correction's new transaction
    QString kind;                // "full" for a reversal, "partial" otherwise
    QString sessionId;
    QString settlementId;
    int64_t amountPiastres = 0;
    int64_t taxPiastres = 0;
    QString paymentMethod;
    QString reason;
    OrderedJson lines = OrderedJson::array();  // objects: source_line_ref, product_id, quantity, restocked
    bool restocked = false;
    QString statusBefore;
    QString statusAfter;
    QString userId;
  };

  void logUpdate(const Update& event) const;
  void logDeletion(const Deletion& event) const;
  void logSessionStart(const SessionStart& event) const;
  void logReservationSessionStart(const ReservationSessionStart& event) const;
  void logSessionEnd(const SessionEnd& event) const;
  void logSessionCancellation(const SessionCancellation& event) const;
  void logInventoryAdjustment(const InventoryAdjustment& event) const;
  void logTabItemVoid(const TabItemVoid& event) const;
  void logTournamentRefund(const TournamentRefund& event) const;
  void logSettlementCorrection(const SettlementCorrection& event) const;

 private:
  void writeOrThrow(AuditAction action, const QString& entityType, const QString& entityId,
                    std::optional<AuditValues> oldValue, AuditValues newValue, const QString& userId) const;
  void writeOrDrop(AuditAction action, const QString& entityType, const QString& entityId,
                   std::optional<AuditValues> oldValue, std::optional<AuditValues> newValue,
                   const QString& userId) const;

  AuditRepository& repository_;  // not owned; the registry keeps it for the process
};

}  // namespace orvanta
