/*
 * Sets up the surroundings that settings pages need in a test: SetUp starts an empty registry,
 * opens a database in a temporary folder, seeds its administrator and then registers the core,
 * data and presentation parts over them. A test chooses who is signed in with signInAs and lets
 * queued work run with settle. The registry is given the fixture's own preferences, database and
 * sign-in objects, so a test can steer registered code through the fields. TearDown drops the
 * registry before it closes the database.
 */
#pragma once

#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/di/core_registrations.h"
#include "core/di/service_registry.h"
#include "core/navigation/app_router.h"
#include "core/platform/platform_channels.h"
#include "core/utils/permission_checker.h"
#include "features/audit/data/audit_data_registration.h"
#include "features/cash_register/data/cash_register_data_registration.h"
#include "features/customers/data/customers_data_registration.h"
#include "features/customers/presentation/customers_presentation_registration.h"
#include "features/inventory/data/inventory_data_registration.h"
#include "features/receipts/data/receipts_data_registration.h"
#include "features/reports/data/reports_data_registration.h"
#include "features/resources/data/resources_data_registration.h"
#include "features/resources/presentation/resources_presentation_registration.h"
#include "features/sessions/data/sessions_data_registration.h"
#include "features/settings/data/settings_data_registration.h"
#include "features/settings/presentation/settings_presentation_registration.h"
#include "features/users/data/users_data_registration.h"

#include "support/memory_key_store.h"
#include "support/fake_platform_channels.h"
#include "support/fake_sign_in.h"
#include "support/registry_scope.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace orvanta::testing {

// The process registry filled as the program fills it for the settings pages, over a fresh data
// folder holding one administrator, with a sign-in state the test sets.
class SettingsScreensHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scope is optional so that it begins here and ends at a chosen point in TearDown, not
    // with the fixture object.
    registry_.emplace(RegistryScope::Start::empty);
    forgetApplicationSupportForTesting();
    PlatformChannels::instance().installForTesting(std::make_shared<MemorySecureStorageChannel>());
    database = folder.openDatabase();
    adminId = seedUser(*database, {.username = QStringLiteral("owner"), .role = QStringLiteral("admin")});
    ServiceRegistry& registry = registry_->registry();
    registerCoreDependencies(registry, {AppEdition::lounge, folder.path(), preferences, database, std::nullopt});
    registry.registerSingleton<SignInStateSource>(signIn);
    registerUsersDataDependencies(registry);
    registerAuditDataDependencies(registry);
    registerCashRegisterDataDependencies(registry);
    registerReceiptsDataDependencies(registry);
    registerInventoryDataDependencies(registry);
    registerCustomersDataDependencies(registry);
    registerResourcesDataDependencies(registry);
    registerSessionsDataDependencies(registry);
    registerReportsDataDependencies(registry);
    registerSettingsDataDependencies(registry);
    registerLoyaltyPresentationDependencies(registry);
    registerResourcesPresentationDependencies(registry);
    registerSettingsPresentationDependencies(registry);
  }

  // Deferred deletions run while the registry still stands, so an object that dies in them can
  // still reach what it holds. The database closes last.
  void TearDown() override {
    PermissionChecker::forgetGrants(adminId);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    registry_.reset();
    forgetApplicationSupportForTesting();
    database->close();
  }

  // An administrator signs in under the seeded row's id, another role under a fixed id for which
  // SetUp seeds no row. The grants are remembered before the sign-in, so whatever reacts to it
  // finds them.
  void signInAs(UserRole role, const PermissionGrants& grants = {}) {
    const QString id = role == UserRole::admin ? adminId : QStringLiteral("employee-1");
    PermissionChecker::rememberGrants(id, grants);
    signIn->answerHasUsers(true);
    signIn->signIn(userWith(id, role));
  }

  // Three rounds, because handling one event may post another or call deleteLater. The explicit
  // send is needed since processEvents outside an event loop leaves deferred deletions waiting.
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  TempDataFolder folder;
  std::shared_ptr<InMemoryPreferencesChannel> channel = std::make_shared<InMemoryPreferencesChannel>();
  std::shared_ptr<PreferencesStore> preferences = std::make_shared<PreferencesStore>(channel);
  std::shared_ptr<AppDatabase> database;
  QString adminId;
  std::shared_ptr<FakeSignIn> signIn = std::make_shared<FakeSignIn>();
  std::optional<RegistryScope> registry_;
};

}  // namespace orvanta::testing
