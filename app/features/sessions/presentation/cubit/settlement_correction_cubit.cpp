/*
 * Submits a reversal or a credit note through its use case and publishes the outcome as state.
 * Both entry points follow one path: answer false if a submission is running, publish the
 * submitting state, then pass the use case's future to watchSubmission. That method turns the
 * result into a final state and a plain bool for the caller.
 */
#include "features/sessions/presentation/cubit/settlement_correction_cubit.h"

#include <QPromise>

namespace orvanta {

SettlementCorrectionCubit::SettlementCorrectionCubit(std::shared_ptr<ReverseSettlement> reverseSettlement,
                                                     std::shared_ptr<IssueSettlementCreditNote> issueCreditNote)
    : reverseSettlement_(std::move(reverseSettlement)), issueCreditNote_(std::move(issueCreditNote)) {}

QFuture<bool> SettlementCorrectionCubit::reverse(const QString& actorId,
                                                 const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
                                                 const QString& reason, const std::vector<CreditNoteLine>& returnedLines,
                                                 const QString& sessionId) {
  if (state().isSubmitting) return QtFuture::makeReadyFuture(false);
  // Published before the use case is called, so a second submission already meets isSubmitting and
  // is turned away.
  emitState({true, std::nullopt, std::nullopt});
  return watchSubmission(reverseSettlement_->call({sessionId, reason, actorId, returnedLines, refundAllocation}));
}

QFuture<bool> SettlementCorrectionCubit::creditNote(const QString& actorId,
                                                    const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
                                                    std::optional<int64_t> amount,
                                                    const std::optional<std::vector<CreditNoteLine>>& lines,
                                                    const QString& reason, const QString& requestId,
                                                    const QString& sessionId) {
  if (state().isSubmitting) return QtFuture::makeReadyFuture(false);
  emitState({true, std::nullopt, std::nullopt});
  return watchSubmission(
      issueCreditNote_->call({sessionId, requestId, reason, actorId, amount, lines, refundAllocation}));
}

// QPromise can only be moved, so the callback holds it through a shared pointer, which also keeps
// it alive after this method has returned.
QFuture<bool> SettlementCorrectionCubit::watchSubmission(Future<SettlementCorrectionResult> future) {
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  QFuture<bool> answer = promise->future();
  (void)watch(future, [this, promise](Result<SettlementCorrectionResult> result) {
    const bool recorded = result.isOk();
    if (recorded) {
      emitState({false, std::nullopt, result.value()});
    } else {
      emitState({false, result.failure(), std::nullopt});
    }
    // The final state is published before the promise is completed, so a caller that continues on
    // the answer already finds the result or failure in state().
    promise->addResult(recorded);
    promise->finish();
  });
  return answer;
}

}  // namespace orvanta
