#include "features/sessions/presentation/cubit/session_tab_cubit.h"

#include "core/error/future_result.h"
#include "features/cafeteria/domain/usecases/cafeteria_usecases.h"
#include "features/sessions/domain/usecases/void_session_charge.h"

#include <QPromise>

namespace orvanta {

SessionTabCubit::SessionTabCubit(std::shared_ptr<VoidSessionCharge> voidSessionCharge,
                                 std::shared_ptr<VoidTabOrder> voidTabOrder,
                                 std::shared_ptr<VoidTabOrderItem> voidTabOrderItem)
    : voidSessionCharge_(std::move(voidSessionCharge)),
      voidTabOrder_(std::move(voidTabOrder)),
      voidTabOrderItem_(std::move(voidTabOrderItem)) {}

QFuture<bool> SessionTabCubit::voidLine(const QString& actorUserId, const std::optional<QString>& itemId,
                                        const BillLine& line, const QString& reason) {
  emitState({true, std::nullopt});
  Future<void> run;
  if (line.source == BillLineSource::posCharge) {
    run = voidSessionCharge_->call({line.sourceId, reason, actorUserId});
  } else if (itemId) {
    // The replacement order it answers is not needed here.
    run = thenResult(voidTabOrderItem_->call({line.sourceId, *itemId, reason, actorUserId}),
                     [](std::optional<CafeteriaOrder>) { return readyResult(Result<void>::ok()); });
  } else {
    run = voidTabOrder_->call({line.sourceId, reason, actorUserId});
  }
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  QFuture<bool> answer = promise->future();
  (void)watch(run, [this, promise](Result<void> result) {
    if (result.isOk()) {
      emitState({false, std::nullopt});
    } else {
      emitState({false, result.failure().message()});
    }
    promise->addResult(result.isOk());
    promise->finish();
  });
  return answer;
}

}  // namespace orvanta
