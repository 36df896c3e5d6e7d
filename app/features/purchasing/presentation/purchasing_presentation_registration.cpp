#include "features/purchasing/presentation/purchasing_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/utils/clock.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/purchasing/domain/usecases/purchasing_usecases.h"
#include "features/purchasing/presentation/cubit/purchase_invoices_cubit.h"
#include "features/purchasing/presentation/cubit/purchases_summary_cubit.h"
#include "features/purchasing/presentation/cubit/supplier_statement_cubit.h"
#include "features/purchasing/presentation/cubit/suppliers_cubit.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

QString resolvePurchasingActorId(ServiceRegistry& registry) {
  if (!registry.isRegistered<AuthCubit>()) return QStringLiteral("system");
  const std::optional<User>& user = registry.get<AuthCubit>()->state().user;
  if (!user || user->id.isEmpty()) return QStringLiteral("system");
  return user->id;
}

void registerPurchasingPresentationDependencies(ServiceRegistry& registry) {
  if (!registry.isRegistered<SuppliersCubit>()) {
    registry.registerFactory<SuppliersCubit>([](ServiceRegistry& r) {
      return std::make_shared<SuppliersCubit>(
          resolvePurchasingActorId(r), SuppliersCubit::UseCases{r.get<ListSuppliers>(), r.get<CreateSupplier>(),
                                                                r.get<UpdateSupplier>(), r.get<DeactivateSupplier>()});
    });
  }
  if (!registry.isRegistered<PurchaseInvoicesCubit>()) {
    registry.registerFactory<PurchaseInvoicesCubit>([](ServiceRegistry& r) {
      return std::make_shared<PurchaseInvoicesCubit>(
          resolvePurchasingActorId(r),
          PurchaseInvoicesCubit::UseCases{r.get<ListPurchaseInvoices>(), r.get<ListSuppliers>(), r.get<GetProducts>(),
                                          r.get<CreatePurchaseInvoice>(), r.get<ReceivePurchaseGoods>(),
                                          r.get<CancelPurchaseInvoice>()});
    });
  }
  if (!registry.isRegistered<PurchasesSummaryCubit>()) {
    registry.registerFactory<PurchasesSummaryCubit>([](ServiceRegistry& r) {
      return std::make_shared<PurchasesSummaryCubit>(resolvePurchasingActorId(r), r.get<ListSuppliers>(),
                                                     r.get<GetSupplierStatement>(), r.get<Clock>());
    });
  }
  if (!registry.isRegistered<SupplierStatementCubitFactory>()) {
    registry.registerLazySingleton<SupplierStatementCubitFactory>([](ServiceRegistry& r) {
      auto factory = std::make_shared<SupplierStatementCubitFactory>();
      // The registry owns the factory, so it outlives every call.
      factory->create = [&r](const std::optional<QString>& supplierId) {
        return std::make_shared<SupplierStatementCubit>(resolvePurchasingActorId(r), supplierId.value_or(QString()),
                                                        r.get<GetSupplierStatement>(), r.get<RecordSupplierPayment>());
      };
      return factory;
    });
  }
}

void registerPurchasingPresentationDependencies() { registerPurchasingPresentationDependencies(ServiceRegistry::instance()); }

std::shared_ptr<SupplierStatementCubit> resolveSupplierStatementCubit(const QString& supplierId) {
  return ServiceRegistry::instance().get<SupplierStatementCubitFactory>()->create(supplierId);
}

}  // namespace orvanta
