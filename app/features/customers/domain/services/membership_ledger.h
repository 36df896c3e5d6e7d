#pragma once

#include "features/customers/domain/entities/customer_membership.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;
struct CustomerMembershipModel;

// Reads memberships over a customer's merge family: whatever was granted to any member counts
// for the family. Only reads; checks no rights, so a session start may call activeFor inside its
// own transaction. Runs on the database worker.
class MembershipLedger {
 public:
  explicit MembershipLedger(AppDatabase& db) : db_(db) {}

  // The family's membership active at `now` (the system clock when none); of two, the later
  // start wins, then the later grant. A blank id reads nothing.
  [[nodiscard]] std::optional<CustomerMembership> activeFor(const QString& customerId,
                                                            const std::optional<DateTime>& now = std::nullopt) const;
  // Every membership of the family, newest start first, then newest grant.
  [[nodiscard]] std::vector<CustomerMembership> historyFor(const QString& customerId) const;
  // By id alone, whatever its family or deletion flag.
  [[nodiscard]] std::optional<CustomerMembership> byId(const QString& membershipId) const;
  [[nodiscard]] static CustomerMembership toEntity(const CustomerMembershipModel& row);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
