/*
 * Registers the inventory cubit and the page builder, and assembles the screen from services in
 * the registry it was given. It registers no use cases, so those and the AuthCubit must be in the
 * registry before the page is opened.
 */
#include "features/inventory/presentation/inventory_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/widgets/app_page_frame.h"
#include "features/inventory/domain/usecases/declare_opening_stock.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/inventory/presentation/cubit/inventory_cubit.h"
#include "features/inventory/presentation/pages/inventory_screen.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

namespace {

QWidget* buildInventoryPage(AppRouter& router, ServiceRegistry& r) {
  InventoryScreen::Dependencies deps;
  // The user is taken at build time; a page already open does not follow a later change of account
  // through this value.
  deps.user = r.get<AuthCubit>()->state().user;
  deps.cubit = r.get<InventoryCubit>();
  deps.getProducts = r.get<GetProducts>();
  deps.getCategories = r.get<GetCategories>();
  deps.addProduct = r.get<AddProduct>();
  deps.updateProduct = r.get<UpdateProduct>();
  deps.addCategory = r.get<AddCategory>();
  deps.updateCategory = r.get<UpdateCategory>();
  deps.deleteCategory = r.get<DeleteCategory>();
  deps.performStockCount = r.get<PerformStockCount>();
  deps.declareOpeningStock = r.get<DeclareOpeningStock>();
  deps.openPurchasing = [&router] { (void)router.push(AppRoutes::purchasing); };
  auto* page = AppPageFrame::aroundScreen(router, new InventoryScreen(std::move(deps)));
  page->setObjectName(QStringLiteral("page-inventory"));
  return page;
}

}  // namespace

void registerInventoryPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<InventoryCubit>([](ServiceRegistry& r) {
    return std::make_shared<InventoryCubit>(r.get<GetProducts>(), r.get<GetLowStockProducts>(), r.get<DeleteProduct>());
  });
  // The builder keeps a reference to the registry and uses it whenever the page is opened, so the
  // registry must outlive the router's use of this builder.
  AppRouter::setPageBuilder(AppRoutes::inventory, [&registry](const RouteMatch&, AppRouter& router) {
    return buildInventoryPage(router, registry);
  });
}

}  // namespace orvanta
