/*
 * Checks how report schedules and delivery settings are stored. The first group runs the schedule
 * repository on a test database and reads the rows back after each sync, looking at which row was
 * rewritten, disabled or added. The second group puts the settings repositories over an in-memory
 * preferences channel and a key store that can be told to fail, so each test can see where a
 * credential lies after a load or save. Credentials belong in the key store, and an older copy in
 * the preferences may go only once its replacement is stored or the credential is cleared.
 */
#include "core/config/preferences_store.h"
#include "core/database/daos/report_schedules_dao.h"
#include "core/security/secure_storage_service.h"
#include "features/reports/data/repositories/owner_notification_settings_repository.h"
#include "features/reports/data/repositories/report_delivery_settings_repository.h"
#include "features/reports/data/repositories/scheduled_report_repository.h"

#include "support/await_future.h"
#include "support/fake_platform_channels.h"
#include "support/table_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace orvanta::testing {
namespace {

// ---- the owner's daily schedules ----

class OwnerSchedulesTest : public TableFixture {
 protected:
  // Counts the ids handed to new rows. They start at testId(501), clear of the ids the tests
  // insert themselves (1, 2 and 1000 to 1499), so a created row cannot collide with a seeded one.
  int ids = 0;
  ScheduledReportRepository repository{db, ReportScheduleService{}, [this] { return testId(500 + ++ids); }};
  // One hour before the 23:00 run used by the syncs, so the next run falls on the same day.
  const DateTime now = DateTime::local(2024, 3, 9, 22, 0);

  // Ordering by rowid gives the rows as they were inserted, so tests can refer to them by index
  // whatever order the repository itself lists them in.
  std::vector<ReportScheduleModel> all() {
    return sync([](AppDatabase& d) { return d.reportSchedules().list("ORDER BY rowid"); });
  }
  // Uses the one date for the next run and for both timestamps, which lets a test recognise the
  // row later by its creation time.
  void insert(const QString& id, const char* name, const char* channel, bool enabled, DateTime next) {
    sync([&](AppDatabase& d) {
      ReportSchedulesCompanion c = ReportSchedulesCompanion::insert(
          id, QLatin1String(name), "accounting", "daily", QLatin1String(channel), "old@x.eg", next, next, next);
      c.isEnabled = enabled;
      d.reportSchedulesDao().insertSchedule(c);
    });
  }
  void syncOwner(bool enabled, const QString& email, const QString& whatsApp) {
    const Result<void> r = await(repository.syncOwnerDailyReports(enabled, 23, 0, now, email, whatsApp));
    // A failing ASSERT leaves only this helper, and the calling test goes on to its own checks.
    ASSERT_TRUE(r.isOk()) << r.failure().toString().toStdString();
  }
};

TEST_F(OwnerSchedulesTest, AnEmailOnlyReportWritesTheEmailRowAndDisablesAnExistingWhatsAppRow) {
  insert(testId(1), "Owner daily accounting whatsapp", "whatsapp", true, now);
  // The address is trimmed before it is stored, and a number made only of spaces counts as none,
  // which is what disables the WhatsApp row.
  syncOwner(true, QStringLiteral("  owner@lounge.eg "), QStringLiteral("   "));
  const auto rows = all();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].isEnabled);
  EXPECT_EQ(rows[0].recipient, QStringLiteral("old@x.eg"));  // kept, only disabled
  EXPECT_EQ(rows[1].name, QStringLiteral("Owner daily accounting email"));
  EXPECT_EQ(rows[1].recipient, QStringLiteral("owner@lounge.eg"));
  EXPECT_EQ(rows[1].channel, QStringLiteral("email"));
  EXPECT_EQ(rows[1].exportFormat, QStringLiteral("pdf"));
  EXPECT_TRUE(rows[1].isEnabled);
  EXPECT_EQ(rows[1].nextRunAt, DateTime::local(2024, 3, 9, 23));
  // The length of a UUID in text form, which shows that the new row took its id from the generator
  // given to the repository.
  EXPECT_EQ(rows[1].id.size(), 36);

  // Both recipients are filled in here, so the rows can only be disabled because of the flag.
  syncOwner(false, QStringLiteral("owner@lounge.eg"), QStringLiteral("+201000000000"));
  for (const ReportScheduleModel& row : all()) EXPECT_FALSE(row.isEnabled) << row.name.toStdString();
  EXPECT_EQ(all().size(), 2u);  // turning off creates nothing
}

TEST_F(OwnerSchedulesTest, OnlyTheFirstRowOfTheNameInListOrderIsRewrittenAndRowsBeyondFiveHundredAreNotFound) {
  // The disabled row is inserted first and is due eight days earlier than the other, yet the
  // enabled one is chosen: being enabled counts before both age and due date.
  insert(testId(1), "Owner daily accounting email", "email", false, now.addDays(-5));
  insert(testId(2), "Owner daily accounting email", "email", true, now.addDays(3));
  syncOwner(true, QStringLiteral("new@lounge.eg"), QString());
  auto rows = all();
  EXPECT_EQ(rows[0].recipient, QStringLiteral("old@x.eg"));  // disabled rows come after the enabled one
  EXPECT_EQ(rows[1].recipient, QStringLiteral("new@lounge.eg"));
  // The seeded creation time is still there, so the row was updated in place and not deleted and
  // inserted again.
  EXPECT_EQ(rows[1].createdAt, now.addDays(3));

  sync([&](AppDatabase& d) {
    // These rows are due a day before now and fill the first 500 places of the list. The count
    // then goes from 2 + 500 to 503, because the sync looks for the owner's row by name only
    // within those places.
    for (int i = 0; i < 500; ++i) {
      d.reportSchedulesDao().insertSchedule(ReportSchedulesCompanion::insert(
          testId(1000 + i), "Other", "accounting", "daily", "email", "x@y.eg", now.addDays(-1), now, now));
    }
  });
  syncOwner(true, QStringLiteral("new@lounge.eg"), QString());
  EXPECT_EQ(all().size(), 503u);  // the owner's row lies beyond the first 500: a second one is made
}

TEST_F(OwnerSchedulesTest, ARecipientTheTableRefusesFailsTheSyncBeforeTheWhatsAppRow) {
  // 301 characters are over the limit for a recipient. The WhatsApp number is filled in, so the
  // empty table shows that the failed email step ended the sync before the second row was tried.
  const Result<void> r = await(
      repository.syncOwnerDailyReports(true, 23, 0, now, QString(301, QLatin1Char('a')), QStringLiteral("+20100")));
  ASSERT_TRUE(r.isFailure());
  EXPECT_EQ(r.failure(), ValidationFailure(QStringLiteral("عنوان استلام التقرير أطول من الحد المسموح")));
  EXPECT_TRUE(all().empty());
}

// ---- delivery and owner settings ----

// Waits for a save and passes on what it failed with.
void finish(QFuture<void> save) {
  await(save);
  // QFuture rethrows a stored exception from waitForFinished, and that is how a failed save
  // reaches EXPECT_THROW, or fails a test that expects success.
  save.waitForFinished();
}

// An in-memory key store whose writes and deletes can be made to fail.
class MemoryKeyStore : public SecureStorageChannel {
 public:
  std::map<QString, QString> values;
  bool failWrites = false;
  bool failRemoves = false;

  QFuture<std::optional<QString>> read(const QString& key) override {
    const auto found = values.find(key);
    return QtFuture::makeReadyFuture(found == values.end() ? std::optional<QString>() : std::optional(found->second));
  }
  QFuture<void> write(const QString& key, const QString& value) override {
    // The failure travels inside the future and is not thrown from the call itself, so it reaches
    // the caller where it waits for the result. Nothing is stored in that case.
    if (failWrites) return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("locked")));
    values[key] = value;
    return QtFuture::makeReadyFuture();
  }
  QFuture<void> remove(const QString& key) override {
    if (failRemoves) return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("locked")));
    values.erase(key);
    return QtFuture::makeReadyFuture();
  }
};

class DeliverySettingsTest : public ::testing::Test {
 protected:
  // Each member is built from those above it, so the order of declaration must stay. Keeping the
  // channel and key store as members lets tests seed and inspect storage behind the repositories.
  std::shared_ptr<InMemoryPreferencesChannel> channel = std::make_shared<InMemoryPreferencesChannel>();
  std::shared_ptr<PreferencesStore> preferences = std::make_shared<PreferencesStore>(channel);
  std::shared_ptr<MemoryKeyStore> keyStore = std::make_shared<MemoryKeyStore>();
  std::shared_ptr<SecureStorageService> secure = std::make_shared<SecureStorageService>(keyStore);
  ReportDeliverySettingsRepository delivery{preferences, secure};
  OwnerNotificationSettingsRepository owner{preferences};

  // The two places an email key can lie: its entry in the key store and its older name in the
  // preferences.
  static inline const QString kApiKeyEntry = QStringLiteral("vdq_reports_delivery_email_api_key");
  static inline const QString kLegacyApiKey = QStringLiteral("reports.delivery.email.apiKey");
};

TEST_F(DeliverySettingsTest, AFreshInstallationLoadsEverythingOffAndEmpty) {
  EXPECT_EQ(await(delivery.load()), ReportDeliverySettings{});
  EXPECT_EQ(owner.load(), (OwnerNotificationSettings{std::nullopt, std::nullopt, false, 23, 0}));
}

TEST_F(DeliverySettingsTest, OwnerSettingsStoreTrimmedTextsRemoveBlanksAndKeepTheHourAsGiven) {
  preferences->setString(QStringLiteral("owner.notifications.email"), QStringLiteral("old@x.eg"));
  // The blank email must remove the address stored just before, not leave it or save spaces. An
  // hour of 30 comes back as 30: these settings neither check nor clamp it.
  finish(owner.save({QStringLiteral("   "), QStringLiteral(" +20100 "), true, 30, 5}));
  EXPECT_FALSE(preferences->containsKey(QStringLiteral("owner.notifications.email")));
  EXPECT_EQ(owner.load(), (OwnerNotificationSettings{std::nullopt, QStringLiteral("+20100"), true, 30, 5}));
}

TEST_F(DeliverySettingsTest, ACredentialUnderItsOldKeyMovesToTheKeyStoreOnTheFirstLoad) {
  preferences->setString(kLegacyApiKey, QStringLiteral(" key-1 "));
  EXPECT_EQ(await(delivery.load()).email.apiKey, QStringLiteral("key-1"));
  EXPECT_EQ(keyStore->values[kApiKeyEntry], QStringLiteral("key-1"));
  EXPECT_FALSE(preferences->containsKey(kLegacyApiKey));
  // The old entry is gone by now, so this second load can only have taken the key from the key
  // store.
  EXPECT_EQ(await(delivery.load()).email.apiKey, QStringLiteral("key-1"));
}

TEST_F(DeliverySettingsTest, AKeyStoreThatRefusesKeepsTheOnlyCopyUnderItsOldKey) {
  preferences->setString(kLegacyApiKey, QStringLiteral("key-1"));
  keyStore->failWrites = true;
  // The load itself succeeds but reports no key, since the move failed. The value stays under its
  // old name, so a later load can try again.
  EXPECT_EQ(await(delivery.load()).email.apiKey, std::nullopt);
  EXPECT_EQ(preferences->getString(kLegacyApiKey), QStringLiteral("key-1"));

  // A new key the key store will not take fails the save and still leaves the old copy.
  const EmailDeliverySettings next{true, QStringLiteral(" https://mail.example/send "), QStringLiteral("key-2"),
                                   QStringLiteral("reports@lounge.eg")};
  EXPECT_THROW(finish(delivery.saveEmail(next)), CredentialStoreUnavailable);
  EXPECT_EQ(preferences->getString(kLegacyApiKey), QStringLiteral("key-1"));
  // The enabled flag and the trimmed endpoint are written before the key, and the sender address
  // after it. A refused key therefore leaves the first two saved and the sender untouched.
  EXPECT_EQ(preferences->getBool(QStringLiteral("reports.delivery.email.enabled")), true);
  EXPECT_EQ(preferences->getString(QStringLiteral("reports.delivery.email.endpointUrl")),
            QStringLiteral("https://mail.example/send"));
  EXPECT_FALSE(preferences->containsKey(QStringLiteral("reports.delivery.email.fromEmail")));
  EXPECT_TRUE(keyStore->values.empty());
}

TEST_F(DeliverySettingsTest, SavingStoresTrimmedCredentialsAndClearingRemovesBothCopiesEvenWhenTheDeleteFails) {
  finish(delivery.saveWhatsApp({true, std::nullopt, QStringLiteral("  token-9 "), QStringLiteral("1234")}));
  EXPECT_EQ(keyStore->values[QStringLiteral("vdq_reports_delivery_whatsapp_access_token")], QStringLiteral("token-9"));
  const ReportDeliverySettings loaded = await(delivery.load());
  EXPECT_EQ(loaded.whatsApp,
            (WhatsAppDeliverySettings{true, std::nullopt, QStringLiteral("token-9"), QStringLiteral("1234")}));

  // Seeds both places with different values, so that clearing has a copy to deal with in each.
  keyStore->values[kApiKeyEntry] = QStringLiteral("key-1");
  preferences->setString(kLegacyApiKey, QStringLiteral("key-0"));
  keyStore->failRemoves = true;
  // A key of only spaces means clearing it. The refused delete does not fail the save, since
  // finish would have rethrown it, and the old preference is still removed.
  finish(delivery.saveEmail({false, std::nullopt, QStringLiteral("  "), std::nullopt}));
  EXPECT_FALSE(preferences->containsKey(kLegacyApiKey));
  // The flag is stored as false and not removed; value() would throw if it were absent.
  EXPECT_FALSE(preferences->getBool(QStringLiteral("reports.delivery.email.enabled")).value());
}

}  // namespace
}  // namespace orvanta::testing
