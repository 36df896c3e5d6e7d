/*
 * Declares the membership actions over their repository. The two reads take the same parameters,
 * while granting and revoking have their own, and both writes answer with the membership
 * concerned.
 */
#pragma once

#include "core/usecases/usecase.h"
#include "features/customers/domain/repositories/customer_membership_repository.h"

namespace orvanta {

// The optional sits inside the result, so callers must check for failure first and for an absent
// membership second.
class GetActiveMembership : public RepositoryUseCase<CustomerMembershipRepository, std::optional<CustomerMembership>,
                                                     MembershipReadParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<std::optional<CustomerMembership>> call(const MembershipReadParams& params) override;
};

class GetMembershipHistory
    : public RepositoryUseCase<CustomerMembershipRepository, std::vector<CustomerMembership>, MembershipReadParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<std::vector<CustomerMembership>> call(const MembershipReadParams& params) override;
};

class GrantMembership : public RepositoryUseCase<CustomerMembershipRepository, CustomerMembership, GrantMembershipParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<CustomerMembership> call(const GrantMembershipParams& params) override;
};

// Returns the membership rather than nothing, so a caller can show the revoked entry from the
// answer.
class RevokeMembership
    : public RepositoryUseCase<CustomerMembershipRepository, CustomerMembership, RevokeMembershipParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<CustomerMembership> call(const RevokeMembershipParams& params) override;
};

}  // namespace orvanta
