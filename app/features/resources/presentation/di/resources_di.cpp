/*
 * Wires the resources feature into the service registry and the router. Data sources, repositories
 * and use cases become lazy single instances, while the three cubits come from factories so that a
 * page gets fresh state. The lambdas fetch their dependencies with get() when they run, not when
 * they are registered. The page builders do the last step: they fetch cubits and use cases when a
 * route is opened and wrap the screen in a page frame.
 */
#include "features/resources/presentation/di/resources_di.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/media/managed_media_store.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/widgets/app_page_frame.h"
#include "core/utils/clock.h"
#include "core/widgets/product_image_picker.h"
#include "features/resources/data/datasources/pricing_plan_local_datasource.h"
#include "features/resources/data/datasources/resource_local_datasource.h"
#include "features/resources/data/repositories/activity_repository_impl.h"
#include "features/resources/data/repositories/pricing_plan_repository_impl.h"
#include "features/resources/data/repositories/resource_audit_writer.h"
#include "features/resources/data/repositories/resource_repository_impl.h"
#include "features/resources/domain/usecases/manage_activities.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/resources/domain/usecases/resource_usecases.h"
#include "features/resources/presentation/cubit/pricing_plans_cubit.h"
#include "features/resources/presentation/cubit/resources_cubit.h"
#include "features/resources/presentation/screens/pricing_plans_screen.h"
#include "features/resources/presentation/screens/resource_management_screen.h"

namespace orvanta {

namespace {

// A data source over the registry's database, which it keeps alive.
template <class Source>
std::shared_ptr<Source> overDatabase(ServiceRegistry& r) {
  // The source is built on a plain reference to the database, so something must keep the database
  // alive. The deleter's captured shared pointer does that: it is released after the source has
  // been deleted, which keeps the reference valid in the source's destructor too. A plain
  // make_shared would lose this tie.
  auto database = r.get<AppDatabase>();
  return std::shared_ptr<Source>(new Source(*database), [database](Source* p) { delete p; });
}

// UseCase needs a constructor that takes a shared pointer to Repository. Repository is named as
// the abstract type, because that is the key the implementation is registered under below.
template <class UseCase, class Repository>
void registerUseCase(ServiceRegistry& registry) {
  registry.registerLazySingleton<UseCase>(
      [](ServiceRegistry& r) { return std::make_shared<UseCase>(r.get<Repository>()); });
}

}  // namespace

// AppDatabase and Clock are not registered here; they must be available by the time the first
// object that needs them is requested.
void registerResourcesDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<ResourceLocalDataSource>(overDatabase<ResourceLocalDataSource>);
  registry.registerLazySingleton<PricingPlanLocalDataSource>(overDatabase<PricingPlanLocalDataSource>);
  registry.registerLazySingleton<ResourceAuditWriter>(
      [](ServiceRegistry& r) { return std::make_shared<ResourceAuditWriter>(r.get<Clock>()); });
  // Registered under the interface type, so the use cases depend on ActivityRepository and the
  // implementation can be exchanged here alone. It also takes the pricing plan data source, the
  // same single instance the other two repositories get.
  registry.registerLazySingleton<ActivityRepository>([](ServiceRegistry& r) {
    return std::make_shared<ActivityRepositoryImpl>(r.get<AppDatabase>(), r.get<PricingPlanLocalDataSource>(),
                                                    r.get<ResourceAuditWriter>(), r.get<Clock>());
  });
  registerUseCase<GetActivities, ActivityRepository>(registry);
  registerUseCase<CreateActivity, ActivityRepository>(registry);
  registerUseCase<RenameActivity, ActivityRepository>(registry);
  registerUseCase<ArchiveActivity, ActivityRepository>(registry);
  // Stands before the ResourceRepository it depends on. That works because the repository is
  // looked up when the use case is first requested, by which time this function has finished.
  registerUseCase<GetResourcePricingOptions, ResourceRepository>(registry);
  registry.registerLazySingleton<ResourceRepository>([](ServiceRegistry& r) {
    // Media storage is optional: without a registered store the repository receives a null
    // pointer. The check happens once, when the single repository instance is built, so a store
    // registered after that is not picked up.
    std::shared_ptr<const ManagedMediaStore> media;
    if (r.isRegistered<ManagedMediaStore>()) media = r.get<ManagedMediaStore>();
    return std::make_shared<ResourceRepositoryImpl>(r.get<ResourceLocalDataSource>(),
                                                    r.get<PricingPlanLocalDataSource>(), r.get<ResourceAuditWriter>(),
                                                    r.get<AppDatabase>(), media, r.get<Clock>());
  });
  registry.registerLazySingleton<PricingPlanRepository>([](ServiceRegistry& r) {
    return std::make_shared<PricingPlanRepositoryImpl>(r.get<PricingPlanLocalDataSource>(),
                                                       r.get<ResourceAuditWriter>(), r.get<AppDatabase>(),
                                                       r.get<Clock>());
  });
  registerUseCase<GetResources, ResourceRepository>(registry);
  registerUseCase<CreateResource, ResourceRepository>(registry);
  registerUseCase<UpdateResource, ResourceRepository>(registry);
  registerUseCase<ChangeResourceStatus, ResourceRepository>(registry);
  registerUseCase<DeleteResource, ResourceRepository>(registry);
  registerUseCase<GetResourceStatusCounts, ResourceRepository>(registry);
  registerUseCase<GetPricingPlans, PricingPlanRepository>(registry);
  registerUseCase<CreatePricingPlan, PricingPlanRepository>(registry);
  registerUseCase<UpdatePricingPlan, PricingPlanRepository>(registry);
  registerUseCase<DeletePricingPlan, PricingPlanRepository>(registry);
  // A factory, unlike the single instances above: two requests give two cubits with separate
  // lists, while both share the same use cases.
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

  // The builder captures nothing and asks ServiceRegistry::instance() when the page is opened, so
  // it reads the global registry, whichever registry was passed to this function.
  AppRouter::setPageBuilder(AppRoutes::pricingPlans, [](const RouteMatch&, AppRouter& router) -> QWidget* {
    ServiceRegistry& r = ServiceRegistry::instance();
    auto* page =
        AppPageFrame::aroundScreen(router, new PricingPlansScreen(&router, r.get<PricingPlansCubit>(), r.get<ActivitiesCubit>()));
    page->setObjectName(QStringLiteral("page-pricingPlans"));
    return page;
  });
  AppRouter::setPageBuilder(AppRoutes::resourceManagement, [](const RouteMatch&, AppRouter& router) -> QWidget* {
    ServiceRegistry& r = ServiceRegistry::instance();
    // The braces fill the screen's bundle of helpers by position: plans, activities, pricing
    // options, then the function that picks an image. The order must match the bundle's
    // declaration.
    auto* page = AppPageFrame::aroundScreen(
        router, new ResourceManagementScreen(
                    &router, r.get<ResourcesCubit>(),
                    {r.get<GetPricingPlans>(), r.get<GetActivities>(), r.get<GetResourcePricingOptions>(), pickProductImagePath}));
    page->setObjectName(QStringLiteral("page-resourceManagement"));
    return page;
  });
}

}  // namespace orvanta
