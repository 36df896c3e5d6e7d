/*
 * Checks the service registry on its own, the scope helper that lets a test change a registry and
 * put it back, and the set of core services the application registers. The first tests use small
 * local types, so creation order, reuse and refusals can be seen through ids and pointers. The
 * fixture-based tests fill a fresh registry from an in-memory preferences channel, a temporary
 * folder and its database, then look at what exists before and after lookups. The support folder
 * and the platform channels are process-wide, so the fixture clears them around each test.
 */
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/database/daos/audit_logs_dao.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/daos/user_permission_grants_dao.h"
#include "core/database/daos/users_dao.h"
#include "core/utils/tax_policy.h"
#include "core/di/core_registrations.h"
#include "core/di/service_registry.h"
#include "core/services/network_info.h"
#include "core/services/sync_queue.h"

#include "support/fake_platform_channels.h"
#include "support/registry_scope.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <string>
#include <vector>

namespace orvanta {
namespace {

struct Engine {
  int id;
};
struct Car {
  std::shared_ptr<Engine> engine;
};
// Its creator asks the registry for the same type again, which makes the shortest possible
// dependency cycle.
struct Loop {};

TEST(ServiceRegistry, LazySingletonsAreBuiltAtFirstLookupInDependencyOrderAndKept) {
  ServiceRegistry registry;
  std::vector<std::string> built;
  // Car is registered before the Engine it needs. That works because the creator runs at lookup,
  // when both registrations are in place.
  registry.registerLazySingleton<Car>([&](ServiceRegistry& r) {
    auto engine = r.get<Engine>();
    // Recorded after the nested lookup, so the list shows the order of completion: engine first,
    // then car.
    built.push_back("car");
    return std::make_shared<Car>(Car{engine});
  });
  registry.registerLazySingleton<Engine>([&](ServiceRegistry&) {
    built.push_back("engine");
    return std::make_shared<Engine>(Engine{7});
  });
  EXPECT_TRUE(registry.isRegistered<Car>());
  EXPECT_EQ(registry.createdCount(), 0u);

  auto car = registry.get<Car>();
  EXPECT_EQ(built, (std::vector<std::string>{"engine", "car"}));
  EXPECT_EQ(registry.get<Car>(), car);
  EXPECT_EQ(car->engine, registry.get<Engine>());
  // Two more lookups have run since the list was compared; a size still at 2 shows that neither
  // creator ran again.
  EXPECT_EQ(built.size(), 2u);
}

TEST(ServiceRegistry, FactoriesBuildANewObjectForEveryLookup) {
  ServiceRegistry registry;
  // The counter lives inside the stored lambda, so it carries over between lookups: the first
  // object gets id 1, the second id 2.
  registry.registerFactory<Engine>([n = 0](ServiceRegistry&) mutable { return std::make_shared<Engine>(Engine{++n}); });
  const auto a = registry.get<Engine>();
  const auto b = registry.get<Engine>();
  EXPECT_NE(a, b);
  EXPECT_EQ(b->id, 2);
  // A factory's result is not kept, so the type does not count as created even after two lookups.
  EXPECT_FALSE(registry.isCreated<Engine>());
}

TEST(ServiceRegistry, ProgrammingErrorsAreRefused) {
  ServiceRegistry registry;
  EXPECT_THROW((void)registry.get<Engine>(), std::logic_error);
  EXPECT_FALSE(registry.isRegistered<Engine>());

  registry.registerSingleton<Engine>(std::make_shared<Engine>(Engine{1}));
  EXPECT_THROW(registry.registerLazySingleton<Engine>([](ServiceRegistry&) { return std::make_shared<Engine>(); }),
               std::logic_error);
  // The refused registration must leave the first one untouched, hence id 1 and not the default id
  // of the rejected creator.
  EXPECT_EQ(registry.get<Engine>()->id, 1);

  // The registry has to notice that Loop is still being built and throw; otherwise the creator
  // would call itself until the stack ran out.
  registry.registerLazySingleton<Loop>([](ServiceRegistry& r) {
    (void)r.get<Loop>();
    return std::make_shared<Loop>();
  });
  EXPECT_THROW((void)registry.get<Loop>(), std::logic_error);
}

TEST(ServiceRegistry, ASecondRegistrationOfATypeIsRefusedWithTheTypeNamed) {
  ServiceRegistry registry;
  registry.registerFactory<Engine>([](ServiceRegistry&) { return std::make_shared<Engine>(Engine{1}); });
  // Each way of registering is tried against an existing factory, since the refusal must not
  // depend on which kind comes second.
  for (auto again : std::vector<std::function<void()>>{
           [&] { registry.registerSingleton<Engine>(std::make_shared<Engine>(Engine{2})); },
           [&] { registry.registerLazySingleton<Engine>([](ServiceRegistry&) { return std::make_shared<Engine>(); }); },
           [&] { registry.registerFactory<Engine>([](ServiceRegistry&) { return std::make_shared<Engine>(); }); }}) {
    try {
      again();
      ADD_FAILURE() << "a second registration was taken";
    } catch (const std::logic_error& e) {
      // The expected text includes the namespace as GCC and Clang spell it in readable type names,
      // so moving or renaming Engine means changing this string.
      EXPECT_NE(std::string(e.what()).find("orvanta::(anonymous namespace)::Engine"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(registry.registrationCount(), 1u);
  EXPECT_EQ(registry.get<Engine>()->id, 1);
}

TEST(RegistryScope, ATestReplacesARegistrationAndTheScopeRestoresEverything) {
  ServiceRegistry registry;
  registry.registerSingleton<Engine>(std::make_shared<Engine>(Engine{1}));
  registry.registerLazySingleton<Car>([](ServiceRegistry& r) { return std::make_shared<Car>(Car{r.get<Engine>()}); });
  {
    testing::RegistryScope scope(testing::RegistryScope::Start::asItIs, registry);
    scope.replace<Engine>(std::make_shared<Engine>(Engine{2}));
    scope->registerSingleton<Loop>(std::make_shared<Loop>());
    // Car had not been built before the scope opened, so its creator runs now and picks up the
    // replacement Engine with id 2.
    EXPECT_EQ(registry.get<Car>()->engine->id, 2);
    EXPECT_THROW(scope->registerSingleton<Engine>(std::make_shared<Engine>(Engine{3})), std::logic_error);
    // Only what is registered can be replaced.
    struct Unknown {};
    EXPECT_THROW(scope.replace<Unknown>(std::make_shared<Unknown>()), std::logic_error);
  }
  // The test's registrations and the objects built in the scope are gone; the rest is as before.
  EXPECT_FALSE(registry.isRegistered<Loop>());
  EXPECT_EQ(registry.registrationCount(), 2u);
  // The Car built inside the scope holds Engine 2. Keeping it would leak the replacement, so the
  // next lookup must build a new Car around Engine 1.
  EXPECT_FALSE(registry.isCreated<Car>());
  EXPECT_EQ(registry.get<Car>()->engine->id, 1);

  {
    testing::RegistryScope scope(testing::RegistryScope::Start::empty, registry);
    EXPECT_EQ(registry.registrationCount(), 0u);
    scope.registry().registerFactory<Engine>([](ServiceRegistry&) { return std::make_shared<Engine>(Engine{4}); });
    EXPECT_EQ(registry.get<Engine>()->id, 4);
  }
  EXPECT_EQ(registry.get<Engine>()->id, 1);
  // Car was built by the lookup just before the empty scope, so restoring has to bring back
  // created objects as well as registrations.
  EXPECT_TRUE(registry.isCreated<Car>());
}

TEST(ServiceRegistry, AFailedStepReachesTheCallerAndIsTriedAgainNextTime) {
  ServiceRegistry registry;
  bool fail = true;
  // The flag is captured by reference, so clearing it later changes the outcome of this same
  // registration without registering again.
  registry.registerLazySingleton<Engine>([&](ServiceRegistry&) {
    if (fail) throw std::runtime_error("not yet");
    return std::make_shared<Engine>(Engine{3});
  });
  EXPECT_THROW((void)registry.get<Engine>(), std::runtime_error);
  fail = false;
  EXPECT_EQ(registry.get<Engine>()->id, 3);
}

class CoreRegistrations : public ::testing::Test {
 protected:
  void SetUp() override {
    forgetApplicationSupportForTesting();
    channels_ = std::make_shared<testing::InMemoryPreferencesChannel>();
    core_.edition = AppEdition::retail;
    core_.applicationSupport = folder_.path();
    core_.preferences = std::make_shared<PreferencesStore>(channels_);
    core_.database = folder_.openDatabase();
    core_.restoreOutcome = RestoreOutcome{RestoreOutcomeKind::succeeded, QStringLiteral("RESTORE_SUCCEEDED"),
                                          QStringLiteral("تمت"), std::nullopt, std::nullopt};
    PlatformChannels::instance().installForTesting(std::make_shared<testing::FakeConnectivityChannel>());
  }
  void TearDown() override {
    PlatformChannels::instance().resetForTesting();
    forgetApplicationSupportForTesting();
  }

  // Members are destroyed in reverse order, so core_ gives up its database and preferences before
  // the folder object goes. Keep folder_ first.
  testing::TempDataFolder folder_;
  std::shared_ptr<testing::InMemoryPreferencesChannel> channels_;
  CoreDependencies core_;
};

TEST_F(CoreRegistrations, OnlyTheFiveStartupObjectsExistAfterwards) {
  ServiceRegistry registry;
  registerCoreDependencies(registry, core_);

  EXPECT_EQ(registry.createdCount(), 5u);
  EXPECT_EQ(registry.get<PreferencesStore>(), core_.preferences);
  EXPECT_EQ(*registry.get<AppEdition>(), AppEdition::retail);
  EXPECT_EQ(registry.get<AppDatabase>(), core_.database);
  EXPECT_TRUE(registry.isCreated<RestoreOutcomeHolder>());
  for (bool lazy : {registry.isRegistered<NetworkInfo>(), registry.isRegistered<SyncQueue>(),
                    registry.isRegistered<SyncConfig>(), registry.isRegistered<ConflictResolver>(),
                    registry.isRegistered<BackgroundSyncWorker>(), registry.isRegistered<ConnectivityMonitor>()}) {
    EXPECT_TRUE(lazy);
  }
  EXPECT_FALSE(registry.isCreated<NetworkInfo>());
  EXPECT_EQ(requireApplicationSupport(), folder_.path());
  // The tax policy and the data access objects are registered, built only when asked for.
  EXPECT_TRUE(registry.isRegistered<TaxPolicy>());
  EXPECT_FALSE(registry.isCreated<TaxPolicy>());
  EXPECT_TRUE(registry.isRegistered<AuditLogsDao>());
  EXPECT_TRUE(registry.isRegistered<UserPermissionGrantsDao>());
  EXPECT_FALSE(registry.isCreated<UsersDao>());
  // Counted again because the isRegistered and isCreated queries above must not build anything
  // themselves.
  EXPECT_EQ(registry.createdCount(), 5u);

  // The inbox hands the outcome over once.
  auto inbox = registry.get<RestoreOutcomeInbox>();
  ASSERT_TRUE(inbox->take().has_value());
  EXPECT_FALSE(inbox->take().has_value());

  // A data access object is the database's own member; the tax policy reads the preferences.
  EXPECT_EQ(registry.get<UsersDao>().get(), &core_.database->usersDao());
  EXPECT_EQ(registry.get<SessionsDao>().get(), registry.get<SessionsDao>().get());
  // The rate is stored before the first TaxPolicy lookup. As a fraction, 0.14 times 10,000 gives
  // the 1400 expected below.
  ASSERT_TRUE(core_.preferences->setDouble(QStringLiteral("taxRate"), 0.14));
  EXPECT_EQ(registry.get<TaxPolicy>()->rateBps(), 1400);

  // Registering twice is refused, so a second fill fails.
  EXPECT_THROW(registerCoreDependencies(registry, core_), std::logic_error);
}

TEST_F(CoreRegistrations, SyncSkeletonQueuesNothingAndSyncConfigsAreFresh) {
  ServiceRegistry registry;
  registerCoreDependencies(registry, core_);
  EXPECT_NE(registry.get<SyncConfig>(), registry.get<SyncConfig>());

  auto queue = registry.get<SyncQueue>();
  // Building the queue alone does not build the worker. By the check after the loop it exists,
  // although the test has not looked it up itself.
  EXPECT_FALSE(registry.isCreated<BackgroundSyncWorker>());
  for (int i = 0; i < 50; ++i) {
    auto done = queue->queueRecord(SyncPriority::critical, QStringLiteral("tx-%1").arg(i), QStringLiteral("sales"));
    // The result is already finished on return, so callers need no event loop to wait for it.
    EXPECT_TRUE(done.isFinished());
  }
  EXPECT_EQ(queue->queuedCount(), 0);
  EXPECT_TRUE(registry.isCreated<BackgroundSyncWorker>());
  EXPECT_EQ(registry.get<BackgroundSyncWorker>()->status(), SyncWorkerStatus::stopped);
  // Hidden files are listed too, so a dot file would be noticed. The database is then removed by
  // exact name, which means a side file next to it would fail the test.
  QStringList files = QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
  files.removeAll(QStringLiteral("velmora.db"));
  EXPECT_TRUE(files.isEmpty()) << files.join(' ').toStdString();
}

// GoogleTest does not allow TEST and TEST_F to share a suite name, so this fixture-free case has
// its own. It clears the folder itself because an earlier test in the process may have set it.
TEST(CoreRegistrationsBeforeInit, TheSupportFolderIsUnknown) {
  forgetApplicationSupportForTesting();
  try {
    (void)requireApplicationSupport();
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "init was called without applicationSupportDirectory");
  }
}

}  // namespace
}  // namespace orvanta
