/*
 * Wires the inventory feature into the service registry and gives the router its page. The core
 * registration sets up storage, the stock writer and the repository; the presentation registration
 * adds the use cases and the cubit on top. Objects are built on first request, so the factories
 * may name services that are registered later, as long as they exist by then. Building the page
 * runs the presentation registration again, which the guards make harmless.
 */
#include "features/inventory/presentation/di/inventory_di.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/media/managed_media_store.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/widgets/app_page_frame.h"
#include "core/utils/audit_logger.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/datasources/mwa_stock_writer.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"
#include "features/inventory/presentation/pages/inventory_screen.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

namespace {

// Registers a use case whose constructor takes just the repository. A type already registered is
// left alone, so features that share one do not replace each other's. The repository is looked up
// when T is first requested, not here.
template <class T>
void overRepositoryOnce(ServiceRegistry& registry) {
  if (registry.isRegistered<T>()) return;
  registry.registerLazySingleton<T>([](ServiceRegistry& r) { return std::make_shared<T>(r.get<InventoryRepository>()); });
}

QWidget* buildInventoryPage(AppRouter& router) {
  ServiceRegistry& r = ServiceRegistry::instance();
  // Fills in whatever is still missing before the lookups below, so the page does not depend on
  // the presentation side having been registered earlier.
  registerInventoryPresentationDependencies(r);
  InventoryScreen::Dependencies deps;
  // The user is read once, as the page is built. Without an AuthCubit it stays unset, and the
  // screen then offers no staff or permission-bound actions.
  if (r.isRegistered<AuthCubit>()) deps.user = r.get<AuthCubit>()->state().user;
  deps.cubit = r.get<InventoryCubit>();
  deps.getProducts = r.get<GetProducts>();
  deps.getCategories = r.get<GetCategories>();
  deps.addProduct = r.get<AddProduct>();
  deps.updateProduct = r.get<UpdateProduct>();
  deps.addCategory = r.get<AddCategory>();
  deps.updateCategory = r.get<UpdateCategory>();
  deps.deleteCategory = r.get<DeleteCategory>();
  deps.performStockCount = r.get<PerformStockCount>();
  // Left null when not registered; the screen then leaves out its opening-balance action.
  if (r.isRegistered<DeclareOpeningStock>()) deps.declareOpeningStock = r.get<DeclareOpeningStock>();
  deps.openPurchasing = [&router] { (void)router.push(AppRoutes::purchasing); };
  auto* page = AppPageFrame::aroundScreen(router, new InventoryScreen(std::move(deps)));
  page->setObjectName(QStringLiteral("page-inventory"));
  return page;
}

}  // namespace

void registerInventoryCoreDependencies(ServiceRegistry& registry) {
  if (!registry.isRegistered<InventoryValuePoolStore>()) {
    registry.registerLazySingleton<InventoryValuePoolStore>([](ServiceRegistry& r) {
      auto db = r.get<AppDatabase>();
      // The store is built on a plain reference to the database. The deleter holds the shared
      // pointer, so the database lives at least as long as the store.
      return std::shared_ptr<InventoryValuePoolStore>(new InventoryValuePoolStore(*db),
                                                      [db](InventoryValuePoolStore* p) { delete p; });
    });
  }
  if (!registry.isRegistered<StockMutationPort>()) {
    registry.registerLazySingleton<StockMutationPort>([](ServiceRegistry& r) {
      auto db = r.get<AppDatabase>();
      // The same hold on the database as above. The writer also gets the registered pool store, so
      // both work on one instance. The deleter deletes through StockMutationPort, which therefore
      // needs a virtual destructor.
      return std::shared_ptr<StockMutationPort>(new MwaStockWriter(*db, r.get<InventoryValuePoolStore>()),
                                                [db](StockMutationPort* p) { delete p; });
    });
  }
  if (!registry.isRegistered<ManagedMediaStore>()) {
    registry.registerLazySingleton<ManagedMediaStore>([](ServiceRegistry&) { return std::make_shared<ManagedMediaStore>(); });
  }
  if (!registry.isRegistered<InventoryRepository>()) {
    registry.registerLazySingleton<InventoryRepository>([](ServiceRegistry& r) {
      return std::make_shared<InventoryRepositoryImpl>(r.get<AppDatabase>(), r.get<AuditLogger>(),
                                                       r.get<StockMutationPort>(), r.get<ManagedMediaStore>());
    });
  }
  AppRouter::setPageBuilder(AppRoutes::inventory,
                            [](const RouteMatch&, AppRouter& router) { return buildInventoryPage(router); });
}

void registerInventoryPresentationDependencies(ServiceRegistry& registry) {
  overRepositoryOnce<GetProducts>(registry);
  overRepositoryOnce<GetLowStockProducts>(registry);
  overRepositoryOnce<DeleteProduct>(registry);
  overRepositoryOnce<AddProduct>(registry);
  overRepositoryOnce<UpdateProduct>(registry);
  overRepositoryOnce<GetCategories>(registry);
  overRepositoryOnce<AddCategory>(registry);
  overRepositoryOnce<UpdateCategory>(registry);
  overRepositoryOnce<DeleteCategory>(registry);
  overRepositoryOnce<PerformStockCount>(registry);
  // The port is tested now, unlike the repository lookups, so the core registration has to come
  // first for this to take effect. A later call, such as the one made when the page is built,
  // still adds it.
  if (!registry.isRegistered<DeclareOpeningStock>() && registry.isRegistered<StockMutationPort>()) {
    registry.registerLazySingleton<DeclareOpeningStock>([](ServiceRegistry& r) {
      return std::make_shared<DeclareOpeningStock>(r.get<AppDatabase>(), r.get<StockMutationPort>());
    });
  }
  if (!registry.isRegistered<InventoryCubit>()) {
    // A factory rather than a single instance: each page gets its own search text, filter and
    // error, while the use cases behind them are shared.
    registry.registerFactory<InventoryCubit>([](ServiceRegistry& r) {
      return std::make_shared<InventoryCubit>(r.get<GetProducts>(), r.get<GetLowStockProducts>(), r.get<DeleteProduct>());
    });
  }
}

}  // namespace orvanta
