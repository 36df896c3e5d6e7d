/*
 * Starts the program over a temporary data folder, then calls a table of use cases and
 * repositories with an amount past the limit and checks that they refuse it without touching the
 * database. The fixture runs the start-up sequence, which fills the process-wide ServiceRegistry,
 * so the calls go through the program's own wiring. The table holds lambdas that do nothing until
 * the loop at the end runs them. The loop reads the connection's change counter before and after a
 * call and compares the failure with moneyEntryLimitFailure().
 */
#include "core/backup/app_instance_lock.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/di/core_registrations.h"
#include "core/di/service_registry.h"
#include "core/utils/money_entry_limit.h"
#include "features/cash_register/domain/usecases/cash_register_usecases.h"
#include "features/customers/domain/repositories/loyalty_repository.h"
#include "features/customers/domain/repositories/package_repository.h"
#include "features/customers/domain/usecases/customer_credit_usecases.h"
#include "features/inventory/domain/usecases/declare_opening_stock.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/purchasing/domain/usecases/purchasing_usecases.h"
#include "features/reservations/domain/usecases/reservation_usecases.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/sessions/domain/usecases/settlement_correction_usecases.h"
#include "features/tournaments/data/repositories/tournament_repository.h"
#include "main/startup_sequence.h"

#include "support/await_future.h"
#include "support/fake_platform_channels.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace orvanta {
namespace {

// The smallest amount above the limit, so a check written with >= instead of > would still pass
// here; the limit itself is not tried.
constexpr int64_t kPast = kMoneyEntryLimit + 1;

// Waits for the call to finish, so its database work is over before the caller reads the row
// counter again. Dropping the value type lets calls with different results share one table;
// nullopt means the call succeeded.
template <class T>
std::optional<Failure> failureOf(Future<T> future) {
  const Result<T> result = testing::await(std::move(future));
  if (result.isFailure()) return result.failure();
  return std::nullopt;
}

// Rows the one connection has inserted, changed or deleted so far: a refused call leaves it.
int64_t rowsWritten(AppDatabase& database) {
  // SQLite counts total_changes() per connection, so the query has to run on the connection the
  // use cases write through. The SELECT changes no row and leaves the counter as it was.
  return testing::onWorker(database, [](AppDatabase& db) { return db.selectOne("SELECT total_changes()")->at(0).toInt(); });
}

// The program's own registry over a real data file, as the start-up fills it; every path a typed
// amount takes to the file is called with one piastre past the limit.
class MoneyEntryLimitPaths : public ::testing::Test {
 protected:
  // The registry and the application support folder are process-wide, so both are cleared first in
  // case an earlier test left them filled.
  void SetUp() override {
    ServiceRegistry::resetInstanceForTesting();
    forgetApplicationSupportForTesting();
    StartupGates gates = StartupGates::standard();
    gates.resolveDataFolder = [this] { return folder_.path(); };
    gates.openPreferences = [this] { return QtFuture::makeReadyFuture(std::make_shared<PreferencesStore>(preferences_)); };
    // No scheduler runs, so no scheduled backup can work beside the calls being measured.
    gates.startBackupScheduler = [] {};
    StartupSequence sequence({}, gates);
    // A fatal failure in SetUp makes the test framework skip the test body, but TearDown still
    // runs.
    ASSERT_TRUE(std::holds_alternative<StartupReady>(testing::await(sequence.run())));
  }

  void TearDown() override {
    // The database may be unregistered when SetUp stopped early, hence the check. It is closed
    // before the lock is released and before folder_ is destroyed, which happens after TearDown.
    if (ServiceRegistry::instance().isRegistered<AppDatabase>()) ServiceRegistry::instance().get<AppDatabase>()->close();
    AppInstanceLock::releaseForTesting();
    ServiceRegistry::resetInstanceForTesting();
    forgetApplicationSupportForTesting();
  }

  testing::TempDataFolder folder_;
  std::shared_ptr<testing::InMemoryPreferencesChannel> preferences_ = std::make_shared<testing::InMemoryPreferencesChannel>();
};

TEST_F(MoneyEntryLimitPaths, EveryPathOfATypedAmountRefusesOnePastTheLimitAndWritesNothing) {
  ServiceRegistry& r = ServiceRegistry::instance();
  AppDatabase& db = *r.get<AppDatabase>();
  // An administrator, so that paths checking the actor first reach their amount check.
  const QString admin = testing::seedUser(db, {.username = QStringLiteral("owner"), .role = QStringLiteral("admin")});
  // One well-formed id serves as shift, customer, product, supplier and so on. The test stores
  // none of these, so a path that looked the record up before checking the amount would be
  // expected to report a different failure.
  const QString id = QStringLiteral("00000000-0000-4000-8000-000000000001");

  // The lambdas capture r, admin and id by reference, which holds because they are called inside
  // this same test.
  const struct {
    const char* path;
    std::function<std::optional<Failure>()> call;
  } cases[] = {
      {"opening balance", [&] { return failureOf(r.get<OpenShift>()->call({admin, kPast})); }},
      {"counted cash", [&] { return failureOf(r.get<CloseShift>()->call({id, kPast, std::nullopt, admin})); }},
      {"expense", [&] { return failureOf(r.get<RecordExpense>()->call({QStringLiteral("صيانة"), kPast, QStringLiteral("لمبة"), admin})); }},
      {"reservation deposit",
       [&] {
         CreateReservationParams p;
         p.resourceId = id;
         p.customerName = QStringLiteral("سامي");
         p.employeeId = admin;
         p.depositAmount = kPast;
         return failureOf(r.get<CreateReservation>()->call(p));
       }},
      {"changed reservation deposit",
       [&] {
         UpdateReservationParams p;
         p.reservationId = id;
         p.employeeId = admin;
         // The limit applies to the size of the amount: -(limit + 1) must give the same failure as
         // limit + 1.
         p.depositAmount = -kPast;
         return failureOf(r.get<UpdateReservation>()->call(p));
       }},
      {"credit limit", [&] { return failureOf(r.get<SetCustomerCreditTerms>()->call({admin, id, true, kPast})); }},
      {"debt collection",
       [&] { return failureOf(r.get<CollectCustomerDebt>()->call({admin, id, kPast, PaymentMethodKind::cash, id})); }},
      {"loyalty point value",
       [&] { return failureOf(r.get<LoyaltyRepository>()->setSettings(admin, {true, 1, 1000, kPast})); }},
      {"package price",
       [&] {
         return failureOf(r.get<PackageRepository>()->createDefinition(admin, {QStringLiteral("عشر ساعات"), id, 600, kPast, std::nullopt}));
       }},
      {"tournament entry fee",
       [&] {
         return failureOf(r.get<TournamentRepository>()->createTournament({QStringLiteral("كأس"), QStringLiteral("فيفا"), 8, kPast, std::nullopt}));
       }},
      {"tournament prize",
       [&] {
         // The prize is free text, so its amount has to be read out of the sentence, here in
         // Arabic-Indic digits. The entry fee is 0 and cannot cause the refusal.
         return failureOf(r.get<TournamentRepository>()->createTournament(
             {QStringLiteral("كأس"), QStringLiteral("فيفا"), 8, 0, QStringLiteral("جائزة ١٠٠٠٠٠٠٠٠١ جنيه")}));
       }},
      {"settlement credit note",
       [&] {
         return failureOf(r.get<IssueSettlementCreditNote>()->call(
             {id, id, QStringLiteral("خطأ في الحساب"), admin, kPast, std::nullopt, std::nullopt}));
       }},
      {"product price",
       [&] {
         AddProductParams p;
         p.name = QStringLiteral("شاي");
         p.price = kPast;
         return failureOf(r.get<AddProduct>()->call(p));
       }},
      {"product opening total",
       [&] {
         AddProductParams p;
         p.name = QStringLiteral("شاي");
         // With a quantity of 1, the total and the value per unit are the same number, one past
         // the limit.
         p.initialQuantity = 1;
         p.openingTotalValuePiastres = kPast;
         return failureOf(r.get<AddProduct>()->call(p));
       }},
      {"changed product cost",
       [&] {
         UpdateProductParams p;
         p.productId = id;
         p.name = QStringLiteral("شاي");
         p.costPrice = kPast;
         return failureOf(r.get<UpdateProduct>()->call(p));
       }},
      {"stock count gain",
       [&] { return failureOf(r.get<PerformStockCount>()->call({id, 5, QStringLiteral("جرد"), admin, id, kPast})); }},
      {"opening unit cost",
       [&] {
         return failureOf(r.get<DeclareOpeningStock>()->call({.productId = id, .quantity = 1, .unitCostPiastres = kPast, .performedBy = admin}));
       }},
      {"hourly rate",
       [&] { return failureOf(r.get<CreatePricingPlan>()->call({QStringLiteral("ساعة"), kPast, admin})); }},
      {"changed fixed price",
       [&] {
         UpdatePricingPlanParams p;
         p.id = id;
         p.fixedPrice = kPast;
         return failureOf(r.get<UpdatePricingPlan>()->call(p));
       }},
      {"purchase unit cost",
       [&] { return failureOf(r.get<CreatePurchaseInvoice>()->call({id, {{id, 1, kPast}}, id, admin})); }},
      {"supplier payment",
       [&] { return failureOf(r.get<RecordSupplierPayment>()->call({id, kPast, SupplierPaymentMethod::cash, id, admin})); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Read anew for each case, so rows written by one path are not blamed on the next.
    const int64_t before = rowsWritten(db);
    const std::optional<Failure> refused = c.call();
    // Fatal, because the next line dereferences the value. The checks after it are not, so a wrong
    // failure or a stray write still lets the remaining paths run.
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, moneyEntryLimitFailure()) << refused->code().toStdString() << ": " << refused->message().toStdString();
    EXPECT_EQ(rowsWritten(db), before);
  }
}

}  // namespace
}  // namespace orvanta
