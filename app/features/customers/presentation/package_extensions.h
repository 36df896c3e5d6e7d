#pragma once

#include "features/customers/presentation/widgets/customer_packages_panel.h"

#include <functional>
#include <memory>

namespace orvanta {

class AuthenticateUser;
class CustomerPackagesCubit;
class GetPricingPlans;
class PackageDefinitionsCubit;
class PackagesTabSource;

// What the packages part of a profile is built from.
struct PackageProfileSources {
  // A new state holder for each profile.
  std::function<std::shared_ptr<CustomerPackagesCubit>()> newCubit;
  // The plans whose names the sale shows; none: no names.
  std::function<std::shared_ptr<GetPricingPlans>()> pricingPlans;
  PackageReceiptPrinting printing;
  // The sign-in check of a refund's approver; none: every approval is refused.
  std::function<std::shared_ptr<AuthenticateUser>()> authenticateUser;
};

// Hands the packages part to the customer profile: the panel, "بيع باقة", refund and reprint.
void registerPackagesProfileExtension(PackageProfileSources sources);

// The pricing screen's packages tabs, each over a new definitions holder from `newCubit`.
[[nodiscard]] std::shared_ptr<PackagesTabSource> pricingPackagesTabSource(
    std::function<std::shared_ptr<PackageDefinitionsCubit>()> newCubit);

}  // namespace orvanta
