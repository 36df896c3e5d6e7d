#pragma once

#include "core/error/result.h"
#include "features/customers/domain/entities/customer_membership.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

struct GrantMembershipParams {
  QString actorId;
  QString customerId;
  int64_t discountPercent = 0;
  DateTime expiresAt;
  QString reason;
  friend bool operator==(const GrantMembershipParams&, const GrantMembershipParams&) = default;
};

struct RevokeMembershipParams {
  QString actorId;
  QString membershipId;
  QString reason;
  friend bool operator==(const RevokeMembershipParams&, const RevokeMembershipParams&) = default;
};

// The parameters of the two membership reads: who asks, for which customer.
struct MembershipReadParams {
  QString actorId;
  QString customerId;
  friend bool operator==(const MembershipReadParams&, const MembershipReadParams&) = default;
};

// Memberships of a customer's merge family. Reads need viewCustomers; grant and revoke need
// editCustomers and the administrator role; every right is read afresh in the database. Answers
// failures instead of throwing.
class CustomerMembershipRepository {
 public:
  virtual ~CustomerMembershipRepository() = default;

  virtual Future<std::optional<CustomerMembership>> activeMembershipOf(const QString& actorId,
                                                                       const QString& customerId) = 0;
  virtual Future<std::vector<CustomerMembership>> history(const QString& actorId, const QString& customerId) = 0;
  virtual Future<CustomerMembership> grant(const GrantMembershipParams& params) = 0;
  virtual Future<CustomerMembership> revoke(const RevokeMembershipParams& params) = 0;
};

}  // namespace orvanta
