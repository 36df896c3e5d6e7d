/*
 * Runs an approver check and folds its outcome into an AdminCredentialCheck, filled in the order
 * approver id, error message, grant.
 */
#include "features/customers/presentation/widgets/approver_credentials.h"

#include "features/users/domain/services/approver_check.h"

namespace orvanta {

QFuture<AdminCredentialCheck> checkApproverCredentials(const std::shared_ptr<AuthenticateUser>& authenticate,
                                                       const QString& username, const QString& password,
                                                       const ApprovalScope& scope, const QString& notAuthorized) {
  // The refusal comes in a finished future, so the caller handles it like an answer of the check.
  if (!authenticate) {
    return QtFuture::makeReadyFuture(AdminCredentialCheck{std::nullopt, QStringLiteral("تعذر التحقق من الاعتماد"), {}});
  }
  return ApproverCheck(authenticate)
      .check(username, password, scope, notAuthorized)
      .then([](const Result<IssuedApproval>& result) {
        // A refusal leaves the approver id empty, so message and id are never both set.
        if (result.isFailure()) return AdminCredentialCheck{std::nullopt, result.failure().message(), {}};
        return AdminCredentialCheck{result.value().approverId, std::nullopt, result.value().grant};
      });
}

}  // namespace orvanta
