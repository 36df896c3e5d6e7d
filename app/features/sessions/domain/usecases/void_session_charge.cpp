/*
 * Voids a point-of-sale charge on a session's tab after refusing blank input, with the reason
 * checked before the ids.
 */
#include "features/sessions/domain/usecases/void_session_charge.h"

#include "core/error/future_result.h"

namespace orvanta {

Future<void> VoidSessionCharge::call(const VoidSessionChargeParams& p) const {
  const QString reason = p.reason.trimmed();
  if (reason.isEmpty()) {
    // The refusal is a finished future with its own code, so callers can tell a missing reason
    // from incomplete ids.
    return readyResult(Result<void>(ValidationFailure(QStringLiteral("سبب الإلغاء مطلوب"), QStringLiteral("VOID_REASON_REQUIRED"))));
  }
  const QString transactionId = p.transactionId.trimmed();
  const QString employeeId = p.employeeId.trimmed();
  if (transactionId.isEmpty() || employeeId.isEmpty()) {
    return readyResult(Result<void>(ValidationFailure(QStringLiteral("بيانات الإلغاء غير مكتملة"))));
  }
  return repository_->voidSessionCharge(employeeId, transactionId, reason);
}

}  // namespace orvanta
