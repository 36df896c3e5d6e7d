#pragma once

#include "features/purchasing/presentation/widgets/purchasing_responsive.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class ServiceRegistry;
class SupplierStatementCubit;

// Makes the statement holder of one supplier: the registry's stand-in for a factory that takes a
// parameter. A new holder at every call, owned by the caller; none as the id gives the empty text.
struct SupplierStatementCubitFactory {
  std::function<std::shared_ptr<SupplierStatementCubit>(const std::optional<QString>& supplierId)> create;
};

// The purchasing state holders, over the use cases of the
// purchasing and inventory data registrations: a new SuppliersCubit, PurchaseInvoicesCubit and
// PurchasesSummaryCubit at every request and the SupplierStatementCubitFactory, and the pages of
// "/purchasing", "/purchasing/supplier", "/purchasing/invoice" and "/purchasing/invoice-new", each
// given the signed-in user's AuthCubit and purchasingHolderSources(registry). Each holder acts for
// the user resolved when it is made.
void registerPurchasingPresentationDependencies(ServiceRegistry& registry);

// The acting user of a holder made now: the id of the user signed in to the registry's AuthCubit,
// or "system" when none is registered, nobody is signed in or the id is empty. A holder keeps it
// for its whole life.
[[nodiscard]] QString resolvePurchasingActorId(ServiceRegistry& registry);

// The purchasing pages' holders, each made by `registry` (which outlives them) when a page asks.
[[nodiscard]] PurchasingHolderSources purchasingHolderSources(ServiceRegistry& registry);

}  // namespace orvanta
