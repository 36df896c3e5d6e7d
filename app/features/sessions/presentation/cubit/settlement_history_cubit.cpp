#include "features/sessions/presentation/cubit/settlement_history_cubit.h"

#include "features/sessions/domain/usecases/session_usecases.h"
#include "features/sessions/domain/usecases/settlement_correction_usecases.h"

#include <QPointer>


namespace orvanta {

namespace {

// Reads the summaries of `sessions` from `index` on, one at a time, into `summaries`.
QFuture<void> readSummaries(std::shared_ptr<GetSettlementCorrectionSummary> summary,
                            std::shared_ptr<std::vector<Session>> sessions,
                            std::shared_ptr<std::map<QString, SettlementCorrectionSummary>> summaries, size_t index) {
  if (index >= sessions->size()) return QtFuture::makeReadyFuture();
  const QString id = (*sessions)[index].id;
  return summary->call(id)
      .then(QtFuture::Launch::Sync,
            [summary, sessions, summaries, index, id](QFuture<Result<SettlementCorrectionSummary>> done) {
              try {
                Result<SettlementCorrectionSummary> read = done.result();
                if (read.isOk()) summaries->insert_or_assign(id, read.value());
              } catch (const std::logic_error&) {
                throw;
              } catch (...) {
                // An unreadable summary only leaves its session without badge and button.
              }
              return readSummaries(summary, sessions, summaries, index + 1);
            })
      .unwrap();
}

}  // namespace

SettlementHistoryCubit::SettlementHistoryCubit(std::shared_ptr<GetLatestCompletedSessions> history,
                                               std::shared_ptr<GetSettlementCorrectionSummary> summary)
    : history_(std::move(history)), summary_(std::move(summary)) {}

QFuture<void> SettlementHistoryCubit::load() {
  emitState({.isLoading = true, .hasError = false, .sessions = {}, .summaries = {}});
  QPointer<SettlementHistoryCubit> self(this);
  auto summary = summary_;
  return history_->call(static_cast<int>(kLimit))
      .then(continuationContext(this),
            [self, summary](Result<std::vector<Session>> read) -> QFuture<void> {
              if (!self) return QtFuture::makeReadyFuture();
              if (read.isFailure()) {
                self->emitState({.isLoading = false, .hasError = true, .sessions = {}, .summaries = {}});
                return QtFuture::makeReadyFuture();
              }
              auto kept = std::make_shared<std::vector<Session>>(read.value());
              auto summaries = std::make_shared<std::map<QString, SettlementCorrectionSummary>>();
              return readSummaries(summary, kept, summaries, 0)
                  .then(continuationContext(self.data()), [self, kept, summaries] {
                    if (!self) return;
                    self->emitState({.isLoading = false, .hasError = false, .sessions = *kept, .summaries = *summaries});
                  });
            })
      .unwrap();
}

}  // namespace orvanta
