#pragma once

namespace orvanta {

class ServiceRegistry;

// The state holders of the tab void and settlement correction dialogs, each a factory (a new one
// for every dialog): SessionTabCubit and SettlementCorrectionCubit. Types already registered are
// left as they are.
void registerSessionCorrectionsPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
