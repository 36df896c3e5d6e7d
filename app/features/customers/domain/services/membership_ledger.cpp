/*
 * Answers membership questions by reading a merge family's rows and turning them into entities.
 * The active lookup walks the list that historyFor has sorted, so that order also decides which of
 * two overlapping memberships wins.
 */
#include "features/customers/domain/services/membership_ledger.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/dao_support.h"
#include "core/database/tables/customer_memberships_table.h"

#include <algorithm>

namespace orvanta {

CustomerMembership MembershipLedger::toEntity(const CustomerMembershipModel& row) {
  return {row.id,        row.customerId, row.discountPercent, row.startsAt,  row.expiresAt,   row.createdBy,
          row.createdAt, row.reason,     row.revokedAt,       row.revokedBy, row.revokeReason};
}

std::vector<CustomerMembership> MembershipLedger::historyFor(const QString& customerId) const {
  const QString id = customerId.trimmed();
  if (id.isEmpty()) return {};
  SqlArgs args;
  // The filter text and args are built in one step and belong together: list needs both from the
  // same familyFilter call.
  const std::string filter = dao::familyFilter(CustomerIdentityResolver(db_).familyOf(id), args);
  std::vector<CustomerMembership> memberships;
  for (const CustomerMembershipModel& row : db_.customerMemberships().list("WHERE " + filter + " AND is_deleted = 0", args)) {
    memberships.push_back(toEntity(row));
  }
  // Compared as instants, not as stored texts, which carry the zone offset of their time.
  std::stable_sort(memberships.begin(), memberships.end(), [](const CustomerMembership& a, const CustomerMembership& b) {
    // Equal starts fall through to the grant time; rows equal in both keep the order the query
    // gave, because the sort is stable.
    if (a.startsAt != b.startsAt) return a.startsAt > b.startsAt;
    return a.createdAt > b.createdAt;
  });
  return memberships;
}

std::optional<CustomerMembership> MembershipLedger::activeFor(const QString& customerId,
                                                              const std::optional<DateTime>& now) const {
  if (customerId.trimmed().isEmpty()) return std::nullopt;
  const DateTime at = now.value_or(DateTime::now());
  // The first hit wins because the list runs newest start first: of memberships starting on day 10
  // and day 40, both active on day 50, the day 40 one is returned.
  for (const CustomerMembership& m : historyFor(customerId)) {
    if (m.isActiveAt(at)) return m;
  }
  return std::nullopt;
}

std::optional<CustomerMembership> MembershipLedger::byId(const QString& membershipId) const {
  const auto row = db_.customerMemberships().lookup("WHERE id = ?", {membershipId});
  if (!row) return std::nullopt;
  return toEntity(*row);
}

}  // namespace orvanta
