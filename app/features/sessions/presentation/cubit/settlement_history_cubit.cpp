/*
 * Reads completed sessions a page at a time and joins them with their correction summaries. `load`
 * replaces the list and `loadMore` appends to it; both go through `read`, which fetches the
 * sessions, then their summaries, and hands both over together. Each read takes a new generation
 * number, and its answer is dropped if a newer read has begun or the cubit is gone.
 */
#include "features/sessions/presentation/cubit/settlement_history_cubit.h"

#include "features/sessions/domain/usecases/session_usecases.h"
#include "features/sessions/domain/usecases/settlement_correction_usecases.h"

#include <QPointer>

#include <algorithm>

namespace orvanta {

SettlementHistoryCubit::SettlementHistoryCubit(std::shared_ptr<GetLatestCompletedSessions> history,
                                               std::shared_ptr<GetSettlementCorrectionSummaries> summaries)
    : history_(std::move(history)), summaries_(std::move(summaries)) {}

QFuture<void> SettlementHistoryCubit::load() {
  // Taken before the loading state is published, because that state has an empty list. With 120
  // sessions shown it asks for 120 again; with none it asks for kPage.
  const size_t count = std::max(kPage, state().sessions.size());
  SettlementHistoryState loading;
  loading.isLoading = true;
  emitState(std::move(loading));
  return read(
      count, std::nullopt,
      [this](std::vector<Session> sessions, std::map<QString, SettlementCorrectionSummary> summaries, bool more) {
        SettlementHistoryState loaded;
        loaded.sessions = std::move(sessions);
        loaded.summaries = std::move(summaries);
        loaded.hasMore = more;
        emitState(std::move(loaded));
      },
      [this] {
        SettlementHistoryState failed;
        failed.hasError = true;
        emitState(std::move(failed));
      });
}

QFuture<void> SettlementHistoryCubit::loadMore() {
  const SettlementHistoryState& current = state();
  if (current.isLoading || current.isLoadingMore || !current.hasMore || current.sessions.empty()) {
    return QtFuture::makeReadyFuture();
  }
  SettlementHistoryState next = current;
  next.isLoadingMore = true;
  // The last listed session is the cursor from which the next page continues.
  const QString after = current.sessions.back().id;
  emitState(std::move(next));
  return read(
      kPage, after,
      [this](std::vector<Session> sessions, std::map<QString, SettlementCorrectionSummary> summaries, bool more) {
        // Starts from the state at the time of the answer, not from a copy made when the read
        // began.
        SettlementHistoryState s = state();
        s.sessions.insert(s.sessions.end(), std::make_move_iterator(sessions.begin()),
                          std::make_move_iterator(sessions.end()));
        // merge keeps the summary already held when a session id occurs in both maps.
        s.summaries.merge(summaries);
        s.hasMore = more;
        s.isLoadingMore = false;
        emitState(std::move(s));
      },
      [this] {
        // The pages shown stay; scrolling to the end again asks for the page once more.
        SettlementHistoryState s = state();
        s.isLoadingMore = false;
        emitState(std::move(s));
      });
}

QFuture<void> SettlementHistoryCubit::read(
    size_t count, std::optional<QString> after,
    std::function<void(std::vector<Session>, std::map<QString, SettlementCorrectionSummary>, bool)> apply,
    std::function<void()> failed) {
  const uint64_t generation = ++generation_;
  QPointer<SettlementHistoryCubit> self(this);
  auto summaries = summaries_;
  // One more than asked tells whether another page follows.
  return history_->call(static_cast<int>(count) + 1, std::move(after))
      .then(continuationContext(this),
            [self, summaries, count, generation, apply, failed](Result<std::vector<Session>> read) -> QFuture<void> {
              // A superseded read finishes quietly, calling neither `apply` nor `failed`, so the
              // newer read alone decides the state.
              if (!self || generation != self->generation_) return QtFuture::makeReadyFuture();
              if (read.isFailure()) {
                failed();
                return QtFuture::makeReadyFuture();
              }
              auto kept = std::make_shared<std::vector<Session>>(std::move(read).value());
              const bool more = kept->size() > count;
              if (more) kept->resize(count);
              std::vector<QString> ids;
              ids.reserve(kept->size());
              for (const Session& session : *kept) ids.push_back(session.id);
              return summaries->call(ids).then(
                  continuationContext(self.data()),
                  [self, kept, more, generation, apply](QFuture<Result<std::map<QString, SettlementCorrectionSummary>>> done) {
                    if (!self || generation != self->generation_) return;
                    // Summaries that cannot be read leave their sessions without badge and button.
                    std::map<QString, SettlementCorrectionSummary> readable;
                    // The continuation receives the future itself, so an exception from the
                    // summaries surfaces at result() and can be caught here. A logic_error is
                    // passed on; other exceptions leave the map empty and the sessions are still
                    // shown.
                    try {
                      Result<std::map<QString, SettlementCorrectionSummary>> r = done.result();
                      if (r.isOk()) readable = r.value();
                    } catch (const std::logic_error&) {
                      throw;
                    } catch (...) {
                    }
                    apply(std::move(*kept), std::move(readable), more);
                  });
            })
      .unwrap();
}

}  // namespace orvanta
