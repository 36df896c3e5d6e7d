#pragma once

namespace orvanta {

class ServiceRegistry;

// The cafeteria's screen side: CafeteriaCubit as a factory (a new holder per screen), the page of
// "/cafeteria", and the launcher by which the screen voids a tab order through the sessions' tab
// void dialog.
void registerCafeteriaPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
