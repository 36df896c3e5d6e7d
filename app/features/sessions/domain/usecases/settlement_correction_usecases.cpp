/*
 * Checks correction requests before they reach the repository. Both calls trim their texts first,
 * then refuse a missing reason, then missing ids, and the credit note goes on to check its amount
 * and lines. The first failed check decides the message, and a refused request never touches the
 * repository.
 */
#include "features/sessions/domain/usecases/settlement_correction_usecases.h"

#include "core/error/future_result.h"
#include "core/utils/money_entry_limit.h"

namespace orvanta {

namespace {

const QString kReasonRequired = QStringLiteral("سبب التصحيح مطلوب");
const QString kIncomplete = QStringLiteral("بيانات التصحيح غير مكتملة");
const QString kAmountOrLines = QStringLiteral("حدد مبلغ الإشعار أو بنوده، وليس الاثنين معاً");
const QString kAmountPositive = QStringLiteral("مبلغ الإشعار يجب أن يكون موجباً");

// Wraps the refusal in a finished future, so callers handle it the same way as a failure from the
// repository.
Future<SettlementCorrectionResult> refuseCorrection(const QString& message, const char* code = "VALIDATION_ERROR") {
  return readyResult(Result<SettlementCorrectionResult>(ValidationFailure(message, QString::fromLatin1(code))));
}

}  // namespace

Future<SettlementCorrectionResult> IssueSettlementCreditNote::call(const IssueSettlementCreditNoteParams& p) const {
  const QString reason = p.reason.trimmed();
  if (reason.isEmpty()) return refuseCorrection(kReasonRequired, "VOID_REASON_REQUIRED");
  const QString sessionId = p.sessionId.trimmed();
  const QString actorId = p.actorId.trimmed();
  const QString requestId = p.requestId.trimmed();
  if (sessionId.isEmpty() || actorId.isEmpty() || requestId.isEmpty()) return refuseCorrection(kIncomplete);
  std::optional<std::vector<CreditNoteLine>> lines = p.lines;
  // An empty list counts as no lines: with an amount the note is valid, without one it is refused
  // below.
  if (lines && lines->empty()) lines.reset();
  // Equal answers mean that both or neither were given, and a note needs exactly one of the two.
  if (p.amount.has_value() == lines.has_value()) return refuseCorrection(kAmountOrLines);
  if (p.amount && *p.amount < 1) return refuseCorrection(kAmountPositive);
  // A note by lines passes an empty amount here; a returned failure ends the request.
  if (auto refused = entryLimitRefusal({p.amount})) return readyResult(Result<SettlementCorrectionResult>(*refused));
  return repository_->issueCreditNote(actorId, p.refundAllocation, p.amount, lines, reason, requestId, sessionId);
}

Future<SettlementCorrectionResult> ReverseSettlement::call(const ReverseSettlementParams& p) const {
  const QString reason = p.reason.trimmed();
  if (reason.isEmpty()) return refuseCorrection(kReasonRequired, "VOID_REASON_REQUIRED");
  const QString sessionId = p.sessionId.trimmed();
  const QString actorId = p.actorId.trimmed();
  if (sessionId.isEmpty() || actorId.isEmpty()) return refuseCorrection(kIncomplete);
  // The returned lines and the refund allocation go on as given; only the texts were checked.
  return repository_->reverseSettlement(actorId, p.refundAllocation, reason, p.returnedLines, sessionId);
}

}  // namespace orvanta
