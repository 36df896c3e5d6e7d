/*
 * Wires the purchasing screens into the application: page builders for the router, and recipes for
 * the state holders in the registry. Opening a page builds a context with the navigation, the
 * sign-in holder and a set of functions that make holders on demand. Those functions ask the
 * registry, whose recipes resolve the acting user, collect the use cases and connect the holder to
 * the one shared PurchasingBalanceEvents. Through that object a write made by one holder reaches
 * the others. The registry is captured by reference, so it must outlive the builders and the
 * functions.
 */
#include "features/purchasing/presentation/purchasing_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/widgets/app_page_frame.h"
#include "core/utils/clock.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/purchasing/domain/usecases/purchasing_usecases.h"
#include "features/purchasing/presentation/cubit/purchase_invoices_cubit.h"
#include "features/purchasing/presentation/cubit/purchasing_balance_events.h"
#include "features/purchasing/presentation/cubit/purchases_summary_cubit.h"
#include "features/purchasing/presentation/cubit/supplier_statement_cubit.h"
#include "features/purchasing/presentation/cubit/suppliers_cubit.h"
#include "features/purchasing/presentation/screens/purchase_invoice_detail_screen.h"
#include "features/purchasing/presentation/screens/purchase_invoice_form_screen.h"
#include "features/purchasing/presentation/screens/purchasing_screen.h"
#include "features/purchasing/presentation/screens/supplier_statement_screen.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

QString resolvePurchasingActorId(ServiceRegistry& registry) {
  const std::optional<User>& user = registry.get<AuthCubit>()->state().user;
  // A missing user and a user with an empty id are treated alike, so callers get a non-empty id
  // either way.
  if (!user || user->id.isEmpty()) return QStringLiteral("system");
  return user->id;
}

namespace {

// A purchasing page in its frame, named like the placeholder it replaces.
QWidget* framedPurchasingPage(AppRouter& router, QWidget* screen, const QString& name) {
  AppPageFrame* page = AppPageFrame::aroundScreen(router, screen);
  page->setObjectName(QStringLiteral("page-") + name);
  return page;
}

void registerPurchasingPageBuilders(ServiceRegistry& registry) {
  // Called when a page is built, not at registration, so a page gets the AuthCubit that the
  // registry gives at that moment. The builders keep copies of this lambda.
  const auto context = [&registry](AppRouter& router) {
    return PurchasingPageContext{PurchasingNavigation(&router), registry.get<AuthCubit>(),
                                 purchasingHolderSources(registry)};
  };
  AppRouter::setPageBuilder(AppRoutes::purchasing, [context](const RouteMatch& match, AppRouter& router) {
    return framedPurchasingPage(router, new PurchasingScreen(context(router), match.queryValue(QStringLiteral("tab"))),
                                QStringLiteral("purchasing"));
  });
  AppRouter::setPageBuilder(AppRoutes::purchasingSupplier, [context](const RouteMatch& match, AppRouter& router) {
    // A route without an id still opens the page, with empty text as the supplier id; a statement
    // holder made for that id ignores balance events.
    const QString id = match.queryValue(QStringLiteral("id")).value_or(QString());
    return framedPurchasingPage(router, new SupplierStatementScreen(id, context(router)),
                                QStringLiteral("purchasingSupplier"));
  });
  AppRouter::setPageBuilder(AppRoutes::purchasingInvoice, [context](const RouteMatch& match, AppRouter& router) {
    const QString id = match.queryValue(QStringLiteral("id")).value_or(QString());
    return framedPurchasingPage(router, new PurchaseInvoiceDetailScreen(id, context(router)),
                                QStringLiteral("purchasingInvoice"));
  });
  AppRouter::setPageBuilder(AppRoutes::purchasingInvoiceNew, [context](const RouteMatch&, AppRouter& router) {
    return framedPurchasingPage(router, new PurchaseInvoiceFormScreen(context(router)),
                                QStringLiteral("purchasingInvoiceNew"));
  });
}

}  // namespace

void registerPurchasingPresentationDependencies(ServiceRegistry& registry) {
  // The builders may be set before the holders are registered, because they look things up only
  // when a page opens.
  registerPurchasingPageBuilders(registry);
  // Every holder below hears of the writes that move a supplier's balance, wherever they were made.
  registry.registerLazySingleton<PurchasingBalanceEvents>(
      [](ServiceRegistry&) { return std::make_shared<PurchasingBalanceEvents>(); });
  registry.registerFactory<SuppliersCubit>([](ServiceRegistry& r) {
    auto cubit = std::make_shared<SuppliersCubit>(
        resolvePurchasingActorId(r), SuppliersCubit::UseCases{r.get<ListSuppliers>(), r.get<CreateSupplier>(),
                                                              r.get<UpdateSupplier>(), r.get<DeactivateSupplier>()});
    // Connected before the holder is handed out, so it cannot miss a move announced after its
    // first load.
    cubit->followBalances(r.get<PurchasingBalanceEvents>());
    return cubit;
  });
  registry.registerFactory<PurchaseInvoicesCubit>([](ServiceRegistry& r) {
    auto cubit = std::make_shared<PurchaseInvoicesCubit>(
        resolvePurchasingActorId(r),
        PurchaseInvoicesCubit::UseCases{r.get<ListPurchaseInvoices>(), r.get<ListSuppliers>(), r.get<GetProducts>(),
                                        r.get<CreatePurchaseInvoice>(), r.get<ReceivePurchaseGoods>(),
                                        r.get<CancelPurchaseInvoice>()});
    // Unlike the other holders, this one gets the events through announceBalancesTo() and not
    // followBalances(): its use cases create, receive and cancel invoices, which move what
    // suppliers are owed.
    cubit->announceBalancesTo(r.get<PurchasingBalanceEvents>());
    return cubit;
  });
  registry.registerFactory<PurchasesSummaryCubit>([](ServiceRegistry& r) {
    auto cubit = std::make_shared<PurchasesSummaryCubit>(resolvePurchasingActorId(r), r.get<ListSuppliers>(),
                                                         r.get<GetSupplierStatement>(), r.get<Clock>());
    cubit->followBalances(r.get<PurchasingBalanceEvents>());
    return cubit;
  });
  // Only the factory is shared; each create() call resolves the actor again and makes a separate
  // holder.
  registry.registerLazySingleton<SupplierStatementCubitFactory>([](ServiceRegistry& r) {
    auto factory = std::make_shared<SupplierStatementCubitFactory>();
    // The registry owns the factory, so it outlives every call.
    factory->create = [&r](const std::optional<QString>& supplierId) {
      auto cubit = std::make_shared<SupplierStatementCubit>(resolvePurchasingActorId(r), supplierId.value_or(QString()),
                                                            r.get<GetSupplierStatement>(), r.get<RecordSupplierPayment>());
      cubit->followBalances(r.get<PurchasingBalanceEvents>());
      return cubit;
    };
    return factory;
  });
}

// The entries are matched by position, so their order must follow what PurchasingHolderSources
// expects. No holder is made until one of these functions is called, and a statement holder comes
// through the shared factory.
PurchasingHolderSources purchasingHolderSources(ServiceRegistry& registry) {
  return {[&registry] { return registry.get<SuppliersCubit>(); },
          [&registry] { return registry.get<PurchaseInvoicesCubit>(); },
          [&registry] { return registry.get<PurchasesSummaryCubit>(); },
          [&registry](const QString& supplierId) {
            return registry.get<SupplierStatementCubitFactory>()->create(supplierId);
          }};
}

}  // namespace orvanta
