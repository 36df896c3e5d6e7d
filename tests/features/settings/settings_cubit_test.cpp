/*
 * Drives SettingsCubit through its public operations and checks two things after each step: the
 * state it shows and the keys it leaves in storage. The cubit and the settings repositories share
 * one PreferencesStore over an in-memory channel, while print jobs and scheduled reports use a
 * database in a temporary folder. A test may write keys directly, then loads, then saves, since a
 * save works from the state the last load filled. The right to change settings reaches the cubit
 * through a callback, which the tests use to grant, limit or withdraw it.
 */
#include "features/settings/presentation/cubit/settings_cubit.h"

#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/navigation/sign_in_state.h"
#include "core/security/secure_storage_service.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/repositories/printer_settings_repository.h"
#include "features/receipts/data/services/escpos_printer_adapter.h"
#include "features/receipts/data/services/local_command_printer_adapter.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "features/receipts/domain/entities/receipt.h"
#include "features/reports/data/repositories/owner_notification_settings_repository.h"
#include "features/reports/data/repositories/report_delivery_settings_repository.h"
#include "features/reports/data/repositories/scheduled_report_repository.h"
#include "features/settings/presentation/settings_presentation_registration.h"

#include "features/receipts/support/printer_fixture.h"
#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/memory_key_store.h"
#include "support/fake_platform_channels.h"
#include "support/fake_sign_in.h"
#include "support/printers.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace orvanta {
namespace {

class SettingsCubitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database comes first because the job repository and the cubit are built on it, and
    // printerSettings precedes the objects that take it.
    database = folder.openDatabase();
    printerSettings = std::make_shared<PrinterSettingsRepository>(preferences);
    jobs = std::make_shared<PrintJobRepository>(database, printerSettings);
    // The chooser and both adapters share printerSettings with the tests, so a printer saved there
    // after SetUp is the one the dispatcher prints on.
    auto adapter = std::make_shared<ConfiguredPrinterAdapter>(
        printerSettings, std::make_shared<LocalCommandPrinterAdapter>(printerSettings),
        std::make_shared<EscPosPrinterAdapter>(printerSettings));
    dispatcher = std::make_shared<ReceiptPrintDispatcher>(jobs, adapter);
    delivery = std::make_shared<ReportDeliverySettingsRepository>(preferences, secure);
    cubit = makeCubit();
  }
  void TearDown() override {
    // The cubit holds repositories built on the database, so it is closed while the database is
    // still open.
    cubit->close();
    database->close();
  }

  // Builds a cubit from the fixture's current members, so a test that replaces one of them, such
  // as delivery, must call this again. The callback captures the fixture and reads right at each
  // call: changing the field affects a cubit that already exists, and the cubit must not be used
  // after the fixture is gone.
  std::shared_ptr<SettingsCubit> makeCubit() {
    return std::make_shared<SettingsCubit>(SettingsCubit::Dependencies{
        preferences, [this] { return QtFuture::makeReadyFuture(right); }, printerSettings, delivery,
        std::make_shared<OwnerNotificationSettingsRepository>(preferences),
        std::make_shared<ScheduledReportRepository>(database, ReportScheduleService{}), jobs, dispatcher, clock});
  }
  void load() { testing::await(cubit->loadSettings()); }
  bool done(QFuture<bool> operation) { return testing::await(operation); }

  // A failed job of a receipt queued now.
  void seedFailedJob(int n) {
    // Only the id and the title tell receipts apart here, and the title is fixed, so n must differ
    // between calls to give separate receipts: 0 to 59 gives r-0 to r-59.
    ReceiptDocument receipt;
    receipt.id = QStringLiteral("r-%1").arg(n);
    receipt.title = QStringLiteral("فاتورة");
    receipt.createdAt = DateTime::fromQDateTime(clock->now());
    const PrintJobModel job = testing::await(jobs->queueReceipt(receipt, receipt.id, QStringLiteral("sale")));
    // Failing a job takes the id that queueing returned, so the job has to be queued and awaited
    // first.
    testing::await(jobs->markFailed(job.id, QStringLiteral("offline")));
  }

  // Members are destroyed in reverse order, so the folder outlives the fixture's pointers to
  // objects that work in it. The initializers below also depend on the order: preferences needs
  // channel, and secure needs keyStore.
  testing::TempDataFolder folder;
  std::shared_ptr<AppDatabase> database;
  std::shared_ptr<testing::InMemoryPreferencesChannel> channel = std::make_shared<testing::InMemoryPreferencesChannel>();
  std::shared_ptr<PreferencesStore> preferences = std::make_shared<PreferencesStore>(channel);
  std::shared_ptr<testing::MemorySecureStorageChannel> keyStore = std::make_shared<testing::MemorySecureStorageChannel>();
  std::shared_ptr<SecureStorageService> secure = std::make_shared<SecureStorageService>(keyStore);
  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
  std::shared_ptr<PrinterSettingsRepository> printerSettings;
  std::shared_ptr<PrintJobRepository> jobs;
  std::shared_ptr<ReceiptPrintDispatcher> dispatcher;
  std::shared_ptr<ReportDeliverySettingsRepository> delivery;
  std::shared_ptr<SettingsCubit> cubit;
  SettingsRight right = SettingsRight::full;
};

TEST_F(SettingsCubitTest, NoStoredKeysLoadTheDefaultsAndTheLegacyRateIsConverted) {
  load();
  // Comparing with a default-constructed state covers each field that its equality compares, so a
  // new setting whose load default differs from its declared one shows up here.
  SettingsState expected;
  EXPECT_EQ(cubit->state(), expected);

  // The old key holds a decimal amount and the state a whole number a hundred times larger: 12.5
  // becomes 1250.
  preferences->setDouble(QStringLiteral("hourlyRate"), 12.5);
  load();
  EXPECT_EQ(cubit->state().hourlyRate, 1250);
  // The switch has nothing to do with the rate, yet once it is saved the new key must hold the
  // converted 1250. A save that dropped the conversion would lose the shop's rate.
  EXPECT_TRUE(done(cubit->toggleAutoPrintReceipts(false)));
  EXPECT_EQ(preferences->getInt(QStringLiteral("hourlyRatePiastres")), 1250);
  EXPECT_EQ(preferences->getBool(QStringLiteral("receipts.autoPrintEnabled")), false);
  EXPECT_EQ(cubit->state().error, std::nullopt);
}

TEST_F(SettingsCubitTest, WithoutTheSettingsRightOnlyTheFreeValuesAreSaved) {
  right = SettingsRight::limited;
  load();
  // Never stored: compared with its default, so switching it on is a change.
  EXPECT_FALSE(done(cubit->toggleEmployeeReturns(true)));
  EXPECT_EQ(cubit->state().error, QStringLiteral("ليس لديك صلاحية تعديل هذه الإعدادات"));
  // A refusal does not roll the state back: the switch still reads true though nothing is stored.
  // The load that follows brings back the stored values before the next saves are tried.
  EXPECT_TRUE(cubit->state().allowEmployeeReturns);
  EXPECT_TRUE(preferences->keys().isEmpty());
  load();
  EXPECT_TRUE(done(cubit->toggleAutoPrintReceipts(false)));
  EXPECT_TRUE(done(cubit->updatePrinterPaperWidth(58)));
  // The refused rate is looked at again only after a load, which must give the default 0.0, while
  // the paper width saved just before survives as 58 and the error is cleared.
  EXPECT_FALSE(done(cubit->updateTaxRate(0.14)));
  load();
  EXPECT_FALSE(cubit->state().allowEmployeeReturns);
  EXPECT_EQ(cubit->state().taxRate, 0.0);
  EXPECT_EQ(cubit->state().printerPaperWidthMm, 58);
  EXPECT_EQ(cubit->state().error, std::nullopt);
}

// The sign-in snapshot says administrator; the account as stored at the save decides.
TEST_F(SettingsCubitTest, ASaveReadsTheStoredAccountSoADemotedAdministratorLosesTheRightAndADeactivatedOneSavesNothing) {
  auto signIn = std::make_shared<testing::FakeSignIn>();
  // The right is looked up through weak pointers, so signIn and the fixture's database must stay
  // alive for as long as a cubit may save.
  const std::weak_ptr<SignInStateSource> signedIn = signIn;
  // Each row pairs a change of the account with the right it leaves. Limited loses only the tax
  // rate, whereas none loses the printer width as well, which is how the two are told apart.
  const struct {
    const char* name;
    const char* change;  // applied to the account after sign-in, its id bound
    SettingsRight right;
    bool taxSaved;
    bool printerSaved;  // a value anyone may change
  } cases[] = {
      {"unchanged", "SELECT ?", SettingsRight::full, true, true},
      {"demoted", "UPDATE users SET role = 'employee' WHERE id = ?", SettingsRight::limited, false, true},
      {"deactivated", "UPDATE users SET is_active = 0 WHERE id = ?", SettingsRight::none, false, false},
      {"deleted", "UPDATE users SET is_deleted = 1 WHERE id = ?", SettingsRight::none, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one store. Without clearing it, the tax rate saved by the first row would
    // still be there when the demoted row expects none.
    preferences->clear();
    // A new account is made for each row, admin1 to admin4, because the row before has altered its
    // own.
    const QString id = testing::seedUser(*database, {.username = QStringLiteral("admin%1").arg(++n), .role = QStringLiteral("admin")});
    signIn->signIn(testing::userWith(id, UserRole::admin));
    // The same call runs each row's statement with the id as its single argument. The unchanged
    // row uses "SELECT ?" to accept that argument without touching the account.
    testing::onWorker(*database, [&](AppDatabase& db) { (void)db.select(c.change, {id}); });
    std::weak_ptr<AppDatabase> live = database;
    // The lookup is checked by itself before it is checked through the cubit, so a failure shows
    // which of the two is wrong.
    EXPECT_EQ(testing::await(signedInSettingsRight(signedIn, live)), c.right);

    // The fixture's cubit answers from the right field, so it is closed and replaced by one that
    // asks the stored account. TearDown closes only the cubit held last.
    cubit->close();
    cubit = std::make_shared<SettingsCubit>(SettingsCubit::Dependencies{
        preferences, [signedIn, live] { return signedInSettingsRight(signedIn, live); }, printerSettings, delivery,
        std::make_shared<OwnerNotificationSettingsRepository>(preferences),
        std::make_shared<ScheduledReportRepository>(database, ReportScheduleService{}), jobs, dispatcher, clock});
    load();
    EXPECT_EQ(done(cubit->updateTaxRate(0.14)), c.taxSaved);
    EXPECT_EQ(preferences->getDouble(QStringLiteral("taxRate")).has_value(), c.taxSaved);
    // Loads again so that a tax rate refused above is no longer in the state and the paper width
    // is judged on its own.
    load();
    EXPECT_EQ(done(cubit->updatePrinterPaperWidth(58)), c.printerSaved);
    EXPECT_EQ(preferences->containsKey(QStringLiteral("receipts.paperWidthMm")), c.printerSaved);
    if (!c.printerSaved) {
      EXPECT_EQ(cubit->state().error, QStringLiteral("ليس لديك صلاحية تعديل هذه الإعدادات"));
    }
  }
}

TEST_F(SettingsCubitTest, RangeChecksRefuseWithoutSaving) {
  load();
  struct Case {
    // Held as a function so that the operation starts inside the loop, after the number of saves
    // has been noted.
    std::function<QFuture<bool>()> run;
    bool saved;
    std::optional<QString> error;
  };
  const QString taxText = QStringLiteral("نسبة الضريبة يجب أن تكون بين 0 و 1");
  const QString widthText = QStringLiteral("عرض الورق يجب أن يكون 58 أو 80 مم");
  const QString contactText = QStringLiteral("أدخل إيميل أو واتساب لإرسال التقرير اليومي");
  const QString timeText = QStringLiteral("وقت التقرير اليومي غير صحيح");
  // The rows run in order on one cubit. 1.0 is the last accepted rate, and NaN needs its own row
  // because it is neither below 0 nor above 1. Hour 24 with an address gives the time error, but
  // without one the contact error, so the contact is checked first. With the report off, no
  // contact is needed.
  const std::vector<Case> cases{
      {[&] { return cubit->updateTaxRate(1.0); }, true, std::nullopt},
      {[&] { return cubit->updateTaxRate(1.0001); }, false, taxText},
      {[&] { return cubit->updateTaxRate(std::nan("")); }, false, taxText},
      {[&] { return cubit->updatePrinterPaperWidth(80); }, true, std::nullopt},
      {[&] { return cubit->updatePrinterPaperWidth(57); }, false, widthText},
      {[&] { return cubit->updateOwnerNotificationSettings(true, 8, 30, " ", " 01001234567 "); }, true, std::nullopt},
      {[&] { return cubit->updateOwnerNotificationSettings(true, 24, 0, "a@b.co", ""); }, false, timeText},
      {[&] { return cubit->updateOwnerNotificationSettings(true, 24, 0, " ", ""); }, false, contactText},
      {[&] { return cubit->updateOwnerNotificationSettings(false, 23, 0, "", ""); }, true, std::nullopt},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const int savesBefore = channel->saves;
    EXPECT_EQ(done(cases[i].run()), cases[i].saved) << i;
    EXPECT_EQ(cubit->state().error, cases[i].error) << i;
    // One operation may save more than once, so the test asks whether the count rose, not by how
    // much.
    EXPECT_EQ(channel->saves > savesBefore, cases[i].saved) << i;
  }
  // The refused 1.0001 and NaN came after 1.0 and must not have replaced it. The last row's empty
  // contacts also clear the WhatsApp number that an earlier row saved.
  EXPECT_EQ(preferences->getDouble(QStringLiteral("taxRate")), 1.0);
  EXPECT_EQ(cubit->state().ownerWhatsApp, std::nullopt);
  EXPECT_FALSE(cubit->state().dailyOwnerReportEnabled);
}

// The shop's name, set from the general settings: trimmed, never a placeholder, and a sensitive
// value, so a user without the settings right cannot change it.
TEST_F(SettingsCubitTest, TheBusinessNameIsStoredTrimmedAndOnlyByAUserWithTheRight) {
  load();
  const QString refusal = QStringLiteral("أدخل اسم المتجر");
  // The first entry is padded and the last is empty once trimmed, so the check has to look at the
  // trimmed text. The three share one message.
  for (const QString& placeholder : {QStringLiteral(" Orvanta "), QStringLiteral("PlayStation Café"), QStringLiteral("  ")}) {
    EXPECT_FALSE(done(cubit->updateBusinessName(placeholder))) << placeholder.toStdString();
    EXPECT_EQ(cubit->state().error, refusal);
  }
  // It heads every receipt: a NUL or another control character is refused, naming the field.
  EXPECT_FALSE(done(cubit->updateBusinessName(QStringLiteral("بقالة") + QChar(0) + QStringLiteral("الأمل"))));
  EXPECT_EQ(cubit->state().error, QStringLiteral("لا يُسمح برموز غير مرئية في اسم المتجر"));
  EXPECT_FALSE(preferences->containsKey(QStringLiteral("cafeName")));
  EXPECT_TRUE(done(cubit->updateBusinessName(QStringLiteral("  بقالة الأمل  "))));
  EXPECT_EQ(preferences->getString(QStringLiteral("cafeName")), QStringLiteral("بقالة الأمل"));
  // The printer settings read the same stored key, so the new name is visible there without a
  // reload.
  EXPECT_EQ(printerSettings->businessName(), QStringLiteral("بقالة الأمل"));

  // The cubit asks for the right at each save, so the change counts at once, without a new cubit
  // or a load.
  right = SettingsRight::limited;
  EXPECT_FALSE(done(cubit->updateBusinessName(QStringLiteral("اسم آخر"))));
  EXPECT_EQ(cubit->state().error, QStringLiteral("ليس لديك صلاحية تعديل هذه الإعدادات"));
  EXPECT_EQ(preferences->getString(QStringLiteral("cafeName")), QStringLiteral("بقالة الأمل"));
}

TEST_F(SettingsCubitTest, ASaveNeverDeletesACredentialTheKeyStoreCouldNotGiveAtLoad) {
  // Only the old preference holds the key, and the key store is locked while the screen loads.
  preferences->setString(QStringLiteral("reports.delivery.email.apiKey"), QStringLiteral("key-123"));
  keyStore->unavailable = true;
  load();
  // The old preference does hold the key, but with the key store locked the load shows none. The
  // state alone therefore cannot tell a missing key from an unreadable one.
  EXPECT_EQ(cubit->state().emailApiKey, std::nullopt);

  // This save runs with an empty key in the state. Taking that as a wish to clear the key would
  // delete the only copy, so neither the old preference nor the key store may be touched.
  EXPECT_TRUE(done(cubit->toggleAutoPrintReceipts(false)));
  EXPECT_EQ(preferences->getString(QStringLiteral("reports.delivery.email.apiKey")), QStringLiteral("key-123"));
  EXPECT_EQ(keyStore->removes, 0);

  // Once the key store answers again, the next load moves the key and removes the old copy.
  auto unlocked = std::make_shared<testing::MemorySecureStorageChannel>();
  // The service, the repository and the cubit each hold the object below them, so they are rebuilt
  // in that order on the channel that answers.
  secure = std::make_shared<SecureStorageService>(unlocked);
  delivery = std::make_shared<ReportDeliverySettingsRepository>(preferences, secure);
  cubit->close();
  cubit = makeCubit();
  load();
  EXPECT_EQ(cubit->state().emailApiKey, QStringLiteral("key-123"));
  EXPECT_EQ(unlocked->values.at(QStringLiteral("vdq_reports_delivery_email_api_key")), QStringLiteral("key-123"));
  EXPECT_FALSE(preferences->containsKey(QStringLiteral("reports.delivery.email.apiKey")));
  // A save after the move must also keep the key, now that the key store has the only copy.
  EXPECT_TRUE(done(cubit->updateTaxRate(0.1)));
  EXPECT_EQ(unlocked->values.at(QStringLiteral("vdq_reports_delivery_email_api_key")), QStringLiteral("key-123"));
}

TEST_F(SettingsCubitTest, TheTestReceiptReachesTheNetworkPrinterAndAnUnreachableOneCountsAsFailed) {
  testing::FakeNetworkPrinter printer;
  // Saved before the load, so the cubit starts with the fake printer's address already in its
  // settings.
  printerSettings->save({true, 80, printer.address(), PrinterConnection::escPosNetwork});
  load();
  EXPECT_TRUE(done(cubit->sendTestReceipt()));
  EXPECT_FALSE(printer.received().front().isEmpty());
  EXPECT_EQ(cubit->state().printStatusMessage, QStringLiteral("تم إرسال إيصال تجربة للطابعة"));
  EXPECT_FALSE(cubit->state().isPrintingTestReceipt);
  EXPECT_EQ(cubit->state().failedPrintJobsCount, 0);

  // Only the address changes; the connection stays on the network, now aimed at a port where
  // nothing listens.
  EXPECT_TRUE(done(cubit->updatePrinterName(QStringLiteral("127.0.0.1:%1").arg(testing::closedPort()))));
  EXPECT_FALSE(done(cubit->sendTestReceipt()));
  EXPECT_EQ(cubit->state().printStatusMessage, QStringLiteral("فشل إرسال إيصال التجربة للطابعة"));
  // The receipt that could not be sent stays behind as a failed job, so the count goes from 0 to 1
  // and a retry can find it.
  EXPECT_EQ(cubit->state().failedPrintJobsCount, 1);
}

TEST_F(SettingsCubitTest, ARetryPrintsFiftyOfSixtyFailedJobs) {
  // Seeded before the load, which is where the count of 60 comes from.
  for (int i = 0; i < 60; ++i) seedFailedJob(i);
  testing::FakeNetworkPrinter printer;
  printerSettings->save({true, 80, printer.address(), PrinterConnection::escPosNetwork});
  load();
  EXPECT_EQ(cubit->state().failedPrintJobsCount, 60);
  // One retry takes at most 50 jobs: of 60, 50 are printed and 10 remain failed. The operation
  // still counts as done, and the message gives the number retried, not the number waiting.
  EXPECT_TRUE(done(cubit->retryFailedPrintJobs()));
  EXPECT_EQ(cubit->state().failedPrintJobsCount, 10);
  EXPECT_EQ(cubit->state().printStatusMessage, QStringLiteral("تمت إعادة محاولة 50 إيصال"));
}

}  // namespace
}  // namespace orvanta
