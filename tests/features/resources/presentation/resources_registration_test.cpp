/*
 * Registers the inventory and resources data layers in a fresh service registry over a temporary
 * database, then runs the use cases it hands out. An activity is created first, a pricing plan is
 * tied to it, and a resource is linked to both, so each step needs the id from the one before.
 * Rows written through one use case must be visible to the others.
 */
#include "features/resources/data/resources_data_registration.h"

#include "core/di/service_registry.h"
#include "features/inventory/data/inventory_data_registration.h"
#include "features/resources/domain/usecases/manage_activities.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/resources/domain/usecases/resource_usecases.h"

#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(ResourcesRegistration, UseCasesShareOneRepositoryOverTheRegisteredDatabase) {
  testing::TempDataFolder folder;
  auto db = folder.openDatabase();
  ServiceRegistry registry;
  registry.registerSingleton<AppDatabase>(db);
  registry.registerSingleton<Clock>(std::make_shared<test::FakeClock>());
  registerInventoryDataDependencies(registry);  // the shared media store, which the app registers first
  registerResourcesDataDependencies(registry);
  // The two are the database and the clock, registered as ready objects; the two registration
  // calls add only recipes.
  EXPECT_EQ(registry.createdCount(), 2U);  // nothing is made before it is asked for

  const QString admin = testing::seedUser(*db, {.username = "admin", .role = "admin"});
  const auto activity = testing::await(registry.get<CreateActivity>()->call(QStringLiteral("بلايستيشن"), admin));
  ASSERT_TRUE(activity.isOk());
  const auto plan = testing::await(registry.get<CreatePricingPlan>()->call(
      {.name = QStringLiteral("ساعة"), .hourlyRate = 2000, .actorUserId = admin, .activityId = activity.value().id}));
  ASSERT_TRUE(plan.isOk());
  // The use case passes the override on as the create rate; a default's rate replaces it.
  const auto made = testing::await(registry.get<CreateResource>()->call(
      {.name = QStringLiteral("PS5 1"), .category = ResourceCategory::Gaming, .type = ResourceType::Ps5,
       .actorUserId = admin, .hourlyRateOverride = 1234}));
  ASSERT_TRUE(made.isOk());
  EXPECT_EQ(made.value().hourlyRate, 1234);
  const auto linked = testing::await(registry.get<UpdateResource>()->call(
      {.id = made.value().id, .actorUserId = admin, .pricingPlanId = plan.value().id, .hourlyRateOverride = 999,
       .activityId = activity.value().id, .pricingPlanIds = std::vector{plan.value().id}}));
  ASSERT_TRUE(linked.isOk());
  // The linked plan's 2000 wins over the 999 override sent in the same call, and over the 1234
  // stored at creation.
  EXPECT_EQ(linked.value().hourlyRate, 2000);
  EXPECT_EQ(testing::await(registry.get<GetResourcePricingOptions>()->call(made.value().id)).value().size(), 1U);
  // Compares pointers: asking twice must give the same object.
  EXPECT_EQ(registry.get<GetResources>(), registry.get<GetResources>());
}

}  // namespace
}  // namespace orvanta
