#include "features/sessions/presentation/cubit/settlement_history_cubit.h"

#include "features/sessions/domain/usecases/session_usecases.h"
#include "features/sessions/domain/usecases/settlement_correction_usecases.h"

#include <QPointer>

namespace orvanta {

SettlementHistoryCubit::SettlementHistoryCubit(std::shared_ptr<GetLatestCompletedSessions> history,
                                               std::shared_ptr<GetSettlementCorrectionSummaries> summaries)
    : history_(std::move(history)), summaries_(std::move(summaries)) {}

QFuture<void> SettlementHistoryCubit::load() {
  emitState({.isLoading = true, .hasError = false, .sessions = {}, .summaries = {}});
  QPointer<SettlementHistoryCubit> self(this);
  auto summaries = summaries_;
  return history_->call(static_cast<int>(kLimit))
      .then(continuationContext(this),
            [self, summaries](Result<std::vector<Session>> read) -> QFuture<void> {
              if (!self) return QtFuture::makeReadyFuture();
              if (read.isFailure()) {
                self->emitState({.isLoading = false, .hasError = true, .sessions = {}, .summaries = {}});
                return QtFuture::makeReadyFuture();
              }
              auto kept = std::make_shared<std::vector<Session>>(read.value());
              std::vector<QString> ids;
              ids.reserve(kept->size());
              for (const Session& session : *kept) ids.push_back(session.id);
              return summaries->call(ids).then(
                  continuationContext(self.data()),
                  [self, kept](QFuture<Result<std::map<QString, SettlementCorrectionSummary>>> done) {
                    if (!self) return;
                    // Summaries that cannot be read leave their sessions without badge and button.
                    std::map<QString, SettlementCorrectionSummary> readable;
                    try {
                      Result<std::map<QString, SettlementCorrectionSummary>> r = done.result();
                      if (r.isOk()) readable = r.value();
                    } catch (const std::logic_error&) {
                      throw;
                    } catch (...) {
                    }
                    self->emitState({.isLoading = false, .hasError = false, .sessions = *kept, .summaries = readable});
                  });
            })
      .unwrap();
}

}  // namespace orvanta
