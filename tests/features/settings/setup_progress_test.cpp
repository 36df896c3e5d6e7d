/*
 * Checks how setup progress is worked out from stored rows and preferences, and how the wizard's
 * state object acts on it. The tests write straight into the database and the preferences, then
 * read through the real service, so a step counts as done by what is stored and not by a flag. The
 * second fixture puts the cubit over that same service, with a switchable right to rename. The
 * channel beneath the preferences can be told to fail its saves, which shows how a failed write
 * reaches the caller. The last test swaps the switch for the real check of the signed-in account.
 */
#include "features/settings/data/services/setup_progress_service.h"

#include "core/backup/backup_preferences.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "features/receipts/data/repositories/printer_settings_repository.h"
#include "features/settings/presentation/cubit/setup_progress_cubit.h"
#include "features/settings/presentation/settings_presentation_registration.h"

#include "support/actor_table.h"
#include "support/await_future.h"
#include "support/fake_sign_in.h"
#include "support/fake_platform_channels.h"
#include "support/seeded_users.h"
#include "support/table_fixture.h"
#include "support/temp_data_folder.h"

#include <QTest>

#include <future>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// Waits for `future` and rethrows what it failed with.
void finish(QFuture<void> future) {
  testing::await(future);
  // QFuture rethrows a stored exception from this call, which is what lets EXPECT_THROW see a
  // failure from the worker.
  future.waitForFinished();
}

const QString kWhen = QStringLiteral("2026-03-14T10:00:00.000 +02:00");

// The setup progress of one data folder: its database, preferences and the real service.
class SetupProgressTest : public ::testing::Test {
 protected:
  // The service, the printer settings and the backup preferences share one store, so a key set
  // through the preferences field is what the next read finds.
  void SetUp() override {
    database = folder.openDatabase();
    testing::seedUser(*database, {.username = QStringLiteral("owner"), .role = QStringLiteral("admin")});
    service = std::make_shared<SetupProgressService>(database, preferences,
                                                     std::make_shared<PrinterSettingsRepository>(preferences),
                                                     std::make_shared<BackupPreferences>(preferences));
  }
  void TearDown() override { database->close(); }

  // The id and the name both come from n, so a test gives each of its rows its own number.
  void seedResource(int n, bool deleted = false) {
    testing::onWorker(*database, [n, deleted](AppDatabase& db) {
      db.execute("INSERT INTO resources (id, name, type, status, hourly_rate, created_at, updated_at, is_deleted) "
                 "VALUES (?, ?, 'ps5', 'available', 1000, ?, ?, ?)",
                 {testing::testId(n), QStringLiteral("جهاز %1").arg(n), kWhen, kWhen, deleted ? 1 : 0});
    });
  }
  void seedPlan(int n, bool active, bool deleted = false) {
    testing::onWorker(*database, [n, active, deleted](AppDatabase& db) {
      db.execute("INSERT INTO pricing_plans (id, name, hourly_rate, is_active, created_at, updated_at, is_deleted) "
                 "VALUES (?, ?, 1500, ?, ?, ?, ?)",
                 {testing::testId(n), QStringLiteral("ساعة %1").arg(n), active ? 1 : 0, kWhen, kWhen, deleted ? 1 : 0});
    });
  }
  // A product needs a category, and this takes one the newly opened database already holds. With
  // an empty categories table, front() would have nothing to return.
  void seedProduct(int n) {
    testing::onWorker(*database, [n](AppDatabase& db) {
      const QString category = db.select("SELECT id FROM categories LIMIT 1").front().at(0).toText();
      db.execute("INSERT INTO products (id, name, category_id, price, cost_price, created_at, updated_at) "
                 "VALUES (?, 'قهوة', ?, 100, 50, ?, ?)",
                 {testing::testId(n), category, kWhen, kWhen});
    });
  }

  SetupProgressSnapshot read() { return testing::await(service->read()); }

  testing::TempDataFolder folder;
  std::shared_ptr<AppDatabase> database;
  std::shared_ptr<testing::InMemoryPreferencesChannel> channel = std::make_shared<testing::InMemoryPreferencesChannel>();
  std::shared_ptr<PreferencesStore> preferences = std::make_shared<PreferencesStore>(channel);
  std::shared_ptr<SetupProgressService> service;
};

TEST_F(SetupProgressTest, AFreshVenueWithOnlyTheFirstAdministratorHasNothingDone) {
  const SetupProgressSnapshot fresh = read();
  for (SetupStep step : kSetupSteps) EXPECT_FALSE(fresh.isDone(step)) << setupStepKey(step).toStdString();
  EXPECT_EQ(fresh.completed(), 0);
  EXPECT_FALSE(fresh.requiredComplete());
  EXPECT_EQ(fresh.businessName(), QString());

  // A chosen directory is enough for the backup step, before a backup has run. The count of 1
  // shows that it completes nothing else.
  preferences->setString(QStringLiteral("backup.directory"), QStringLiteral("/media/usb/backups"));
  EXPECT_TRUE(read().isDone(SetupStep::backup));
  EXPECT_EQ(read().completed(), 1);
}

TEST_F(SetupProgressTest, EachStepIsDoneByWhatItsScreenStores) {
  // Deleted rows, an inactive or deleted second account, a blank printer and a placeholder name
  // complete nothing.
  seedResource(1, true);
  seedPlan(2, true, true);
  testing::seedUser(*database, {.username = QStringLiteral("idle"), .isActive = false});
  testing::seedUser(*database, {.username = QStringLiteral("gone"), .isDeleted = true});
  preferences->setString(QStringLiteral("receipts.printerName"), QStringLiteral("   "));
  // The spaces around the placeholder show that the name is trimmed before it is compared.
  preferences->setString(QStringLiteral("cafeName"), QStringLiteral("  PlayStation Café "));
  preferences->setString(QStringLiteral("backup.directory"), QStringLiteral("  "));
  EXPECT_EQ(read().completed(), 0);

  seedResource(3);
  seedPlan(4, false);  // inactive but not deleted
  seedProduct(5);
  testing::seedUser(*database, {.username = QStringLiteral("cashier")});
  preferences->setString(QStringLiteral("receipts.printerName"), QStringLiteral("XP-80"));
  preferences->setString(QStringLiteral("cafeName"), QStringLiteral(" صالة النجوم "));
  // The directory is still blank from above, so here the time of the last backup alone completes
  // the step. A directory or a past backup will do.
  preferences->setString(QStringLiteral("backup.lastBackupAt"), QStringLiteral("2026-03-14T09:00:00.000Z"));
  const SetupProgressSnapshot all = read();
  // One for each of the seven writes above: resource, plan, product, second account, printer, name
  // and backup.
  EXPECT_EQ(all.completed(), 7);
  EXPECT_TRUE(all.requiredComplete());
  EXPECT_EQ(all.businessName(), QStringLiteral("صالة النجوم"));
}

TEST_F(SetupProgressTest, SavingTheNameTrimsItAndRefusesPlaceholders) {
  for (const QString& placeholder : {QStringLiteral("Orvanta"), QStringLiteral("  PlayStation Café  "), QStringLiteral(" ")}) {
    EXPECT_THROW(finish(service->saveName(placeholder)), ValidationException) << placeholder.toStdString();
  }
  // The refusals come before the write, so the key does not even exist yet.
  EXPECT_FALSE(preferences->containsKey(QStringLiteral("cafeName")));
  finish(service->saveName(QStringLiteral("  صالة الأبطال ")));
  EXPECT_EQ(preferences->getString(QStringLiteral("cafeName")), QStringLiteral("صالة الأبطال"));

  // A preference that cannot be saved is reported as a DatabaseException, by saveName and dismiss
  // alike. The name here is valid, so the failure is the save's.
  channel->failSaves = true;
  EXPECT_THROW(finish(service->saveName(QStringLiteral("اسم آخر"))), DatabaseException);
  EXPECT_THROW(finish(service->dismiss()), DatabaseException);
}

class SetupProgressCubitTest : public SetupProgressTest {
 protected:
  void SetUp() override {
    SetupProgressTest::SetUp();
    // The base SetUp must run first, as it makes the service. The callback reads mayRename when it
    // is called, so a test can change the answer after the cubit exists.
    cubit = std::make_shared<SetupProgressCubit>(service, [this] { return QtFuture::makeReadyFuture(mayRename); });
  }
  // Runs the event loop until the cubit is idle, and fails the test if the wait times out. It
  // returns at once when nothing is running.
  void settle() { EXPECT_TRUE(QTest::qWaitFor([&] { return !cubit->state().isBusy; })); }

  bool mayRename = true;
  std::shared_ptr<SetupProgressCubit> cubit;
};

TEST_F(SetupProgressCubitTest, FinishDismissesOnlyWithEveryRequiredStepAndReadsAgainFirst) {
  cubit->refresh();
  settle();
  preferences->setBool(QStringLiteral("setup_wizard_pending"), true);
  // With nothing set up, finish answers false and leaves the pending flag as it was.
  EXPECT_FALSE(testing::await(cubit->finish()));
  EXPECT_EQ(preferences->getBool(QStringLiteral("setup_wizard_pending")), true);

  seedResource(1);
  seedPlan(2, true);
  // A resource, a plan and a name make up the required steps. Products, a second account, a
  // printer and a backup are still missing when requiredComplete turns true.
  cubit->saveName(QStringLiteral("صالة النجوم"));
  settle();
  ASSERT_TRUE(cubit->state().snapshot->requiredComplete());
  // The last resource went on another screen: finish reads again and stays.
  testing::onWorker(*database, [](AppDatabase& db) { db.execute("UPDATE resources SET is_deleted = 1"); });
  EXPECT_FALSE(testing::await(cubit->finish()));
  // The refused finish still publishes what it read, so the wizard shows the step as open again.
  EXPECT_FALSE(cubit->state().snapshot->isDone(SetupStep::resources));
  EXPECT_EQ(preferences->getBool(QStringLiteral("setup_wizard_pending")), true);

  seedResource(3);
  EXPECT_TRUE(testing::await(cubit->finish()));
  EXPECT_EQ(preferences->getBool(QStringLiteral("setup_wizard_pending")), false);
}

TEST_F(SetupProgressCubitTest, BusyDropsCallsAndFailuresKeepTheLastSnapshot) {
  // The worker is held, so the read is still running when the second operation comes.
  std::promise<void> gate;
  // This job occupies the database worker until the gate is set, and the refresh queues behind it.
  // The shared future makes the lambda copyable. Without the later set_value the read could not
  // end.
  database->run([held = gate.get_future().share()](AppDatabase&) { held.wait(); });
  cubit->refresh();
  EXPECT_TRUE(cubit->state().isBusy);
  EXPECT_FALSE(testing::await(cubit->skip()));
  cubit->saveName(QStringLiteral("صالة"));
  gate.set_value();
  settle();
  // The name was dropped while busy, not queued: it is still unsaved after the refresh has ended.
  EXPECT_FALSE(preferences->containsKey(QStringLiteral("cafeName")));
  const std::optional<SetupProgressSnapshot> shown = cubit->state().snapshot;
  ASSERT_TRUE(shown.has_value());

  channel->failSaves = true;
  EXPECT_FALSE(testing::await(cubit->skip()));
  // A failed skip changes only the error message. The steps stay on show, and the next successful
  // refresh clears the message.
  EXPECT_EQ(cubit->state().snapshot, shown);
  EXPECT_EQ(cubit->state().errorMessage, SetupProgressCubit::kRunFailed);
  channel->failSaves = false;
  cubit->refresh();
  settle();
  EXPECT_EQ(cubit->state().errorMessage, std::nullopt);

  mayRename = false;
  cubit->saveName(QStringLiteral("صالة"));
  settle();
  EXPECT_EQ(cubit->state().errorMessage, QStringLiteral("ليس لديك صلاحية تعديل اسم الصالة"));
  EXPECT_FALSE(preferences->containsKey(QStringLiteral("cafeName")));

  // Skip with required steps missing succeeds and keeps the snapshot.
  EXPECT_TRUE(testing::await(cubit->skip()));
  // This works although mayRename is still false: skipping does not ask for the right to change
  // the name.
  EXPECT_EQ(preferences->getBool(QStringLiteral("setup_wizard_pending")), false);
  EXPECT_EQ(cubit->state().snapshot, shown);
}

// The wizard's name is a setting: it is saved only for a signed-in account that is active and
// holds updateSettings now, read at the save, whatever the screen was opened with.
TEST_F(SetupProgressTest, TheNameIsSavedOnlyForAnAccountHoldingTheSettingsRightNow) {
  auto signIn = std::make_shared<testing::FakeSignIn>();
  // The check is handed weak pointers, so the callback held by the cubit does not prolong the life
  // of the sign-in source or the database.
  const std::weak_ptr<SignInStateSource> signedIn = signIn;
  const std::weak_ptr<AppDatabase> live = database;
  const testing::ActorTable actors = testing::seedActors(*database, Permission::updateSettings);
  auto cubit = std::make_shared<SetupProgressCubit>(
      service, [signedIn, live] { return signedInUserMayChangeSettings(signedIn, live); });
  int n = 0;
  for (const testing::Actor& actor : actors.rows) {
    SCOPED_TRACE(actor.name);
    // Signed in as an administrator: the screen shows the form to all of them.
    signIn->signIn(testing::userWith(actor.id, UserRole::admin));
    // Each round uses a new name, so a stored value can be told from the one an earlier actor
    // saved. A refusal must leave the value read just before it, which may be no value at all.
    const QString name = QStringLiteral("صالة %1").arg(++n);
    const std::optional<QString> before = preferences->getString(QStringLiteral("cafeName"));
    cubit->saveName(name);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cubit->state().isBusy; }));
    if (actor.holdsRight) {
      EXPECT_EQ(preferences->getString(QStringLiteral("cafeName")), name);
      EXPECT_EQ(cubit->state().errorMessage, std::nullopt);
    } else {
      EXPECT_EQ(preferences->getString(QStringLiteral("cafeName")), before);
      EXPECT_EQ(cubit->state().errorMessage, QStringLiteral("ليس لديك صلاحية تعديل اسم الصالة"));
    }
  }
}

}  // namespace
}  // namespace orvanta
