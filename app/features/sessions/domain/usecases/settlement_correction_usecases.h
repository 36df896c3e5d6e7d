/*
 * Declares the reads and writes for correcting a session's settlement. Summaries are read for one
 * session or for several at once, while a correction is either a credit note over part of the
 * settlement or a full reversal. Both writes share the result type and the repository interface,
 * and their parameter structs carry the rules on which fields must be set.
 */
#pragma once

#include "features/sessions/domain/repositories/settlement_correction_repository.h"

#include <memory>

namespace orvanta {

// Exactly one of amount and lines must be set, where an empty list counts as unset. The session,
// request, actor and reason must not be blank.
struct IssueSettlementCreditNoteParams {
  QString sessionId;
  QString requestId;  // one per correction request, reused when the same request is sent again
  QString reason;
  QString actorId;
  // At least 1 when set, and subject to the money entry limit.
  std::optional<int64_t> amount;  // piastres
  std::optional<std::vector<CreditNoteLine>> lines;
  std::optional<std::vector<RefundAllocationEntry>> refundAllocation;  // mixed settlements
};

// Has no amount, since a reversal covers the whole settlement, and no request id. The session,
// actor and reason must not be blank.
struct ReverseSettlementParams {
  QString sessionId;
  QString reason;
  QString actorId;
  std::vector<CreditNoteLine> returnedLines;  // units that physically came back to stock
  std::optional<std::vector<RefundAllocationEntry>> refundAllocation;
};

class GetSettlementCorrectionSummary {
 public:
  explicit GetSettlementCorrectionSummary(std::shared_ptr<SettlementCorrectionRepository> repository)
      : repository_(std::move(repository)) {}
  Future<SettlementCorrectionSummary> call(const QString& sessionId) const { return repository_->getSummary(sessionId); }

 private:
  std::shared_ptr<SettlementCorrectionRepository> repository_;
};

// Takes many sessions in a single repository call and answers with a map, so a caller looks each
// summary up by its key.
class GetSettlementCorrectionSummaries {
 public:
  explicit GetSettlementCorrectionSummaries(std::shared_ptr<SettlementCorrectionRepository> repository)
      : repository_(std::move(repository)) {}
  Future<std::map<QString, SettlementCorrectionSummary>> call(const std::vector<QString>& sessionIds) const {
    return repository_->getSummaries(sessionIds);
  }

 private:
  std::shared_ptr<SettlementCorrectionRepository> repository_;
};

// Checks the request before the repository sees it; texts go on trimmed.
class IssueSettlementCreditNote {
 public:
  explicit IssueSettlementCreditNote(std::shared_ptr<SettlementCorrectionRepository> repository)
      : repository_(std::move(repository)) {}
  Future<SettlementCorrectionResult> call(const IssueSettlementCreditNoteParams& params) const;

 private:
  std::shared_ptr<SettlementCorrectionRepository> repository_;
};

// Refuses a blank reason first, then a blank session or actor, before it calls the repository.
class ReverseSettlement {
 public:
  explicit ReverseSettlement(std::shared_ptr<SettlementCorrectionRepository> repository)
      : repository_(std::move(repository)) {}
  Future<SettlementCorrectionResult> call(const ReverseSettlementParams& params) const;

 private:
  std::shared_ptr<SettlementCorrectionRepository> repository_;
};

}  // namespace orvanta
