/*
 * Registers factories for the cubits behind the tab void and settlement correction dialogs, then
 * connects the cafeteria screen to the void dialog. The factories resolve their use cases from the
 * registry when a cubit is requested, not at registration. The launcher turns the dialog's
 * callback into a QFuture<bool> that the cafeteria side can wait on.
 */
#include "features/sessions/presentation/sessions_corrections_registration.h"

#include "core/di/service_registry.h"
#include "features/cafeteria/domain/usecases/cafeteria_usecases.h"
#include "features/cafeteria/presentation/screens/cafeteria_screen.h"
#include "features/sessions/domain/usecases/settlement_correction_usecases.h"
#include "features/sessions/domain/usecases/void_session_charge.h"
#include "features/sessions/presentation/cubit/session_tab_cubit.h"
#include "features/sessions/presentation/cubit/settlement_correction_cubit.h"
#include "features/sessions/presentation/widgets/tab_void_dialog.h"

#include <QPromise>

namespace orvanta {

void registerSessionCorrectionsPresentationDependencies(ServiceRegistry& registry) {
  if (!registry.isRegistered<SessionTabCubit>()) {
    registry.registerFactory<SessionTabCubit>([](ServiceRegistry& r) {
      return std::make_shared<SessionTabCubit>(r.get<VoidSessionCharge>(), r.get<VoidTabOrder>(), r.get<VoidTabOrderItem>());
    });
  }
  if (!registry.isRegistered<SettlementCorrectionCubit>()) {
    registry.registerFactory<SettlementCorrectionCubit>([](ServiceRegistry& r) {
      return std::make_shared<SettlementCorrectionCubit>(r.get<ReverseSettlement>(), r.get<IssueSettlementCreditNote>());
    });
  }
  // The cafeteria screen cancels a tab order through the same dialog as the session bill.
  setCafeteriaTabVoidLauncher([](QWidget* context, const QString& actorId, const BillLine& line) {
    // QPromise can be moved but not copied, so the callback holds it through a shared pointer,
    // which also keeps it alive after this launcher has returned.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> answer = promise->future();
    showTabVoidDialog(context, actorId, line, [promise](bool voided) {
      // A second call of the callback is ignored: the first answer has already finished the
      // future.
      if (promise->future().isFinished()) return;
      promise->addResult(voided);
      promise->finish();
    });
    return answer;
  });
}

}  // namespace orvanta
