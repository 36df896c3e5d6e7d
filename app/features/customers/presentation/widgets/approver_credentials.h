#pragma once

#include "core/security/approval_grants.h"
#include "core/widgets/admin_approval.h"

#include <QFuture>
#include <QString>

#include <memory>

namespace orvanta {

class AuthenticateUser;

// The credential check of a manager's approval in the customer feature: the approver check over
// `authenticate` for `scope`, its refusal's message in place (`notAuthorized` for a missing
// right), and on success the approver's id with the grant issued for the scope. Without the
// sign-in's use case every check is refused with "تعذر التحقق من الاعتماد".
[[nodiscard]] QFuture<AdminCredentialCheck> checkApproverCredentials(const std::shared_ptr<AuthenticateUser>& authenticate,
                                                                    const QString& username, const QString& password,
                                                                    const ApprovalScope& scope,
                                                                    const QString& notAuthorized);

}  // namespace orvanta
