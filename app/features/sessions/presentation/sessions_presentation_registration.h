#pragma once

#include "features/sessions/presentation/widgets/session_dialogs.h"

namespace orvanta {

class ServiceRegistry;

// The sessions screens' state holders and the page of "/sessions". The state holders are new at
// every request: those of the board and its dialogs, and SessionTabCubit (over VoidSessionCharge
// and the tab order port the cafeteria registers) and SettlementCorrectionCubit of the tab void
// and settlement correction dialogs.
void registerSessionsPresentationDependencies(ServiceRegistry& registry);

// What the board's dialogs are built from: the page builder of "/sessions" hands it to the board,
// and tests open the dialogs with it. The membership read comes with the customers' data, when
// that was registered.
[[nodiscard]] SessionDialogSources sessionDialogSources(ServiceRegistry& registry);

}  // namespace orvanta
