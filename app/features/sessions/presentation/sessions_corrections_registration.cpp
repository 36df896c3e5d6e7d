#include "features/sessions/presentation/sessions_corrections_registration.h"

#include "core/di/service_registry.h"
#include "features/cafeteria/domain/usecases/cafeteria_usecases.h"
#include "features/sessions/domain/usecases/settlement_correction_usecases.h"
#include "features/sessions/domain/usecases/void_session_charge.h"
#include "features/sessions/presentation/cubit/session_tab_cubit.h"
#include "features/sessions/presentation/cubit/settlement_correction_cubit.h"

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
}

}  // namespace orvanta
