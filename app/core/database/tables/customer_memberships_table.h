/*
 * Holds the column list of customer memberships and passes it to the table macro. A grant and its
 * revocation share one row: the three revocation columns are optional, so a new membership starts
 * without them. The customer, the creating user and the revoking user are RESTRICT references, so
 * none of them can be deleted while a membership names them. The discount range, the period and
 * the non-blank reason are enforced by table constraints given at the table's definition, not by
 * this list.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// A whole-percent discount (1..50) granted to a customer for [starts_at, expires_at). Written once
// and revoked at most once; the membership guards refuse any change of its terms, any change of a
// revocation and every delete.
#define ORVANTA_CUSTOMER_MEMBERSHIPS_COLUMNS(X)                                                             \
  X(id, QString, "id", .length(36, 36))                                                                     \
  X(customerId, QString, "customer_id", .length(36, 36).references("customers", "id", "RESTRICT"))          \
  X(discountPercent, int64_t, "discount_percent", )                                                         \
  X(startsAt, DateTime, "starts_at", )                                                                      \
  X(expiresAt, DateTime, "expires_at", )                                                                    \
  X(createdBy, QString, "created_by", .length(36, 36).references("users", "id", "RESTRICT"))                \
  X(reason, QString, "reason", )                                                                            \
  X(revokedAt, std::optional<DateTime>, "revoked_at", )                                                     \
  X(revokedBy, std::optional<QString>, "revoked_by", .length(36, 36).references("users", "id", "RESTRICT")) \
  X(revokeReason, std::optional<QString>, "revoke_reason", )                                                \
  X(createdAt, DateTime, "created_at", )                                                                    \
  X(updatedAt, DateTime, "updated_at", )                                                                    \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                                                       \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))

// startsAt and expiresAt have the same type, so the compiler accepts them in the wrong order; the
// expires_at > starts_at check then refuses the row. customerId, createdBy and reason are all
// strings as well. The revocation fields are not parameters, which keeps a fresh grant unrevoked
// unless the caller assigns them.
ORVANTA_DECLARE_TABLE(CustomerMemberships, CustomerMembershipModel, CustomerMembershipsCompanion, ORVANTA_CUSTOMER_MEMBERSHIPS_COLUMNS,
                      static CustomerMembershipsCompanion insert(QString id, QString customerId,
                                                                 int64_t discountPercent, DateTime startsAt,
                                                                 DateTime expiresAt, QString createdBy,
                                                                 QString reason, DateTime createdAt,
                                                                 DateTime updatedAt);)

}  // namespace orvanta
