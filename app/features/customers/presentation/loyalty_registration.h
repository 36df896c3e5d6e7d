#pragma once

namespace orvanta {

class ServiceRegistry;

// The loyalty repository, its use cases and state holder, and the loyalty part of the customer
// profile ("الرصيد والولاء" and "تعديل نقاط الولاء").
void registerLoyaltyDependencies(ServiceRegistry& registry);

}  // namespace orvanta
