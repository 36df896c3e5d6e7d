#pragma once

#include "core/error/failures.h"
#include "core/state/cubit.h"
#include "features/sessions/domain/usecases/settlement_correction_usecases.h"

#include <QFuture>

#include <memory>
#include <optional>

namespace orvanta {

struct SettlementCorrectionState {
  bool isSubmitting = false;
  std::optional<Failure> failure;
  std::optional<SettlementCorrectionResult> result;

  friend bool operator==(const SettlementCorrectionState&, const SettlementCorrectionState&) = default;
};

// Sends one correction at a time for the correction dialog; a second submission while one runs
// answers false at once. Every new state replaces the whole previous one.
class SettlementCorrectionCubit : public Cubit<SettlementCorrectionState> {
 public:
  SettlementCorrectionCubit(std::shared_ptr<ReverseSettlement> reverseSettlement,
                            std::shared_ptr<IssueSettlementCreditNote> issueCreditNote);

  // True once the correction was recorded.
  QFuture<bool> reverse(const QString& actorId, const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
                        const QString& reason, const std::vector<CreditNoteLine>& returnedLines, const QString& sessionId);
  QFuture<bool> creditNote(const QString& actorId,
                           const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
                           std::optional<int64_t> amount, const std::optional<std::vector<CreditNoteLine>>& lines,
                           const QString& reason, const QString& requestId, const QString& sessionId);

 private:
  QFuture<bool> watchSubmission(Future<SettlementCorrectionResult> future);

  std::shared_ptr<ReverseSettlement> reverseSettlement_;
  std::shared_ptr<IssueSettlementCreditNote> issueCreditNote_;
};

}  // namespace orvanta
