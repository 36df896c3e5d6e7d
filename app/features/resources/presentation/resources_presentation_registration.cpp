/*
 * Registers the screen side of the resources feature alone: factories for the three cubits and the
 * builders for two pages. The use cases are expected to be in the registry already when a cubit or
 * page is requested, since nothing here registers them. A page builder runs when its route is
 * opened, takes new cubits from the registry and returns the framed screen.
 */
#include "features/resources/presentation/resources_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/product_image_picker.h"
#include "features/resources/domain/usecases/manage_activities.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/resources/domain/usecases/resource_usecases.h"
#include "features/resources/presentation/cubit/pricing_plans_cubit.h"
#include "features/resources/presentation/cubit/resources_cubit.h"
#include "features/resources/presentation/screens/pricing_plans_screen.h"
#include "features/resources/presentation/screens/resource_management_screen.h"
#include "features/resources/presentation/widgets/packages_tab.h"

namespace orvanta {

// The page builders keep a reference to this registry, so it must live for as long as the router
// can open these pages.
void registerResourcesPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<ResourcesCubit>([](ServiceRegistry& r) {
    return std::make_shared<ResourcesCubit>(r.get<GetResources>(), r.get<CreateResource>(), r.get<UpdateResource>(),
                                            r.get<ChangeResourceStatus>(), r.get<DeleteResource>());
  });
  registry.registerFactory<PricingPlansCubit>([](ServiceRegistry& r) {
    return std::make_shared<PricingPlansCubit>(r.get<GetPricingPlans>(), r.get<CreatePricingPlan>(),
                                               r.get<UpdatePricingPlan>(), r.get<DeletePricingPlan>());
  });
  registry.registerFactory<ActivitiesCubit>([](ServiceRegistry& r) {
    return std::make_shared<ActivitiesCubit>(r.get<GetActivities>(), r.get<CreateActivity>(), r.get<RenameActivity>(),
                                             r.get<ArchiveActivity>());
  });

  // PackagesTabSource is fetched here as well and has to be registered before the page is opened.
  // It enables the packages tab, which the screen adds if the user also holds the packages
  // permission.
  AppRouter::setPageBuilder(AppRoutes::pricingPlans, [&registry](const RouteMatch&, AppRouter& router) -> QWidget* {
    auto* page = AppPageFrame::aroundScreen(
        router, new PricingPlansScreen(&router, registry.get<PricingPlansCubit>(), registry.get<ActivitiesCubit>(),
                                       registry.get<PackagesTabSource>()));
    // The object name identifies the page in the widget tree; style sheets and findChild() match
    // it literally.
    page->setObjectName(QStringLiteral("page-pricingPlans"));
    return page;
  });
  AppRouter::setPageBuilder(AppRoutes::resourceManagement, [&registry](const RouteMatch&, AppRouter& router) -> QWidget* {
    auto* page = AppPageFrame::aroundScreen(
        router, new ResourceManagementScreen(&router, registry.get<ResourcesCubit>(),
                                             {registry.get<GetPricingPlans>(), registry.get<GetActivities>(),
                                              registry.get<GetResourcePricingOptions>(), pickProductImagePath}));
    page->setObjectName(QStringLiteral("page-resourceManagement"));
    return page;
  });
}

}  // namespace orvanta
