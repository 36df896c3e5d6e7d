#pragma once

namespace orvanta {

class ServiceRegistry;

// The sessions screens' state holders and the page of "/sessions". The state holders are new at
// every request: those of the board and its dialogs, and SessionTabCubit (over VoidSessionCharge
// and the tab order port the cafeteria registers) and SettlementCorrectionCubit of the tab void
// and settlement correction dialogs.
void registerSessionsPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
