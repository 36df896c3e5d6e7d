/*
 * Keeps a customer's active membership and membership history in one state, and sends grants and
 * revocations. `load` reads the two parts one after the other and publishes them together. `grant`
 * and `revoke` both go through `submit`, which admits one command at a time and reloads after a
 * success before it answers. Load failures go into the state, while command failures go back to
 * the caller as text.
 */
#include "features/customers/presentation/cubit/customer_membership_cubit.h"

#include "core/utils/continuation_context.h"
#include "features/customers/domain/services/customer_audit.h"
#include "features/customers/presentation/cubit/cubit_answer.h"

namespace orvanta {

CustomerMembershipCubit::CustomerMembershipCubit(std::shared_ptr<GetActiveMembership> getActive,
                                                 std::shared_ptr<GetMembershipHistory> getHistory,
                                                 std::shared_ptr<GrantMembership> grant,
                                                 std::shared_ptr<RevokeMembership> revoke,
                                                 std::shared_ptr<const Clock> clock)
    : getActive_(std::move(getActive)),
      getHistory_(std::move(getHistory)),
      grant_(std::move(grant)),
      revoke_(std::move(revoke)),
      clock_(std::move(clock)) {}

DateTime CustomerMembershipCubit::now() const { return localNowOf(clock_); }

QFuture<bool> CustomerMembershipCubit::load(const QString& actorId, const QString& customerId) {
  CustomerMembershipState loading = state();
  loading.isLoading = true;
  loading.loadFailure.reset();
  emitState(loading);
  const MembershipReadParams params{actorId, customerId};
  // The history is read even when the active membership failed, since the second step starts on
  // any first answer. Nothing is emitted between the two.
  return loadInTwoSteps(
      [this](auto future, auto handler) { return watch(std::move(future), std::move(handler)); },
      getActive_->call(params), [this, params](const auto&) { return getHistory_->call(params); },
      [this](const Result<std::optional<CustomerMembership>>& active,
             const Result<std::vector<CustomerMembership>>& history) {
        CustomerMembershipState next = state();
        // One failed read rejects both: the earlier membership and history stay, so the two parts
        // never come from different loads. `loaded` is still set, meaning that a load has ended,
        // not that it succeeded. If both failed, the first failure is the one shown.
        if (active.isFailure() || history.isFailure()) {
          next.isLoading = false;
          next.loaded = true;
          next.loadFailure = active.isFailure() ? active.failure() : history.failure();
        } else {
          // Starting from a blank state resets the flags and any earlier failure.
          next = CustomerMembershipState{};
          next.loaded = true;
          next.active = active.value();
          next.history = history.value();
        }
        emitState(next);
      });
}

// `action` is a function rather than a started call, so a submission refused by the check below
// sends nothing.
template <class T>
QFuture<std::optional<QString>> CustomerMembershipCubit::submit(const QString& actorId, const QString& customerId,
                                                                const std::function<Future<T>()>& action) {
  if (state().isSubmitting) return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral("العملية قيد التنفيذ")));
  CustomerMembershipState submitting = state();
  submitting.isSubmitting = true;
  submitting.loadFailure.reset();
  emitState(submitting);
  CubitAnswer<std::optional<QString>> answer;
  // Set once the command has answered, because the reload outlasts the handler; without it the
  // trailing `then` would answer before the reload ended.
  auto handled = std::make_shared<bool>(false);
  (void)watch(action(), [this, answer, actorId, customerId, handled](Result<T> result) {
    *handled = true;
    CustomerMembershipState next = state();
    next.isSubmitting = false;
    emitState(next);
    // The state gets no failure here, only the cleared flag. After a success the answer is none
    // whatever the reload brings; a failed reload shows as `loadFailure`.
    if (result.isFailure()) return answer.finish(result.failure().message());
    (void)load(actorId, customerId).then(continuationContext(this), [answer](bool) { answer.finish(std::nullopt); });
  }).then([answer, handled] {
    // The default fallback would be none, which callers read as success, so an unanswered command
    // has to return a text.
    if (!*handled) answer.finish(QStringLiteral("العملية قيد التنفيذ"));
  });
  return answer.future();
}

QFuture<std::optional<QString>> CustomerMembershipCubit::grant(const GrantMembershipParams& params) {
  return submit<CustomerMembership>(params.actorId, params.customerId, [this, params] { return grant_->call(params); });
}

// `customerId` isn't part of the revocation itself; it serves only the reload that follows.
QFuture<std::optional<QString>> CustomerMembershipCubit::revoke(const QString& actorId, const QString& customerId,
                                                                const QString& membershipId, const QString& reason) {
  return submit<CustomerMembership>(actorId, customerId,
                                    [this, params = RevokeMembershipParams{actorId, membershipId, reason}] {
                                      return revoke_->call(params);
                                    });
}

}  // namespace orvanta
