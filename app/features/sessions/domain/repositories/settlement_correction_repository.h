#pragma once

#include "core/database/tender_split.h"
#include "core/error/result.h"
#include "features/sessions/domain/entities/settlement_correction.h"

#include <map>
#include <optional>
#include <vector>

namespace orvanta {

// Corrections of session settlements: the summary the correction dialog shows, and the two
// commands that write a correction in one database transaction. A refused command writes nothing.
class SettlementCorrectionRepository {
 public:
  virtual ~SettlementCorrectionRepository() = default;

  virtual Future<SettlementCorrectionSummary> getSummary(const QString& sessionId) = 0;
  // The summaries of many sessions in one read, by session id; a session whose summary cannot be
  // read is left out.
  virtual Future<std::map<QString, SettlementCorrectionSummary>> getSummaries(const std::vector<QString>& sessionIds) = 0;
  // Exactly one of `amount` and `lines`. A request sent again with the same `requestId` finds the
  // note written the first time.
  virtual Future<SettlementCorrectionResult> issueCreditNote(
      const QString& actorId, const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
      std::optional<int64_t> amount, const std::optional<std::vector<CreditNoteLine>>& lines, const QString& reason,
      const QString& requestId, const QString& sessionId) = 0;
  // `returnedLines`: the units that physically came back to stock; may be empty.
  virtual Future<SettlementCorrectionResult> reverseSettlement(
      const QString& actorId, const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
      const QString& reason, const std::vector<CreditNoteLine>& returnedLines, const QString& sessionId) = 0;
};

}  // namespace orvanta
