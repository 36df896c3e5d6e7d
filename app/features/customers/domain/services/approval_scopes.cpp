/*
 * Builds the scopes that tie a grant to a permission and its exact subject; ids are trimmed so
 * stray blanks cannot make two scopes differ.
 */
#include "features/customers/domain/services/approval_scopes.h"

namespace orvanta {

ApprovalScope creditOverrideScope(const QString& customerId, int64_t amount) {
  return {Permission::overrideCreditLimit,
          {QStringLiteral("credit_override"), customerId.trimmed(), QString::number(amount)}};
}

ApprovalScope packageRefundScope(const QString& customerPackageId) {
  return {Permission::refundPackages, {QStringLiteral("package_refund"), customerPackageId.trimmed()}};
}

}  // namespace orvanta
