/*
 * Holds the column list of customers and passes it to the table macro. Contact details are
 * optional, while the visit, play time, spending, points and free minute counters start at 0, so a
 * new customer needs little more than an id and a name. Credit is off by default, with a limit of
 * 0 and no terms. A merged customer stays in the same table and points at another customer through
 * merged_into_id, a reference from the table to itself; on an unmerged row that column and
 * merged_at are null.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// One customer. Debt, points, memberships and prepaid minutes live in their own tables and are read
// over the merge family (the canonical row and every row whose merged_into_id names it). Archived
// and merged rows keep is_deleted 1 for good; no writer deletes a row. The column CHECKs on the
// credit settings run in SQL only.
#define ORVANTA_CUSTOMERS_COLUMNS(X)                                                                                                                      \
  X(id, QString, "id", .length(36, 36))                                                                                                                   \
  X(name, QString, "name", .length(1, 200))                                                                                                               \
  X(phone, std::optional<QString>, "phone", .length(1, 50))                                                                                               \
  X(email, std::optional<QString>, "email", .length(1, 200))                                                                                              \
  X(birthDate, std::optional<DateTime>, "birth_date", )                                                                                                   \
  X(totalVisits, int64_t, "total_visits", .defaultValue(0))                                                                                               \
  X(totalPlaySeconds, int64_t, "total_play_seconds", .defaultValue(0))                                                                                    \
  X(totalSpent, int64_t, "total_spent", .defaultValue(0))                                                                                                 \
  X(loyaltyPoints, int64_t, "loyalty_points", .defaultValue(0))                                                                                           \
  X(freeMinutesBalance, int64_t, "free_minutes_balance", .defaultValue(0))                                                                                \
  X(tier, QString, "tier", .length(1, 50).defaultValue("regular"))                                                                                        \
  X(vipDiscountPercent, double, "vip_discount_percent", .defaultValue(0.0))                                                                               \
  X(creditEnabled, bool, "credit_enabled", .defaultValue(false))                                                                                          \
  X(creditLimit, int64_t, "credit_limit", .defaultValue(0).checkExpr("\"credit_limit\" >= 0"))                                                            \
  X(creditTermsDays, std::optional<int64_t>, "credit_terms_days", .checkExpr("\"credit_terms_days\" BETWEEN 1 AND 365 OR \"credit_terms_days\" IS NULL")) \
  X(lastVisitAt, std::optional<DateTime>, "last_visit_at", )                                                                                              \
  X(notes, std::optional<QString>, "notes", )                                                                                                             \
  X(createdAt, DateTime, "created_at", )                                                                                                                  \
  X(updatedAt, DateTime, "updated_at", )                                                                                                                  \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                                                                                                     \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))                                                                                                  \
  X(mergedIntoId, std::optional<QString>, "merged_into_id", .references("customers", "id"))                                                               \
  X(mergedAt, std::optional<DateTime>, "merged_at", )

// The four parameters are the columns that are required and have no default. A customer inserted
// with these alone is a "regular" one with no VIP discount, credit switched off and is_deleted
// false. Giving credit takes more than the flag, since the limit also starts at 0. The checks
// accept a limit of 0 and refuse -1; for the terms they accept 1, 365 or null and refuse 0 and
// 366. Null terms mean that no number of days is stored, so readers must handle it apart from a
// number. A new column that is neither optional nor defaulted has to be added to this signature
// and its definition.
ORVANTA_DECLARE_TABLE(Customers, CustomerModel, CustomersCompanion, ORVANTA_CUSTOMERS_COLUMNS,
                      static CustomersCompanion insert(QString id, QString name, DateTime createdAt,
                                                       DateTime updatedAt);)

}  // namespace orvanta
