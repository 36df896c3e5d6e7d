#pragma once

#include "core/security/approval_grants.h"

#include <QString>

#include <cstdint>

namespace orvanta {

// What a manager approves in the customer feature. The approver check issues its grant for one of
// these and the write consumes it for the one it is about to write, so both sides build it here.

// `amount` piastres on the account of `customerId` (the surviving customer) above its limit.
[[nodiscard]] ApprovalScope creditOverrideScope(const QString& customerId, int64_t amount);
// The refund of one customer package by another method than its sale's.
[[nodiscard]] ApprovalScope packageRefundScope(const QString& customerPackageId);

}  // namespace orvanta
