#pragma once

namespace orvanta {

class ServiceRegistry;

// Prepaid packages on screen: a new CustomerPackagesCubit and PackageDefinitionsCubit at every
// request, and the packages part of the customer profile (the panel, "بيع باقة", refund and
// reprint).
void registerPackagePresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
