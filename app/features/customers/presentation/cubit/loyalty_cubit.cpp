/*
 * Loads a customer's loyalty balance and history and the loyalty settings, and saves adjustments
 * and settings. `load` queues the reads asked for, runs them one at a time into a private state
 * and publishes that once at the end. `adjust` and `saveSettings` share `save`, which changes one
 * field of the current state.
 */
#include "features/customers/presentation/cubit/loyalty_cubit.h"

#include "features/customers/presentation/cubit/cubit_answer.h"

#include <functional>

namespace orvanta {

LoyaltyCubit::LoyaltyCubit(std::shared_ptr<LoyaltyRepository> repository) : repository_(std::move(repository)) {}

// Starts from a blank state, so parts not asked for end up empty rather than keeping old values.
// History is read only when a customer is given.
QFuture<bool> LoyaltyCubit::load(const QString& actorId, const std::optional<QString>& customerId, bool withHistory,
                                 bool withSettings) {
  // If load 2 starts while load 1 is running, load 1 finds `loads_` at 2 when it finishes, emits
  // nothing and answers false.
  const int64_t ticket = ++loads_;
  LoyaltyState loading;
  loading.isLoading = true;
  emitState(loading);

  // The reads run one after the other into `loaded`; a step hands over to the next when its
  // answer arrived.
  using Next = std::function<void()>;
  using Step = std::function<QFuture<void>(Next)>;
  auto loaded = std::make_shared<LoyaltyState>();
  std::vector<Step> steps;
  if (withSettings) {
    steps.push_back([this, actorId, loaded](Next next) {
      return watch(repository_->getSettings(actorId), [loaded, next](Result<LoyaltySettings> r) {
        // A failure doesn't stop the chain: `next` runs either way, so a failed settings read can
        // be published beside a good balance. If several reads fail, the last failure remains.
        if (r.isOk()) loaded->settings = r.value();
        else loaded->failure = r.failure();
        next();
      });
    });
  }
  if (customerId) {
    const LoyaltyCustomerParams params{actorId, *customerId};
    steps.push_back([this, params, loaded](Next next) {
      return watch(repository_->getBalance(params.actorId, params.customerId), [loaded, next](Result<LoyaltyBalance> r) {
        if (r.isOk()) loaded->balance = r.value();
        else loaded->failure = r.failure();
        next();
      });
    });
    if (withHistory) {
      steps.push_back([this, params, loaded](Next next) {
        return watch(repository_->getHistory(params.actorId, params.customerId),
                     [loaded, next](Result<std::vector<LoyaltyHistoryEntry>> r) {
                       if (r.isOk()) loaded->history = r.value();
                       else loaded->failure = r.failure();
                       next();
                     });
      });
    }
  }

  CubitAnswer<bool> answer(false);
  // True means that this load's outcome was published, even if it carries a failure.
  auto finish = [this, ticket, loaded, answer] {
    if (ticket != loads_) return answer.finish(false);
    LoyaltyState next = *loaded;
    next.isLoading = false;
    next.isSaving = false;
    emitState(next);
    answer.finish(true);
  };
  // The runner refers to itself weakly, as a strong reference would form a cycle and never be
  // freed. Each pending step holds the strong one instead. With settings, balance and history,
  // steps 0, 1 and 2 run and index 3 finishes; with nothing asked for, index 0 finishes at once.
  auto run = std::make_shared<std::function<void(size_t)>>();
  *run = [steps, finish, answer, weak = std::weak_ptr(run)](size_t i) {
    if (i == steps.size()) return finish();
    // Tells a step that handed over from one whose handler was skipped. Only the latter may answer
    // false here, or the first finished read would end the load early.
    auto handled = std::make_shared<bool>(false);
    (void)steps[i]([self = weak.lock(), i, handled] {
      *handled = true;
      (*self)(i + 1);
    }).then([answer, handled] {
      if (!*handled) answer.finishFallback();
    });
  };
  (*run)(0);
  return answer.future();
}

// `store` writes the answered value into its own field of the state as it is when the answer
// arrives; a failure leaves the other fields alone. No `handled` flag is needed, since the handler
// answers before it returns.
template <class T, class Store>
QFuture<bool> LoyaltyCubit::save(Future<T> call, Store store) {
  LoyaltyState saving = state();
  saving.isSaving = true;
  saving.failure.reset();
  emitState(saving);
  CubitAnswer<bool> answer(false);
  (void)watch(call, [this, answer, store](Result<T> result) {
    LoyaltyState next = state();
    next.isSaving = false;
    if (result.isFailure()) {
      next.failure = result.failure();
      emitState(next);
      return answer.finish(false);
    }
    store(next, result.value());
    emitState(next);
    answer.finish(true);
  }).then([answer] { answer.finishFallback(); });
  return answer.future();
}

// Takes the new balance from the answer; the history in the state isn't read again.
QFuture<bool> LoyaltyCubit::adjust(const AdjustLoyaltyParams& params) {
  return save(repository_->adjust(params), [](LoyaltyState& s, const LoyaltyBalance& b) { s.balance = b; });
}

// Keeps the settings the repository answered with, not the ones passed in.
QFuture<bool> LoyaltyCubit::saveSettings(const QString& actorId, const LoyaltySettings& settings) {
  return save(repository_->setSettings(actorId, settings),
              [](LoyaltyState& s, const LoyaltySettings& saved) { s.settings = saved; });
}

}  // namespace orvanta
