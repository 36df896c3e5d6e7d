#pragma once

#include "core/security/approval_grants.h"
#include "core/error/result.h"

#include <QString>

#include <memory>

namespace orvanta {

class AuthenticateUser;

// A manager's approval as the approver check gives it: who approved, and the grant that lets one
// write act on it once.
struct IssuedApproval {
  QString approverId;
  ApprovalGrant grant{};
};

// The only issuer of approval grants. It checks the approver as a login does (a wrong password
// counts toward the approver's lockout, a success stores the last login time; the signed-in user
// does not change), then the scope's right by the approver's role and the grants remembered for
// him, and only then issues a grant bound to him and to the scope. A refusal is a failure: the
// authentication's own, or a PermissionFailure carrying `notAuthorized` for a missing right.
// The write that receives the grant consumes it and reads the approver's right again.
class ApproverCheck {
 public:
  explicit ApproverCheck(std::shared_ptr<AuthenticateUser> authenticate,
                         std::shared_ptr<ApprovalGrants> grants = ApprovalGrants::shared());

  [[nodiscard]] Future<IssuedApproval> check(const QString& username, const QString& password,
                                             const ApprovalScope& scope, const QString& notAuthorized) const;

 private:
  std::shared_ptr<AuthenticateUser> authenticate_;
  std::shared_ptr<ApprovalGrants> grants_;
};

}  // namespace orvanta
