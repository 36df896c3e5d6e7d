#pragma once

namespace orvanta {

class ServiceRegistry;

// The cafeteria's screen side: CafeteriaCubit as a factory (a new holder per screen), the page of
// "/cafeteria", and the launcher by which the screen voids a tab order through the sessions' tab
// void dialog. Types already registered are left as they are, so a second call changes nothing.
void registerCafeteriaPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
