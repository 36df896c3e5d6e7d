/*
 * Relays membership reads, grants and revocations to the membership repository, which receives the
 * grant and revoke structs whole.
 */
#include "features/customers/domain/usecases/membership_usecases.h"

namespace orvanta {

// A successful result holding no value means there is no active membership; it is not a failure.
Future<std::optional<CustomerMembership>> GetActiveMembership::call(const MembershipReadParams& p) {
  return repository_->activeMembershipOf(p.actorId, p.customerId);
}

Future<std::vector<CustomerMembership>> GetMembershipHistory::call(const MembershipReadParams& p) {
  return repository_->history(p.actorId, p.customerId);
}

Future<CustomerMembership> GrantMembership::call(const GrantMembershipParams& p) { return repository_->grant(p); }

Future<CustomerMembership> RevokeMembership::call(const RevokeMembershipParams& p) { return repository_->revoke(p); }

}  // namespace orvanta
