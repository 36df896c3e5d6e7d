/*
 * Checks how the purchasing feature is wired into a service registry, which user its state holders
 * act for and which permission flags its pages get. The fixture supplies the database, stock port
 * and clock that the data registration builds on. Actors are resolved when a holder is made, so
 * sign-in has to come before the request for the holder. The flags combine the role's rights with
 * overrides held by the permission checker, and these are cleared after use.
 */
#include "core/di/service_registry.h"
#include "core/utils/permission_checker.h"
#include "features/purchasing/data/purchasing_data_registration.h"
#include "features/purchasing/presentation/purchasing_presentation_registration.h"
#include "features/purchasing/presentation/widgets/purchasing_permissions.h"
#include "features/purchasing/presentation/widgets/purchasing_responsive.h"
#include "features/purchasing/purchasing_cubits_fixture.h"
#include "features/users/data/repositories/user_permission_grants_repository_impl.h"
#include "features/users/data/repositories/user_repository_impl.h"
#include "features/users/domain/usecases/user_usecases.h"
#include "features/users/presentation/cubit/auth_cubit.h"

#include "support/fake_sign_in.h"
#include "support/registry_scope.h"

namespace orvanta::testing {
namespace {

class PurchasingRegistrationTest : public PurchasingTest {
 protected:
  // The base set-up comes first, because the three objects registered here are the ones it
  // creates.
  void SetUp() override {
    PurchasingTest::SetUp();
    registry.registerSingleton<AppDatabase>(db);
    registry.registerSingleton<StockMutationPort>(stock);
    registry.registerSingleton<Clock>(clock);
  }
  // Remembered grants are kept by the checker itself and not by the fixture, so they would
  // otherwise carry over into later tests.
  void TearDown() override {
    PermissionChecker::forgetGrants(employee);
    PermissionChecker::forgetGrants(admin);
  }

  ServiceRegistry registry;
};

TEST_F(PurchasingRegistrationTest, registeringTwiceIsRefusedAndEachTypeIsRegisteredOnce) {
  registerPurchasingDataDependencies(registry);
  auto repositoryMade = registry.get<PurchasingRepository>();
  ServiceRegistry other;
  registerPurchasingDataDependencies(other);
  registerPurchasingPresentationDependencies(other);
  RegistryScope scope(RegistryScope::Start::asItIs, other);
  // The second registry was given no database, stock port or clock, so it borrows the repository
  // built from the first one.
  scope.replace<PurchasingRepository>(repositoryMade);
  const size_t entries = other.registrationCount();
  EXPECT_THROW(registerPurchasingDataDependencies(other), std::logic_error);
  EXPECT_THROW(registerPurchasingPresentationDependencies(other), std::logic_error);
  // A refused second registration must leave the number of entries as it was.
  EXPECT_EQ(other.registrationCount(), entries);
  EXPECT_TRUE(other.isRegistered<RecordSupplierPayment>());
  EXPECT_FALSE(other.isRegistered<GetProducts>()) << "no inventory repository to build it on";
  // Being registered is not enough: resolving a holder whose dependencies are absent throws at the
  // request.
  EXPECT_THROW((void)other.get<PurchaseInvoicesCubit>(), std::logic_error);

  // Without a signed-in user the holders act as "system", which is no account.
  auto suppliers = other.get<SuppliersCubit>();
  EXPECT_EQ(suppliers->actorId(), "system");
  EXPECT_NE(other.get<SuppliersCubit>(), suppliers) << "a new holder at every request";
  await(suppliers->load());
  EXPECT_EQ(suppliers->state().error, QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء"));
  auto statement = other.get<SupplierStatementCubitFactory>()->create(std::nullopt);
  EXPECT_EQ(statement->supplierId(), "");
  EXPECT_EQ(statement->state(), SupplierStatementState{}) << "it loads nothing by itself";
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments.
  EXPECT_EQ((PurchasingPageContext{PurchasingNavigation(), nullptr, {}}.permissions()), PurchasingPermissions{})
      << "no user: everything is shown";
}

TEST_F(PurchasingRegistrationTest, theHoldersActForTheUserSignedInWhenTheyAreMade) {
  const QString clerk = orvanta::testing::seedUser(*db, {QStringLiteral("cashier"), QStringLiteral("employee")});
  // Stored before the login, because signing in is when the overrides are loaded and remembered.
  storeOverride(clerk, Permission::paySuppliers, true);
  auto users = std::make_shared<UserRepositoryImpl>(db);
  auto auth = std::make_shared<AuthCubit>(std::make_shared<AuthenticateUser>(users), std::make_shared<CheckHasUsers>(users),
                                          std::make_shared<UserPermissionGrantsRepositoryImpl>(db), std::chrono::milliseconds(0));
  registry.registerSingleton<AuthCubit>(auth);
  registerPurchasingDataDependencies(registry);
  registerPurchasingPresentationDependencies(registry);
  EXPECT_EQ(resolvePurchasingActorId(registry), "system") << "nobody signed in yet";
  await(auth->login(QStringLiteral("cashier"), kSeedPassword));
  ASSERT_TRUE(auth->state().user.has_value());
  EXPECT_EQ(resolvePurchasingActorId(registry), clerk);
  // Made after the login, so it carries the clerk's id and not "system".
  EXPECT_EQ(registry.get<PurchasesSummaryCubit>()->actorId(), clerk);
  // The role's rights with the overrides remembered at sign-in.
  EXPECT_EQ((PurchasingPageContext{PurchasingNavigation(), registry.get<AuthCubit>(), {}}.permissions()),
            (PurchasingPermissions{false, false, true, true}));
  // This clerk is seeded by the test itself, and the fixture's clean-up covers only its own
  // employee and admin.
  PermissionChecker::forgetGrants(clerk);
}

TEST_F(PurchasingRegistrationTest, theFlagsFollowTheRoleTableAndTheRememberedOverrides) {
  const User manager = userWith(admin, UserRole::admin);
  const User clerk = userWith(employee, UserRole::employee);
  EXPECT_EQ(PurchasingPermissions::forUser(std::nullopt), (PurchasingPermissions{true, true, true, true}));
  EXPECT_EQ(PurchasingPermissions::forUser(manager), (PurchasingPermissions{true, true, true, true}));
  EXPECT_EQ(PurchasingPermissions::forUser(clerk), (PurchasingPermissions{false, false, true, false}));
  // An override can take away a right that the admin role grants; only the last flag, for paying,
  // changes.
  PermissionChecker::rememberGrants(admin, {{Permission::paySuppliers, false}});
  EXPECT_EQ(PurchasingPermissions::forUser(manager), (PurchasingPermissions{true, true, true, false}));
  // Overrides work in both directions at once: the first flag, for managing suppliers, is gained
  // and the third, for receiving goods, is lost.
  PermissionChecker::rememberGrants(employee, {{Permission::manageSuppliers, true}, {Permission::receivePurchaseGoods, false}});
  EXPECT_EQ(PurchasingPermissions::forUser(clerk), (PurchasingPermissions{true, false, false, false}));
}

}  // namespace
}  // namespace orvanta::testing
