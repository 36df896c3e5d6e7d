#pragma once

#include "core/database/tender_split.h"
#include "features/sessions/domain/entities/settlement_correction.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;
class AuditLogger;
class Clock;
class SettlementCorrectionHook;
class StockMutationPort;

// Reading and writing settlement corrections on the database worker. A correction is one
// transaction (joined into the caller's when one is open): its "return" rows, the stock it
// returns and the item rows, the audit row and every hook's ledger work; any exception rolls all
// of it back. Throws the exceptions of the core conventions, with the codes the correction
// dialog tells apart. Amounts are piastres, positive in the objects, negated on disk.
//
// A settlement whose allocation snapshot cannot be read is neither summarised nor corrected:
// ConflictException "SETTLEMENT_SNAPSHOT_UNREADABLE", rather than guessing at its lines.
class SettlementCorrectionLocalDataSource {
 public:
  static constexpr const char* kSnapshotUnreadable = "SETTLEMENT_SNAPSHOT_UNREADABLE";

  SettlementCorrectionLocalDataSource(AppDatabase& db, std::shared_ptr<const Clock> clock,
                                      std::shared_ptr<const AuditLogger> audit, std::shared_ptr<StockMutationPort> stock,
                                      std::vector<std::shared_ptr<SettlementCorrectionHook>> hooks);

  // For display: with the actors' names, the tender parts of a mixed settlement and the
  // on-account customer's current debt. Writes nothing.
  [[nodiscard]] SettlementCorrectionSummary getSummary(const QString& sessionId) const;
  // The summaries of many sessions at once, by session id, read in a few queries for all of them.
  // A session whose summary cannot be read (no settlement, an unreadable snapshot) is left out.
  [[nodiscard]] std::map<QString, SettlementCorrectionSummary> getSummaries(const std::vector<QString>& sessionIds) const;

  SettlementCorrection issueCreditNote(const QString& actorId,
                                       const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
                                       std::optional<int64_t> amount,
                                       const std::optional<std::vector<CreditNoteLine>>& lines, const QString& reason,
                                       const QString& requestId, const QString& sessionId) const;
  SettlementCorrection reverseSettlement(const QString& actorId,
                                         const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
                                         const QString& reason, const std::vector<CreditNoteLine>& returnedLines,
                                         const QString& sessionId) const;

  // The cost of `units` more returned units of `line`, negative; none without a cost snapshot or
  // basis. Successive returns of one line add up to its whole cost (products in 128 bits).
  [[nodiscard]] static std::optional<int64_t> reversalCost(const CorrectableLine& line, int64_t units);

  // One correction command as the two entry points hand it on.
  struct Request;

 private:
  SettlementCorrection correct(const Request& request) const;

  AppDatabase& db_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<const AuditLogger> audit_;
  std::shared_ptr<StockMutationPort> stock_;
  std::vector<std::shared_ptr<SettlementCorrectionHook>> hooks_;
};

}  // namespace orvanta
