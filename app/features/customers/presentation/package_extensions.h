#pragma once

namespace orvanta {

class ServiceRegistry;

// Prepaid packages: PackageRepository, PackageReceiptRepository and the packages'
// settlement-correction hook as lazy single instances; a new CustomerPackagesCubit and
// PackageDefinitionsCubit at every request; and the packages part of the customer profile (the
// panel, "بيع باقة", refund and reprint).
void registerPackageDependencies(ServiceRegistry& registry);

}  // namespace orvanta
