/*
 * Wires the data sources, audit writer, repositories and use cases for resources, pricing options
 * and activities into the service registry. Each factory fetches its own dependencies from the
 * registry when it runs, so a registration may come before the one it relies on. Use cases depend
 * on repository interfaces, which are bound here to their implementations. The three repositories
 * draw on the same audit writer, pricing data source, database and clock.
 */
#include "features/resources/data/resources_data_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/media/managed_media_store.h"
#include "core/utils/clock.h"
#include "features/resources/data/datasources/pricing_plan_local_data_source.h"
#include "features/resources/data/datasources/resource_local_data_source.h"
#include "features/resources/data/repositories/activity_repository_impl.h"
#include "features/resources/data/repositories/pricing_plan_repository_impl.h"
#include "features/resources/data/repositories/resource_audit_writer.h"
#include "features/resources/data/repositories/resource_repository_impl.h"
#include "features/resources/domain/usecases/manage_activities.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/resources/domain/usecases/resource_usecases.h"

namespace orvanta {

namespace {

// A data source over the registry's database, which it keeps alive.
template <class Source>
std::shared_ptr<Source> overDatabase(ServiceRegistry& r) {
  auto database = r.get<AppDatabase>();
  // The source is built from a plain reference, so the deleter's captured pointer is what keeps
  // the database alive. The source is deleted first, and the capture goes only when the deleter
  // itself is destroyed. Using make_shared here would drop that hold.
  return std::shared_ptr<Source>(new Source(*database), [database](Source* p) { delete p; });
}

// Neither type can be deduced from the argument, so callers name both. UseCase must be
// constructible from a shared pointer to Repository, and Repository must be the type the registry
// knows, which is the interface and not the Impl class.
template <class UseCase, class Repository>
void registerUseCase(ServiceRegistry& registry) {
  registry.registerLazySingleton<UseCase>(
      [](ServiceRegistry& r) { return std::make_shared<UseCase>(r.get<Repository>()); });
}

}  // namespace

void registerResourcesDataDependencies(ServiceRegistry& registry) {
  // The instantiated function template is itself the factory: it takes the registry and returns
  // the shared source.
  registry.registerLazySingleton<ResourceLocalDataSource>(overDatabase<ResourceLocalDataSource>);
  registry.registerLazySingleton<PricingPlanLocalDataSource>(overDatabase<PricingPlanLocalDataSource>);
  registry.registerLazySingleton<ResourceAuditWriter>(
      [](ServiceRegistry& r) { return std::make_shared<ResourceAuditWriter>(r.get<Clock>()); });
  // Registered under the interface, so a lookup of ActivityRepositoryImpl would not find this
  // entry.
  registry.registerLazySingleton<ActivityRepository>([](ServiceRegistry& r) {
    return std::make_shared<ActivityRepositoryImpl>(r.get<AppDatabase>(), r.get<PricingPlanLocalDataSource>(),
                                                    r.get<ResourceAuditWriter>(), r.get<Clock>());
  });
  registerUseCase<GetActivities, ActivityRepository>(registry);
  registerUseCase<CreateActivity, ActivityRepository>(registry);
  registerUseCase<RenameActivity, ActivityRepository>(registry);
  registerUseCase<ArchiveActivity, ActivityRepository>(registry);
  // Resolves ResourceRepository, which is registered just below; this works because the lookup
  // waits until the use case is first built.
  registerUseCase<GetResourcePricingOptions, ResourceRepository>(registry);
  registry.registerLazySingleton<ResourceRepository>([](ServiceRegistry& r) {
    return std::make_shared<ResourceRepositoryImpl>(r.get<ResourceLocalDataSource>(),
                                                    r.get<PricingPlanLocalDataSource>(), r.get<ResourceAuditWriter>(),
                                                    r.get<AppDatabase>(), r.get<ManagedMediaStore>(), r.get<Clock>());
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
}

}  // namespace orvanta
