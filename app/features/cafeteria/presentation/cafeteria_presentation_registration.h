#pragma once

namespace orvanta {

class ServiceRegistry;

// The cafeteria's screen side: the use cases and GetProducts when missing, CafeteriaCubit as a
// factory (a new holder per screen), and the page of "/cafeteria". Types already registered are
// left as they are, so a second call changes nothing.
void registerCafeteriaPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
