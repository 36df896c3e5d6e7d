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

  AppRouter::setPageBuilder(AppRoutes::pricingPlans, [](const RouteMatch&, AppRouter& router) -> QWidget* {
    ServiceRegistry& r = ServiceRegistry::instance();
    auto packages = r.isRegistered<PackagesTabSource>() ? r.get<PackagesTabSource>() : nullptr;
    auto* page = AppPageFrame::aroundScreen(
        router, new PricingPlansScreen(&router, r.get<PricingPlansCubit>(), r.get<ActivitiesCubit>(), std::move(packages)));
    page->setObjectName(QStringLiteral("page-pricingPlans"));
    return page;
  });
  AppRouter::setPageBuilder(AppRoutes::resourceManagement, [](const RouteMatch&, AppRouter& router) -> QWidget* {
    ServiceRegistry& r = ServiceRegistry::instance();
    auto* page = AppPageFrame::aroundScreen(
        router, new ResourceManagementScreen(
                    &router, r.get<ResourcesCubit>(),
                    {r.get<GetPricingPlans>(), r.get<GetActivities>(), r.get<GetResourcePricingOptions>(), pickProductImagePath}));
    page->setObjectName(QStringLiteral("page-resourceManagement"));
    return page;
  });
}

}  // namespace orvanta
