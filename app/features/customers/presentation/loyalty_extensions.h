#pragma once

namespace orvanta {

class ServiceRegistry;

// The loyalty state holder (a new one at every request) and the loyalty part of the customer
// profile ("الرصيد والولاء" and "تعديل نقاط الولاء").
void registerLoyaltyPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
