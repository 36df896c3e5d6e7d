#pragma once

#include "features/customers/domain/repositories/customer_membership_repository.h"

#include <functional>
#include <memory>

namespace orvanta {

class AppDatabase;
class Clock;

// Grants and revocations each run in one transaction with their audit row
// ("membershipGranted", "membershipRevoked", entity "customer_membership"). Failures keep their
// message and code (a database refusal keeps its own code, such as CUSTOMER_MERGED); an error of
// no known kind becomes UnexpectedFailure "تعذّر تنفيذ عملية العضوية".
class CustomerMembershipRepositoryImpl : public CustomerMembershipRepository {
 public:
  CustomerMembershipRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<const Clock> clock = nullptr,
                                   std::function<QString()> newId = {});

  Future<std::optional<CustomerMembership>> activeMembershipOf(const QString& actorId,
                                                               const QString& customerId) override;
  Future<std::vector<CustomerMembership>> history(const QString& actorId, const QString& customerId) override;
  Future<CustomerMembership> grant(const GrantMembershipParams& params) override;
  Future<CustomerMembership> revoke(const RevokeMembershipParams& params) override;

 private:
  [[nodiscard]] DateTime now() const;

  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<const Clock> clock_;
  std::function<QString()> newId_;
};

}  // namespace orvanta
