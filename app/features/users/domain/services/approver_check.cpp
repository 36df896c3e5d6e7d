/*
 * Turns an approver's name and password into a grant for one write: the sign-in use case runs
 * first, the scope's right is tested on the account it returns, and the grant is issued only when
 * both pass.
 */
#include "features/users/domain/services/approver_check.h"

#include "core/error/failures.h"
#include "core/utils/permission_checker.h"
#include "features/users/domain/usecases/user_usecases.h"

namespace orvanta {

// A null `grants` falls back to the shared store.
ApproverCheck::ApproverCheck(std::shared_ptr<AuthenticateUser> authenticate, std::shared_ptr<ApprovalGrants> grants)
    : authenticate_(std::move(authenticate)), grants_(grants ? std::move(grants) : ApprovalGrants::shared()) {}

Future<IssuedApproval> ApproverCheck::check(const QString& username, const QString& password,
                                            const ApprovalScope& scope, const QString& notAuthorized) const {
  // The continuation captures copies and not `this`, so it can finish after the checker is gone.
  return authenticate_->call({username, password})
      .then([grants = grants_, scope, notAuthorized](Result<User> result) -> Result<IssuedApproval> {
        if (result.isFailure()) return result.failure();
        const User& user = result.value();
        const bool holds =
            PermissionChecker().hasPermission(user.role, scope.right, PermissionOverrides{std::nullopt, user.id});
        if (!holds) return PermissionFailure(notAuthorized);
        return IssuedApproval{user.id, grants->issue(user.id, scope)};
      });
}

}  // namespace orvanta
