#pragma once

namespace orvanta {

class ServiceRegistry;

// The customers' data side, as lazy single instances over the registry's database and clock: the
// register (CustomersLocalDataSource, CustomerMergeService, CustomerRepository and its five use
// cases); on-account credit, payment terms and memberships (their repositories and use cases);
// loyalty (LoyaltyRepository, its use cases and the loyalty settlement-correction hook); and
// prepaid packages (PackageRepository, PackageReceiptRepository and the packages'
// settlement-correction hook).
void registerCustomersDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
