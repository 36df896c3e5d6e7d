/*
 * Runs StartupSequence over a temporary data folder and checks which gates ran, how the start
 * ended, what was logged and what the registry holds afterwards. The fixture wraps the gates in
 * recorders that append a name to ran_ and mostly pass on to the standard gate; preferences, the
 * backup scheduler and package expiry are replaced. A test swaps a gate or prepares the folder,
 * runs the sequence and reads the outcome, with the last name in ran_ telling where it stopped.
 * Registry, application support folder and instance lock are process-wide, so tests with several
 * starts call TearDown and SetUp between them.
 */
#include "core/backup/app_instance_lock.h"
#include "core/backup/restore_layout.h"
#include "core/backup/restore_progress.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/database/database_gate.h"
#include "core/di/core_registrations.h"
#include "core/di/service_registry.h"
#include "core/edition/app_edition.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/navigation/sign_in_state.h"
#include "core/platform/platform_channels.h"
#include "core/utils/logger.h"
#include "features/reservations/presentation/cubit/reservations_cubit.h"
#include "features/reservations/presentation/screens/reservations_screen.h"
#include "features/tournaments/presentation/screens/tournaments_screen.h"
#include "main/startup_sequence.h"

#include "support/await_future.h"
#include "support/fake_platform_channels.h"
#include "support/log_capture.h"
#include "support/memory_key_store.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// A pending-restore marker; what it holds does not matter to the sequence.
void writeMarker(const QString& folder) {
  const RestoreLayout layout(folder);
  // A new data folder has no restore directory yet, and opening the marker would fail without it.
  ASSERT_TRUE(QDir().mkpath(layout.restoreDirectory()));
  QFile marker(layout.markerFile());
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.write("{}");
}

// Real gates over a temporary data folder, each recording that it ran; a test breaks one.
class StartupSequenceTest : public ::testing::Test {
 protected:
  // Also called by tests to begin a fresh start within one test. It replaces the folder, the log
  // and the gates, but ran_, lockTimeout_, gateGot_ and preferences_ keep their contents.
  void SetUp() override {
    folder_ = std::make_unique<testing::TempDataFolder>();
    ServiceRegistry::resetInstanceForTesting();
    forgetApplicationSupportForTesting();
    log_.emplace();
    gates_ = StartupGates::standard();
    // Copied before the gates are replaced. The recorders call this copy; calling through gates_
    // would lead back into themselves.
    auto real = gates_;
    gates_.resolveDataFolder = [this] {
      ran_ << "folder";
      return folder_->path();
    };
    gates_.resolveEdition = [this, real] {
      ran_ << "edition";
      return real.resolveEdition();
    };
    gates_.acquireInstanceLock = [this, real](const QString& folder, std::chrono::milliseconds timeout) {
      ran_ << "lock";
      // Kept so that a test can tell an ordinary start from a relaunch, which differ in how long
      // they wait for the lock.
      lockTimeout_ = timeout;
      return real.acquireInstanceLock(folder, timeout);
    };
    gates_.openPreferences = [this] {
      ran_ << "preferences";
      return QtFuture::makeReadyFuture(std::make_shared<PreferencesStore>(preferences_));
    };
    gates_.applyPendingRestore = [this, real](const QString& folder, std::shared_ptr<PreferencesStore> store,
                                              std::shared_ptr<RestoreProgress> progress) {
      ran_ << "restore";
      return real.applyPendingRestore(folder, std::move(store), std::move(progress));
    };
    gates_.openDatabase = [this, real](std::shared_ptr<AppDatabase> db, SchemaBlockedCallback blocked, QObject* ctx) {
      ran_ << "database";
      // Remembers which database object reached the gate, so a test can check that a restored one
      // is passed on and not opened a second time.
      gateGot_ = db;
      return real.openDatabase(db, std::move(blocked), ctx);
    };
    gates_.fillRegistry = [this, real](const CoreDependencies& core) {
      ran_ << "registry";
      real.fillRegistry(core);
    };
    // Recorded but not started, so no backup runs behind a test.
    gates_.startBackupScheduler = [this] { ran_ << "scheduler"; };
    // Always succeeds here; the test of a failing expiry puts its own version in place.
    gates_.expireDuePackages = [this] {
      ran_ << "packages";
      return QtFuture::makeReadyFuture(Result<void>::ok());
    };
  }

  // Releasing the lock and clearing the registry is what makes another start possible in the same
  // process.
  void TearDown() override {
    log_.reset();
    AppInstanceLock::releaseForTesting();
    ServiceRegistry::resetInstanceForTesting();
    forgetApplicationSupportForTesting();
  }

  // The sequence lives only for this call. Tests that listen to its signals or read its progress
  // afterwards build their own.
  StartupOutcome run(QStringList arguments = {}) {
    StartupSequence sequence(std::move(arguments), gates_);
    return testing::await(sequence.run());
  }

  // Compares just the beginning of an error record, so details appended to the message do not
  // matter. The log is new with each SetUp, so earlier starts cannot satisfy it.
  bool loggedError(const QString& start) {
    const std::vector<LogRecord> logged = log_->records();
    return std::any_of(logged.begin(), logged.end(), [&](const LogRecord& r) {
      return r.level == Logger::kError && r.message.startsWith(start);
    });
  }

  // Public: the failure table's cases reach into the fixture.
 public:
  std::unique_ptr<testing::TempDataFolder> folder_;
  std::shared_ptr<testing::InMemoryPreferencesChannel> preferences_ = std::make_shared<testing::InMemoryPreferencesChannel>();
  StartupGates gates_;
  QStringList ran_;
  // -1 means the lock gate has not run; 0 is a real value, the timeout of an ordinary start.
  std::chrono::milliseconds lockTimeout_{-1};
  std::shared_ptr<AppDatabase> gateGot_;
  std::optional<testing::LogCapture> log_;
};

// The order is part of the expectation. The check that the folder can be written has no recorder,
// so it does not appear although it runs after "folder".
const QStringList kEveryGate = {"folder", "edition", "lock", "preferences", "restore",
                                "database", "registry", "scheduler", "packages"};
const QString kInitFailed = QStringLiteral("فشل في تهيئة التطبيق");

TEST_F(StartupSequenceTest, PassesEveryGateInOrderAndFillsTheRegistry) {
  EXPECT_TRUE(std::holds_alternative<StartupReady>(run()));
  EXPECT_EQ(ran_, kEveryGate);
  EXPECT_EQ(lockTimeout_, 0ms);
  ServiceRegistry& registry = ServiceRegistry::instance();
  ASSERT_TRUE(registry.isRegistered<AppDatabase>());
  EXPECT_EQ(*registry.get<AppEdition>(), AppEdition::lounge);
  // No restore was pending, so there is no outcome to show to the user.
  EXPECT_FALSE(registry.get<RestoreOutcomeInbox>()->hasOutcome());
  EXPECT_EQ(requireApplicationSupport(), folder_->path());
  // The lock stays held: a second start in this process is refused.
  EXPECT_FALSE(AppInstanceLock::acquire(folder_->path(), 0ms).result());
}

// The theme and the sign-in panel's fonts are prepared while the gate runs, and the account check
// is asked before the root exists: the router's first route is then the screen for the folder.
TEST_F(StartupSequenceTest, PreparesWhileTheGateRunsAndAsksForAccountsBeforeTheRootIsBuilt) {
  // Built here and not through run(), because the signal has to be connected before the start.
  StartupSequence sequence({}, gates_);
  QObject::connect(&sequence, &StartupSequence::databaseOpening, [this] { ran_ << "opening"; });
  ASSERT_TRUE(std::holds_alternative<StartupReady>(testing::await(sequence.run())));
  // The gate records its name when it is called and the signal follows directly, so "opening" has
  // to stand one place behind "database", with no other gate between them.
  EXPECT_EQ(ran_.indexOf("opening"), ran_.indexOf("database") + 1) << ran_.join(' ').toStdString();

  ServiceRegistry& registry = ServiceRegistry::instance();
  const std::shared_ptr<SignInStateSource> signIn = registry.get<SignInStateSource>();
  // Nothing in this test asks for the accounts; the answer arrives because the start has already
  // asked. An absent value means not answered yet, false means no accounts.
  ASSERT_TRUE(QTest::qWaitFor([&] { return signIn->signInState().hasUsers.has_value(); }));
  EXPECT_EQ(signIn->signInState().hasUsers, false);
  // Built after the answer is known, so its very first location is the setup screen and not the
  // waiting start page.
  AppRouter router(AppEdition::lounge, *signIn, registry.get<PreferencesStore>());
  EXPECT_EQ(router.location(), AppRoutes::firstAdminSetup);
}

TEST_F(StartupSequenceTest, TheFilledRegistryBuildsTheBookingAndTournamentPagesAndTheyLoad) {
  ASSERT_TRUE(std::holds_alternative<StartupReady>(run()));
  ServiceRegistry& registry = ServiceRegistry::instance();
  AppRouter router(AppEdition::lounge, *registry.get<SignInStateSource>(), registry.get<PreferencesStore>());
  struct Case {
    QString path, page;
  };
  for (const Case& c : {Case{AppRoutes::reservations, QStringLiteral("page-reservations")},
                        Case{AppRoutes::tournaments, QStringLiteral("page-tournaments")}}) {
    RouteMatch match;
    // These routes are opened without parameters, so the location and the path are the same text.
    match.location = c.path;
    match.path = c.path;
    // Owned by the loop, so one page is gone before the next is built, while the router and
    // registry it was built from are still there.
    std::unique_ptr<QWidget> page(AppRouter::findRoute(c.path)->build(match, router));
    EXPECT_EQ(page->objectName(), c.page);
    page->resize(1366, 768);
    page->show();
    if (c.path == AppRoutes::reservations) {
      auto* screen = page->findChild<ReservationsScreen*>();
      ASSERT_NE(screen, nullptr);
      // A selected date is required as well, so that the loading flag alone does not end the wait.
      EXPECT_TRUE(QTest::qWaitFor([&] {
        return !screen->cubit().state().isLoading && screen->cubit().state().selectedDate.has_value();
      }));
      EXPECT_EQ(screen->cubit().state().error, std::nullopt);
    } else {
      auto* screen = page->findChild<TournamentsScreen*>();
      ASSERT_NE(screen, nullptr);
      // A new database has no tournaments, so the empty view appears once the list has been
      // loaded.
      EXPECT_TRUE(QTest::qWaitFor([&] { return page->findChild<QWidget*>(QStringLiteral("tournaments-empty")); }));
    }
  }
}

TEST_F(StartupSequenceTest, OnlyTheExactRelaunchFlagWaitsTwentySeconds) {
  run({QStringLiteral("--orvanta-relaunch")});
  EXPECT_EQ(lockTimeout_, 20000ms);
  // The first start still holds the lock and has filled the registry; both have to be given up
  // before a second one.
  TearDown();
  SetUp();
  // The flag is compared as a whole: with "=1" appended it is just another unknown argument, and
  // the start does not wait.
  run({QStringLiteral("--orvanta-relaunch=1"), QStringLiteral("--other")});
  EXPECT_EQ(lockTimeout_, 0ms);
}

TEST_F(StartupSequenceTest, EachFailingGateEndsOnItsOwnScreen) {
  struct Case {
    const char* name;
    // Receives the fixture too, because some cases prepare the data folder instead of replacing a
    // gate, and replacements have to record their own name.
    std::function<void(StartupGates&, StartupSequenceTest&)> breakGate;
    QString title;
    QString message;  // a prefix of the shown message
    // The last recorded name, or empty when the start stops before a gate has recorded itself.
    QString lastGate;
    QString log;
  };
  const Case cases[] = {
      {"data folder",
       [](StartupGates& g, StartupSequenceTest&) {
         // Throws without recording, so ran_ stays empty. This case has to remain the first in the
         // table, because SetUp does not clear ran_ and a later position would find the names of
         // the cases before it.
         g.resolveDataFolder = []() -> QString { throw std::runtime_error("read-only home"); };
       },
       kInitFailed, QStringLiteral("تعذّر تجهيز مجلد بيانات Orvanta"), QString(),
       QStringLiteral("Failed to resolve the application support directory")},
      {"data folder that takes no new file",
       [](StartupGates& g, StartupSequenceTest&) {
         // The folder resolves normally and is then reported as not writable. This check has no
         // recorder, so the last name is still "folder".
         g.checkDataFolderWritable = [](const QString&) -> std::optional<QString> { return QStringLiteral("EROFS"); };
       },
       kInitFailed, QStringLiteral("لا يمكن الكتابة في مجلد بيانات Orvanta"), QStringLiteral("folder"),
       QStringLiteral("The data folder cannot be written")},
      {"edition",
       [](StartupGates& g, StartupSequenceTest& t) {
         // Takes the place of the recorder, so it adds the name itself, then hands the program's
         // own parser a value it does not accept.
         g.resolveEdition = [&t]() -> AppEdition {
           t.ran_ << "edition";
           return resolveAppEdition(QStringLiteral("shop"));
         };
       },
       kInitFailed, QStringLiteral("إعداد الإصدار"), QStringLiteral("edition"), QStringLiteral("Invalid edition setting")},
      {"instance lock held",
       [](StartupGates& g, StartupSequenceTest& t) {
         g.acquireInstanceLock = [&t](const QString&, std::chrono::milliseconds) {
           t.ran_ << "lock";
           // An empty pointer is how the gate says that another process holds the lock; it is not
           // an exception.
           return QtFuture::makeReadyFuture(std::shared_ptr<AppInstanceLock>());
         };
       },
       QStringLiteral("Orvanta يعمل بالفعل"), QStringLiteral("أغلق النسخة المفتوحة ثم أعد المحاولة"),
       QStringLiteral("lock"), QStringLiteral("Another Orvanta process already holds the instance lock")},
      {"instance lock held while a restore is pending",
       [](StartupGates& g, StartupSequenceTest& t) {
         // The lock is refused exactly as in the case before. The marker alone changes the title
         // and message, telling the user to wait for the restore instead of closing the other
         // window.
         writeMarker(t.folder_->path());
         g.acquireInstanceLock = [&t](const QString&, std::chrono::milliseconds) {
           t.ran_ << "lock";
           return QtFuture::makeReadyFuture(std::shared_ptr<AppInstanceLock>());
         };
       },
       QStringLiteral("Orvanta يستعيد نسخة احتياطية الآن"),
       QStringLiteral("الاستعادة جارية في نافذة Orvanta المفتوحة. انتظر حتى تكتمل ثم تابع العمل فيها"),
       QStringLiteral("lock"), QStringLiteral("Another Orvanta process already holds the instance lock")},
      {"preferences",
       [](StartupGates& g, StartupSequenceTest& t) {
         g.openPreferences = [&t] {
           t.ran_ << "preferences";
           // The error arrives through the future instead of being thrown by the call, and its
           // text still has to reach the screen.
           return QtFuture::makeExceptionalFuture<std::shared_ptr<PreferencesStore>>(
               std::make_exception_ptr(std::runtime_error("preferences.json is not JSON")));
         };
       },
       kInitFailed, QStringLiteral("خطأ: preferences.json is not JSON"), QStringLiteral("preferences"),
       QStringLiteral("The preferences store failed to initialise")},
      {"restore hard stop with its message",
       [](StartupGates& g, StartupSequenceTest& t) {
         g.applyPendingRestore = [&t](const QString&, std::shared_ptr<PreferencesStore>, std::shared_ptr<RestoreProgress>) {
           t.ran_ << "restore";
           RestoreBoot boot;
           // A hard stop that carries an outcome shows the message of that outcome; the next case
           // has none and falls back to a fixed text.
           boot.hardStop = true;
           boot.outcome = RestoreOutcome{RestoreOutcomeKind::rolledBackFailed, QStringLiteral("ROLLBACK_FAILED"),
                                         QStringLiteral("رسالة الاستعادة"), std::nullopt, std::nullopt};
           return QtFuture::makeReadyFuture(boot);
         };
       },
       QStringLiteral("تعذّرت الاستعادة"), QStringLiteral("رسالة الاستعادة"), QStringLiteral("restore"),
       QStringLiteral("Restore rollback failed; startup is blocked")},
      {"restore hard stop without an outcome",
       [](StartupGates& g, StartupSequenceTest& t) {
         g.applyPendingRestore = [&t](const QString&, std::shared_ptr<PreferencesStore>, std::shared_ptr<RestoreProgress>) {
           t.ran_ << "restore";
           // The values are the database, the outcome and the hard stop, so this stops the start
           // without saying why.
           return QtFuture::makeReadyFuture(RestoreBoot{nullptr, std::nullopt, true});
         };
       },
       QStringLiteral("تعذّرت الاستعادة"),
       QStringLiteral("فشلت الاستعادة وتعذّر الرجوع للنسخة السابقة. لا تتابع العمل — تواصل مع الدعم"),
       QStringLiteral("restore"), QStringLiteral("Restore rollback failed; startup is blocked")},
      {"damaged database file",
       [](StartupGates&, StartupSequenceTest& t) {
         // Uses the standard gate on 8192 bytes of 'x', which lack the header of an SQLite file,
         // so opening it as a database fails.
         QFile file(t.folder_->databasePath());
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(QByteArray(8192, 'x'));
       },
       QStringLiteral("تعذّر فتح قاعدة البيانات"), QStringLiteral("ملف قاعدة بيانات Orvanta تالف أو ليس قاعدة بيانات"),
       QStringLiteral("database"), QStringLiteral("The database could not be opened")},
      // Not a failed pre-upgrade copy: the screen says what stands where the file should be.
      {"database path that is a folder",
       [](StartupGates&, StartupSequenceTest& t) { ASSERT_TRUE(QDir().mkpath(t.folder_->databasePath())); },
       QStringLiteral("تعذّر فتح قاعدة البيانات"), kDatabaseNotAFileMessage, QStringLiteral("database"),
       QStringLiteral("The database could not be opened")},
      {"registry",
       [](StartupGates& g, StartupSequenceTest& t) {
         // Thrown from the last step before the start counts as ready, so the scheduler and the
         // package expiry must not run after it.
         g.fillRegistry = [&t](const CoreDependencies&) {
           t.ran_ << "registry";
           throw std::logic_error("The registry already holds AppDatabase");
         };
       },
       kInitFailed, QStringLiteral("تعذّر تجهيز خدمات Orvanta.\nخطأ: The registry already holds AppDatabase"),
       QStringLiteral("registry"), QStringLiteral("Filling the dependency registry failed")},
  };
  for (const Case& c : cases) {
    // The framework has already called SetUp once, so the fixture is taken down first, even before
    // the first case.
    TearDown();
    SetUp();
    c.breakGate(gates_, *this);
    const StartupOutcome outcome = run();
    // Null when the start ended in some other way; the fatal check that follows protects the
    // dereferences after it.
    const auto* failure = std::get_if<StartupFailure>(&outcome);
    ASSERT_NE(failure, nullptr) << c.name;
    EXPECT_EQ(failure->title, c.title) << c.name;
    EXPECT_TRUE(failure->message.startsWith(c.message)) << c.name << ": " << failure->message.toStdString();
    // SQLite's own English wording belongs in the log and must not reach the user's screen.
    EXPECT_FALSE(failure->message.contains(QStringLiteral("file is not a database"))) << c.name;
    // Nothing after the failing gate ran.
    EXPECT_EQ(ran_.isEmpty() ? QString() : ran_.last(), c.lastGate) << c.name;
    EXPECT_TRUE(loggedError(c.log)) << c.name;
  }
}

// The data folder read-only while velmora.db itself stays writable (a read-only bind mount of the
// folder with a writable file mounted over the database; permission bits do not stop root).
TEST_F(StartupSequenceTest, AReadOnlyDataFolderWithAWritableDatabaseStopsOnTheFailureScreen) {
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString writable = QDir(elsewhere.path()).filePath(QStringLiteral("velmora.db"));
  // A valid database, so the start could not fail on its content; the folder alone has to stop it.
  testing::executeOnFile(writable, "CREATE TABLE t(x);");
  // A file can be bind-mounted only over an existing file, so an empty one is put in place while
  // the folder still accepts it.
  QFile placeholder(folder_->databasePath());
  ASSERT_TRUE(placeholder.open(QIODevice::WriteOnly));
  placeholder.close();
  const QByteArray folder = folder_->path().toLocal8Bit();
  const QByteArray database = folder_->databasePath().toLocal8Bit();
  // Undoes the mounts on every way out of the test, a failed assertion included, and before the
  // temporary folders are removed. It goes in reverse order, because the database mount lies
  // inside the folder mount. MNT_DETACH works even if something still has a file open there.
  struct Unmount {
    std::vector<QByteArray> targets;
    ~Unmount() {
      for (auto it = targets.rbegin(); it != targets.rend(); ++it) ::umount2(it->constData(), MNT_DETACH);
    }
  } unmount;
  // Mounting the folder onto itself turns it into a mount point whose flags can be changed without
  // affecting the file system around it. This needs privileges, so where it is refused the test is
  // skipped and does not fail.
  if (::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
  }
  // Listed only after its mount has succeeded, so the destructor does not unmount something that
  // was not mounted here.
  unmount.targets.push_back(folder);
  // Linux does not apply the read-only flag while creating a bind mount; it takes this second
  // call, which remounts the bind alone.
  ASSERT_EQ(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  // Comes after the folder is read-only: as a mount of its own, the file keeps its own writable
  // state.
  ASSERT_EQ(::mount(writable.toLocal8Bit().constData(), database.constData(), nullptr, MS_BIND, nullptr), 0)
      << std::strerror(errno);
  unmount.targets.push_back(database);
  // The condition as described: the file opens for writing, the folder takes no new file.
  const int fd = ::open(database.constData(), O_WRONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
  // Proves the other half: creating a file has to fail, even for root, since the mount refuses it
  // and not the permission bits.
  EXPECT_LT(::open(QDir(folder_->path()).filePath(QStringLiteral("x")).toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0600), 0);

  const StartupOutcome outcome = run();
  const auto* failure = std::get_if<StartupFailure>(&outcome);
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->title, kInitFailed);
  EXPECT_TRUE(failure->message.startsWith(QStringLiteral("لا يمكن الكتابة في مجلد بيانات Orvanta"))) << failure->message.toStdString();
  // The start ends right after the folder is resolved: edition and lock are not reached, and the
  // writable database is never opened.
  EXPECT_EQ(ran_, QStringList{"folder"});
  EXPECT_TRUE(loggedError(QStringLiteral("The data folder cannot be written")));
}

TEST_F(StartupSequenceTest, ANewerSchemaShowsTheDowngradeScreenAndStartsNothing) {
  // The version is one above the 30 that the program supports, the smallest difference that has to
  // be refused.
  testing::executeOnFile(folder_->databasePath(), "CREATE TABLE t(x); PRAGMA user_version = 31;");
  const StartupOutcome outcome = run();
  const auto* blocked = std::get_if<StartupSchemaBlocked>(&outcome);
  ASSERT_NE(blocked, nullptr);
  EXPECT_EQ(blocked->storedVersion, 31);
  EXPECT_EQ(blocked->supportedVersion, 30);
  EXPECT_FALSE(blocked->appVersion.isEmpty());
  // The gate itself detects the newer schema, and neither the registry nor the scheduler follows
  // it.
  EXPECT_EQ(ran_.last(), "database");
  EXPECT_FALSE(ServiceRegistry::instance().isRegistered<AppDatabase>());
  // The refused file keeps its version, so the newer program can still open it afterwards.
  EXPECT_EQ(testing::userVersionOfFile(folder_->databasePath()), 31);
}

TEST_F(StartupSequenceTest, TheRestoredDatabaseGoesThroughTheGateAndItsOutcomeToTheInbox) {
  auto restored = folder_->openDatabase();
  const RestoreOutcome outcome{RestoreOutcomeKind::succeeded, QStringLiteral("RESTORE_SUCCEEDED"),
                               QStringLiteral("تمت الاستعادة"), std::nullopt, std::nullopt};
  // Replaces the recorder as well, so "restore" is missing from ran_ here; this test does not look
  // at the list.
  gates_.applyPendingRestore = [&](const QString&, std::shared_ptr<PreferencesStore>, std::shared_ptr<RestoreProgress>) {
    return QtFuture::makeReadyFuture(RestoreBoot{restored, outcome, false});
  };
  EXPECT_TRUE(std::holds_alternative<StartupReady>(run()));
  // The very same object, compared by pointer: the database the restore opened passes through the
  // gate and ends up in the registry.
  EXPECT_EQ(gateGot_, restored);
  EXPECT_EQ(ServiceRegistry::instance().get<AppDatabase>(), restored);
  EXPECT_EQ(ServiceRegistry::instance().get<RestoreOutcomeInbox>()->take(), outcome);
}

// The window shows the restore's progress before the long work begins: at once after a relaunch,
// else as soon as the lock is held; the restore writes its stages where the window reads them.
TEST_F(StartupSequenceTest, APendingRestoreIsAnnouncedBeforeItRunsAndReportsWhereTheWindowReads) {
  struct Case {
    QStringList arguments;
    QStringList announcedAfter;  // the gates that ran before the announcement
  };
  // A relaunch announces the restore before it waits for the lock, a wait that can last 20
  // seconds. An ordinary start first has to hold the lock and have the preferences, since another
  // process might be the one restoring.
  for (const Case& c : {Case{{QStringLiteral("--orvanta-relaunch")}, {"folder", "edition"}},
                        Case{{}, {"folder", "edition", "lock", "preferences"}}}) {
    TearDown();
    SetUp();
    // SetUp keeps the old names, and the list is compared as a whole below, so the second case
    // would otherwise begin with those of the first.
    ran_.clear();
    writeMarker(folder_->path());
    gates_.applyPendingRestore = [this](const QString&, std::shared_ptr<PreferencesStore>, std::shared_ptr<RestoreProgress> progress) {
      ran_ << "restore";
      // Written into the object the gate was given and read back at the end through the sequence;
      // the stages match only if both are the same object.
      progress->enter(RestoreStartStage::check);
      QFile::remove(RestoreLayout(folder_->path()).markerFile());
      // No database, no outcome and no hard stop, so the start goes on and opens the database in
      // the ordinary way.
      return QtFuture::makeReadyFuture(RestoreBoot{});
    };
    StartupSequence sequence(c.arguments, gates_);
    QStringList announcedAfter;
    int announcements = 0;
    QObject::connect(&sequence, &StartupSequence::restoreStarting, [&] {
      // Copied at the moment of the signal; ran_ itself goes on growing until the start is
      // finished.
      announcedAfter = ran_;
      ++announcements;
    });
    EXPECT_TRUE(std::holds_alternative<StartupReady>(testing::await(sequence.run())));
    EXPECT_EQ(announcedAfter, c.announcedAfter);
    // The early announcement of a relaunch must not be repeated when the restore gate is reached.
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(sequence.restoreProgress()->read().stage, RestoreStartStage::check);
  }
  // Nothing pending: nothing is announced, a relaunch included.
  TearDown();
  SetUp();
  // The folder is new and has no marker, so the flag alone must not bring up the restore window.
  StartupSequence sequence({QStringLiteral("--orvanta-relaunch")}, gates_);
  bool announced = false;
  QObject::connect(&sequence, &StartupSequence::restoreStarting, [&] { announced = true; });
  EXPECT_TRUE(std::holds_alternative<StartupReady>(testing::await(sequence.run())));
  EXPECT_FALSE(announced);
}

TEST_F(StartupSequenceTest, AFailingPackageExpiryIsLoggedAndStartUpGoesOn) {
  gates_.expireDuePackages = [] {
    // The failure comes back as a result and not as an exception. It costs the user nothing but a
    // log entry, because the start still ends as ready.
    return QtFuture::makeReadyFuture(Result<void>(DatabaseFailure(QStringLiteral("القرص ممتلئ"))));
  };
  EXPECT_TRUE(std::holds_alternative<StartupReady>(run()));
  EXPECT_TRUE(loggedError(QStringLiteral("Package expiry at start failed: القرص ممتلئ")));
}

// Everything the screens need is registered at start-up: building the page of every route adds
// nothing to the registry, whichever page comes first.
TEST_F(StartupSequenceTest, OpeningEveryPageRegistersNothingMore) {
  // The host registers every platform channel; the settings page reads the key store.
  PlatformChannels::instance().installForTesting(std::make_shared<testing::MemorySecureStorageChannel>());
  ASSERT_TRUE(std::holds_alternative<StartupReady>(run()));
  ServiceRegistry& registry = ServiceRegistry::instance();
  // Counted after the start and before the router exists, so a registration made by the router or
  // by a page would raise it.
  const std::size_t registered = registry.registrationCount();
  AppRouter router(AppEdition::lounge, *registry.get<SignInStateSource>(), registry.get<PreferencesStore>());
  int built = 0;
  for (const RouteDefinition& route : AppRouter::routes()) {
    // Routes without a page builder have nothing to open.
    if (!route.build) continue;
    // The route's own path serves as the location, with no parameters given, so pages have to be
    // buildable without them.
    std::unique_ptr<QWidget> page(route.build(RouteMatch{route.path, route.path, {}}, router));
    ASSERT_NE(page, nullptr) << route.path.toStdString();
    // Checked after each page, so the message names the route whose page added something.
    EXPECT_EQ(registry.registrationCount(), registered) << "after building " << route.path.toStdString();
    ++built;
  }
  // Guards the loop itself: with an empty route table or missing page builders, the checks above
  // would pass without having tested a page.
  EXPECT_GT(built, 10);
}

}  // namespace
}  // namespace orvanta
