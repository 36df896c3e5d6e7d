/*
 * Holds the period, the filters, the loaded page and the opened detail, and replaces them together
 * as one state. A change of period or filters first emits a state with nothing loaded, then goes
 * through reload, which emits a loading state and later the page or its failure. load has to come
 * first: until it has set the actor, reload and lookupDetail return a finished future without
 * asking the use cases.
 */
#include "features/sales_history/presentation/cubit/sales_history_cubit.h"

#include "core/utils/clock.h"
#include "features/sales_history/domain/usecases/sales_history_usecases.h"

namespace orvanta {

namespace {

bool samePage(const std::optional<MoneyEventPage>& a, const std::optional<MoneyEventPage>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->events() == b->events() && a->totals() == b->totals() && a->details() == b->details();
}

QFuture<void> historyDone() { return QtFuture::makeReadyFuture(); }

}  // namespace

// A field added to the state has to be compared here too, or two states that differ only in it
// count as equal.
bool operator==(const SalesHistoryState& a, const SalesHistoryState& b) {
  return a.range == b.range && a.preset == b.preset && a.filters == b.filters && a.isLoading == b.isLoading &&
         samePage(a.page, b.page) && a.failure == b.failure && a.isDetailLoading == b.isDetailLoading &&
         a.detail == b.detail && a.detailFailure == b.detailFailure;
}

SalesHistoryCubit::SalesHistoryCubit(std::shared_ptr<LoadSalesHistory> load, std::shared_ptr<GetSalesHistoryDetail> detail,
                                     std::shared_ptr<const Clock> clock)
    : load_(std::move(load)), detail_(std::move(detail)), clock_(std::move(clock)) {
  SalesHistoryState initial;
  // The dereference relies on today having a range. now() can be called here because clock_ is
  // already set.
  initial.range = *datePresetRangeAt(DatePreset::today, now());
  emitState(initial);
}

// Without a clock the system time is used.
DateTime SalesHistoryCubit::now() const {
  return (clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now()).toLocal();
}

void SalesHistoryCubit::emitBlank(const DateRange& range, DatePreset preset, const MoneyEventFilters& filters) {
  SalesHistoryState next;
  next.range = range;
  next.preset = preset;
  next.filters = filters;
  emitState(next);
}

QFuture<void> SalesHistoryCubit::load(const QString& actorId) {
  actorId_ = actorId;
  return reload();
}

QFuture<void> SalesHistoryCubit::reload() {
  if (!actorId_ || isClosed()) return historyDone();
  ++detailRequest_;
  // Two quick filter changes take the numbers 1 and 2; answer 1 then finds pageRequest_ at 2 and
  // is dropped, whichever arrives first.
  const uint64_t request = ++pageRequest_;
  const SalesHistoryState current = state();
  SalesHistoryState loading;
  loading.range = current.range;
  loading.preset = current.preset;
  loading.filters = current.filters;
  loading.isLoading = true;
  emitState(loading);
  return watch(load_->call(*actorId_, current.range, current.filters), [this, request](Result<MoneyEventPage> r) {
    if (request != pageRequest_) return;
    SalesHistoryState next;
    next.range = state().range;
    next.preset = state().preset;
    next.filters = state().filters;
    if (r.isOk()) {
      next.page = std::move(r).value();
    } else {
      next.failure = r.failure();
    }
    emitState(next);
  });
}

QFuture<void> SalesHistoryCubit::setFilters(const MoneyEventFilters& filters) {
  emitBlank(state().range, state().preset, filters);
  return reload();
}

QFuture<void> SalesHistoryCubit::setPreset(DatePreset preset) {
  // A preset that yields no range keeps the current period.
  const std::optional<DateRange> range = datePresetRangeAt(preset, now());
  emitBlank(range.value_or(state().range), preset, state().filters);
  return reload();
}

QFuture<void> SalesHistoryCubit::setCustomRange(const DateRange& range) {
  emitBlank(range, DatePreset::custom, state().filters);
  return reload();
}

QFuture<void> SalesHistoryCubit::lookupDetail(const QString& eventId) {
  if (!actorId_ || isClosed()) return historyDone();
  const uint64_t request = ++detailRequest_;
  // Starts from the current state, not a new one, so the page stays on display while the detail
  // loads.
  SalesHistoryState loading = state();
  loading.isDetailLoading = true;
  loading.detail.reset();
  loading.detailFailure.reset();
  emitState(loading);
  return watch(detail_->call(*actorId_, eventId), [this, request](Result<MoneyEventDetail> r) {
    if (request != detailRequest_) return;
    SalesHistoryState next = state();
    next.isDetailLoading = false;
    if (r.isOk()) {
      next.detail = std::move(r).value();
    } else {
      next.detailFailure = r.failure();
    }
    emitState(next);
  });
}

}  // namespace orvanta
