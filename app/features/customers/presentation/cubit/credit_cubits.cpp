/*
 * Feeds the credit screens with a customer's figures and debt history, the age of the debt with
 * its payment terms, and the list of overdue customers. Each load emits a loading state, watches a
 * repository or use case future, then emits the outcome. Load failures travel in the state, while
 * the returned future mainly tells that the work has ended. The overdue list also numbers its
 * loads, so a late answer cannot replace a newer one.
 */
#include "features/customers/presentation/cubit/credit_cubits.h"

#include "features/customers/domain/services/customer_audit.h"
#include "features/customers/presentation/cubit/cubit_answer.h"

#include <algorithm>

namespace orvanta {

namespace {

QFuture<bool> ready(bool value) { return QtFuture::makeReadyFuture(value); }

}  // namespace

CustomerCreditCubit::CustomerCreditCubit(std::shared_ptr<CollectCustomerDebt> collect,
                                         std::shared_ptr<GetCustomerCredit> getCredit,
                                         std::shared_ptr<GetDebtHistory> getHistory,
                                         std::shared_ptr<SetCustomerCreditTerms> setTerms)
    : collect_(std::move(collect)),
      getCredit_(std::move(getCredit)),
      getHistory_(std::move(getHistory)),
      setTerms_(std::move(setTerms)) {}

// Loads the figures, followed by the history when asked. The loading state is a copy of the
// current one, so figures already shown stay visible meanwhile.
QFuture<bool> CustomerCreditCubit::load(const QString& actorId, const QString& customerId, bool withHistory) {
  CustomerCreditState loading = state();
  loading.isLoading = true;
  loading.failure.reset();
  emitState(loading);
  auto apply = [this](const Result<CustomerCreditFigures>& figures,
                      const std::optional<Result<std::vector<DebtHistoryEntry>>>& history) {
    // Starts from the state at answer time, not from the loading copy, so changes emitted in
    // between are kept.
    CustomerCreditState next = state();
    next.isLoading = false;
    next.failure.reset();
    if (figures.isOk()) next.figures = figures.value();
    else next.failure = figures.failure();
    // Absent when no history was asked for, and the old history then stays. If both parts fail,
    // the history's failure is the one kept.
    if (history) {
      if (history->isOk()) next.history = history->value();
      else next.failure = history->failure();
    }
    emitState(next);
  };
  const CustomerActionParams params{actorId, customerId};
  if (withHistory) {
    return loadInTwoSteps(
        [this](auto future, auto handler) { return watch(std::move(future), std::move(handler)); },
        getCredit_->call(params), [this, params](const auto&) { return getHistory_->call(params); },
        [apply](const Result<CustomerCreditFigures>& figures, const Result<std::vector<DebtHistoryEntry>>& history) {
          apply(figures, history);
        });
  }
  CubitAnswer<bool> answer(false);
  (void)watch(getCredit_->call(params), [apply, answer](const Result<CustomerCreditFigures>& figures) {
    apply(figures, std::nullopt);
    // True says the load ended, even if the figures failed; the caller finds the failure in the
    // state.
    answer.finish(true);
  }).then([answer] { answer.finishFallback(); });
  return answer.future();
}

// Shared path of both writes: marks the state as saving, waits for the answer, and gives the
// caller the value, or nothing on failure with the reason left in the state.
template <class T>
QFuture<std::optional<T>> CustomerCreditCubit::save(Future<T> call, bool storeFigures) {
  CustomerCreditState saving = state();
  saving.isSaving = true;
  saving.failure.reset();
  emitState(saving);
  CubitAnswer<std::optional<T>> answer;
  (void)watch(call, [this, answer, storeFigures](Result<T> result) {
    (void)storeFigures;  // read only by the answers that carry figures
    CustomerCreditState next = state();
    next.isSaving = false;
    if (result.isFailure()) {
      next.failure = result.failure();
      emitState(next);
      return answer.finish(std::nullopt);
    }
    // Decided at compile time because a receipt cannot be assigned to figures; a plain if would
    // not compile for DebtCollectionReceipt.
    if constexpr (std::is_same_v<T, CustomerCreditFigures>) {
      if (storeFigures) next.figures = result.value();
    }
    emitState(next);
    answer.finish(result.value());
  }).then([answer] { answer.finishFallback(); });
  return answer.future();
}

QFuture<std::optional<CustomerCreditFigures>> CustomerCreditCubit::setTerms(const QString& actorId,
                                                                            const QString& customerId, bool enabled,
                                                                            int64_t limitPiastres) {
  return save<CustomerCreditFigures>(setTerms_->call({actorId, customerId, enabled, limitPiastres}), true);
}

QFuture<std::optional<DebtCollectionReceipt>> CustomerCreditCubit::collect(const QString& actorId, int64_t amount,
                                                                           const QString& customerId,
                                                                           PaymentMethodKind method,
                                                                           const QString& requestId) {
  // Passes false because a receipt holds no figures to store: the state keeps the figures from
  // before the collection until the next load. The struct takes the customer before the amount,
  // unlike this method.
  return save<DebtCollectionReceipt>(collect_->call({actorId, customerId, amount, method, requestId}), false);
}

DebtAgingCubit::DebtAgingCubit(std::shared_ptr<CreditDueDatesRepository> repository, std::shared_ptr<const Clock> clock)
    : repository_(std::move(repository)), clock_(std::move(clock)) {}

DateTime DebtAgingCubit::now() const { return localNowOf(clock_); }

QFuture<bool> DebtAgingCubit::load(const QString& actorId, const QString& customerId) {
  DebtAgingState loading = state();
  loading.isLoading = true;
  loading.failure.reset();
  emitState(loading);
  // The second step captures this shared pointer, so it reaches the repository without going
  // through the cubit.
  auto repository = repository_;
  return loadInTwoSteps(
      [this](auto future, auto handler) { return watch(std::move(future), std::move(handler)); },
      repository->agingOf(actorId, customerId, now()),
      [repository, actorId, customerId](const auto&) { return repository->creditTermsOf(actorId, customerId); },
      [this](const Result<DebtAging>& aging, const Result<std::optional<int64_t>>& terms) {
        // Built from an empty state, so a failed load leaves no earlier aging or terms on show.
        // One failure of the two is enough to drop both values.
        DebtAgingState next;
        next.loaded = true;
        if (aging.isFailure() || terms.isFailure()) {
          // When both steps failed, the aging failure is the one reported.
          next.failure = aging.isFailure() ? aging.failure() : terms.failure();
        } else {
          next.aging = aging.value();
          next.creditTermsDays = terms.value();
        }
        emitState(next);
      });
}

// Answers the other way round from the credit cubit's save: a text is the failure message, and no
// value means the terms were stored.
QFuture<std::optional<QString>> DebtAgingCubit::setTerms(const QString& actorId, const QString& customerId,
                                                         const std::optional<int64_t>& days) {
  CubitAnswer<std::optional<QString>> answer;
  (void)watch(repository_->setCreditTerms(actorId, customerId, days), [this, answer](Result<std::optional<int64_t>> result) {
    // The state is left untouched on failure, so the loaded aging stays on show and only the
    // caller hears of the error.
    if (result.isFailure()) return answer.finish(result.failure().message());
    DebtAgingState next = state();
    next.isLoading = false;
    next.creditTermsDays = result.value();
    next.failure.reset();
    emitState(next);
    answer.finish(std::nullopt);
  }).then([answer] { answer.finishFallback(); });
  return answer.future();
}

OverdueCustomersCubit::OverdueCustomersCubit(std::shared_ptr<CreditDueDatesRepository> repository,
                                             std::shared_ptr<const Clock> clock)
    : repository_(std::move(repository)), clock_(std::move(clock)) {}

DateTime OverdueCustomersCubit::now() const { return localNowOf(clock_); }

QFuture<bool> OverdueCustomersCubit::loadRows(const QString& actorId) {
  // Each load keeps its own number. If load 4 is still running when load 5 starts, loads_ is 5,
  // and the answer to 4 is dropped on arrival.
  const int load = ++loads_;
  OverdueCustomersState loading = state();
  loading.active = true;
  loading.loading = true;
  emitState(loading);
  CubitAnswer<bool> answer(false);
  (void)watch(repository_->overdueCustomers(actorId, now()), [this, load, answer](const Result<std::vector<OverdueCustomer>>& result) {
    // A dropped load answers false and emits nothing, leaving the state to whoever raised the
    // counter.
    if (load != loads_) return answer.finish(false);
    OverdueCustomersState next;
    next.active = true;
    if (result.isFailure()) {
      next.failure = result.failure();
    } else {
      next.rows = result.value();
      // The longest overdue come first; customers with the same due time keep the repository's
      // order.
      std::stable_sort(next.rows.begin(), next.rows.end(), [](const OverdueCustomer& a, const OverdueCustomer& b) {
        return a.oldestOverdueDueAt < b.oldestOverdueDueAt;
      });
    }
    emitState(next);
    answer.finish(true);
  }).then([answer] { answer.finishFallback(); });
  return answer.future();
}

// Switching on always loads afresh; switching off keeps the rows already loaded but hides any
// result still on its way.
QFuture<bool> OverdueCustomersCubit::setActive(bool active, const QString& actorId) {
  if (active) return loadRows(actorId);
  // Makes a running load out of date. Without this its answer would set active back to true after
  // the switch-off.
  ++loads_;
  OverdueCustomersState off = state();
  off.active = false;
  off.loading = false;
  emitState(off);
  return ready(true);
}

// False here means nothing was loaded because the list is off.
QFuture<bool> OverdueCustomersCubit::refreshIfActive(const QString& actorId) {
  return state().active ? loadRows(actorId) : ready(false);
}

}  // namespace orvanta
