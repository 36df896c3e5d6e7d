/*
 * Voids one line of a session's tab and reports the outcome twice: as the bool of the returned
 * future and as a state that is busy during the call and then holds the refusal's message, if any.
 */
#include "features/sessions/presentation/cubit/session_tab_cubit.h"

#include "features/sessions/domain/repositories/tab_order_void_port.h"
#include "features/sessions/domain/usecases/void_session_charge.h"

#include <QPromise>

namespace orvanta {

SessionTabCubit::SessionTabCubit(std::shared_ptr<VoidSessionCharge> voidSessionCharge,
                                 std::shared_ptr<TabOrderVoidPort> tabOrders)
    : voidSessionCharge_(std::move(voidSessionCharge)), tabOrders_(std::move(tabOrders)) {}

QFuture<bool> SessionTabCubit::voidLine(const QString& actorUserId, const std::optional<QString>& itemId,
                                        const BillLine& line, const QString& reason) {
  emitState({true, std::nullopt});
  Future<void> run;
  // The line's source decides first, so an item id given with a point-of-sale charge is ignored.
  // For a cafeteria line, an item id narrows the void to that item.
  if (line.source == BillLineSource::posCharge) {
    run = voidSessionCharge_->call({line.sourceId, reason, actorUserId});
  } else if (itemId) {
    run = tabOrders_->voidTabOrderItem(line.sourceId, *itemId, reason, actorUserId);
  } else {
    run = tabOrders_->voidTabOrder(line.sourceId, reason, actorUserId);
  }
  // Shared because the callback outlives this call and has to finish the future handed out below.
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  QFuture<bool> answer = promise->future();
  (void)watch(run, [this, promise](Result<void> result) {
    if (result.isOk()) {
      emitState({false, std::nullopt});
    } else {
      emitState({false, result.failure().message()});
    }
    // The new state is emitted before the answer is given, so a caller that waits for the answer
    // finds the state already up to date.
    promise->addResult(result.isOk());
    promise->finish();
  });
  return answer;
}

}  // namespace orvanta
