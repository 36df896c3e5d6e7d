#pragma once

namespace orvanta {

class ServiceRegistry;

// The resource screens' side: a new ResourcesCubit, PricingPlansCubit and ActivitiesCubit at
// every request, and the pages of "/resource-management" and "/pricing-plans".
void registerResourcesPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
