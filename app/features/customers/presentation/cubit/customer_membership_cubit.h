#pragma once

#include "core/state/cubit.h"
#include "features/customers/domain/usecases/membership_usecases.h"

#include <QFuture>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class Clock;

struct CustomerMembershipState {
  bool isLoading = false;
  bool isSubmitting = false;
  bool loaded = false;
  std::optional<CustomerMembership> active;
  std::vector<CustomerMembership> history;
  std::optional<Failure> loadFailure;

  friend bool operator==(const CustomerMembershipState&, const CustomerMembershipState&) = default;
};

// The membership section of a customer's profile: the family's active membership, its history,
// and grant and revoke, each followed by a reload before it answers.
class CustomerMembershipCubit : public Cubit<CustomerMembershipState> {
 public:
  CustomerMembershipCubit(std::shared_ptr<GetActiveMembership> getActive, std::shared_ptr<GetMembershipHistory> getHistory,
                          std::shared_ptr<GrantMembership> grant, std::shared_ptr<RevokeMembership> revoke,
                          std::shared_ptr<const Clock> clock = nullptr);

  // The reads are made as `actorId`, whose right to view customers is checked.
  QFuture<bool> load(const QString& actorId, const QString& customerId);
  // None on success, else the text to show.
  QFuture<std::optional<QString>> grant(const GrantMembershipParams& params);
  QFuture<std::optional<QString>> revoke(const QString& actorId, const QString& customerId, const QString& membershipId,
                                         const QString& reason);
  [[nodiscard]] DateTime now() const;

 private:
  template <class T>
  QFuture<std::optional<QString>> submit(const QString& actorId, const QString& customerId,
                                         const std::function<Future<T>()>& action);

  std::shared_ptr<GetActiveMembership> getActive_;
  std::shared_ptr<GetMembershipHistory> getHistory_;
  std::shared_ptr<GrantMembership> grant_;
  std::shared_ptr<RevokeMembership> revoke_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
