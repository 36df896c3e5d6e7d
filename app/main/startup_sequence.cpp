/*
 * Takes a start from an unresolved data folder to exactly one outcome: a failure text, a schema
 * block or ready. run() handles the folder and edition gates in line; after that each step starts
 * the next from the continuation of its own future, from the instance lock to package expiry. What
 * a gate yields is kept in members that later steps read, so the steps cannot be reordered freely.
 * Failures end in fail(), and every ending passes through finish(), which settles the single
 * promise. The early account check and package expiry are the exceptions: their errors are logged
 * and start-up carries on.
 */
#include "main/startup_sequence.h"

#include "core/backup/app_instance_lock.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/pending_restore_step.h"
#include "core/backup/restore_layout.h"
#include "core/backup/restore_progress.h"
#include "core/config/data_folder.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/di/core_registrations.h"
#include "core/di/service_registry.h"
#include "core/error/exceptions.h"
#include "core/navigation/sign_in_state.h"
#include "core/utils/app_version.h"
#include "core/utils/continuation_context.h"
#include "core/utils/logger.h"
#include "features/customers/domain/repositories/package_repository.h"
#include "main/injection.h"

#include <QPointer>
#include <QRegularExpression>

namespace orvanta {

namespace {

// The refusals whose own text says what is wrong and what to do, shown as they are.
std::optional<QString> completeRefusalText(const std::exception_ptr& error) {
  // Rethrowing is how the type behind an exception_ptr is recovered; both catch clauses swallow
  // what they do not recognise, so nothing escapes this function.
  try {
    std::rethrow_exception(error);
  } catch (const AppException& e) {
    if (e.code() == QLatin1String(kDatabaseReadOnly)) return kDatabaseReadOnlyMessage;
    if (e.code() == QLatin1String(kDatabaseNotAFile)) return kDatabaseNotAFileMessage;
  } catch (...) {
  }
  // No text here sends the caller on to databaseOpenFailureReason, which composes a reason and
  // adds advice to it.
  return std::nullopt;
}

const QString kInitFailedTitle = QStringLiteral("فشل في تهيئة التطبيق");

// Runs a gate that may throw instead of failing its future.
template <class T, class Gate>
QFuture<T> guarded(Gate&& gate) {
  try {
    return gate();
  } catch (...) {
    // A gate can throw before it has a future to return. Turning that into an already failed
    // future lets one onFailed handler cover both kinds of failure.
    return QtFuture::makeExceptionalFuture<T>(std::current_exception());
  }
}

}  // namespace

// A SqliteException is judged by its result code, an AppException by its message, and everything
// else gets the general sentence at the end. The result carries no closing full stop, because the
// caller appends one together with its advice.
QString databaseOpenFailureReason(const std::exception_ptr& error) {
  const QString corrupt = QStringLiteral("ملف قاعدة بيانات Orvanta تالف أو ليس قاعدة بيانات");
  try {
    std::rethrow_exception(error);
  } catch (const SqliteException& e) {
    switch (e.resultCode()) {
      case 11:  // SQLITE_CORRUPT
      case 26:  // SQLITE_NOTADB
        return corrupt;
      case 5:  // SQLITE_BUSY
      case 6:  // SQLITE_LOCKED
        return QStringLiteral("ملف قاعدة بيانات Orvanta مقفل من برنامج آخر");
      case 3:   // SQLITE_PERM
      case 8:   // SQLITE_READONLY
      case 14:  // SQLITE_CANTOPEN
      case 23:  // SQLITE_AUTH
        return QStringLiteral("تعذّر الوصول إلى ملف قاعدة بيانات Orvanta: تحقّق من صلاحيات مجلد البيانات");
      case 13:  // SQLITE_FULL
        return QStringLiteral("لا توجد مساحة كافية على القرص لفتح قاعدة بيانات Orvanta");
      case 10:  // SQLITE_IOERR
        return QStringLiteral("تعذّرت قراءة ملف قاعدة بيانات Orvanta من القرص");
      // A code without a case, such as 1, leaves the switch and ends at the general sentence
      // below.
      default: break;
    }
  } catch (const AppException& e) {
    // The system's own failures carry an Arabic message, some with the engine's English text
    // appended after ": "; that part stays in the log.
    const QString message = e.message();
    // Tested before the message is cut, because the English words looked for here may stand in the
    // very part that the cut removes.
    if (message.contains(QLatin1String("not a database")) || message.contains(QLatin1String("malformed"))) return corrupt;
    const int cut = message.indexOf(QLatin1String(": "));
    // Cuts at the first ": " only when a Latin letter follows somewhere after it: "تعذّر الفتح:
    // disk error" becomes "تعذّر الفتح", while a purely Arabic continuation is kept whole.
    // Requiring cut > 0 keeps a message that starts with ": " from becoming empty.
    if (cut > 0 && message.mid(cut).contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) return message.left(cut);
    return message;
  } catch (...) {
  }
  return QStringLiteral("ملف قاعدة بيانات Orvanta تالف أو مقفل من برنامج آخر");
}

StartupGates StartupGates::standard() {
  StartupGates gates;
  // The qualification is needed: inside this member function the bare name would find the gate
  // field of the same name, not the free function. The same holds for applyPendingRestore below.
  gates.resolveDataFolder = [] { return orvanta::resolveDataFolder(); };
  gates.checkDataFolderWritable = [](const QString& folder) { return dataFolderWriteProblem(folder); };
  gates.resolveEdition = [] { return resolveAppEdition(); };
  gates.acquireInstanceLock = [](const QString& folder, std::chrono::milliseconds timeout) {
    return AppInstanceLock::acquire(folder, timeout);
  };
  gates.openPreferences = [] { return PreferencesStore::open(); };
  gates.applyPendingRestore = [](const QString& folder, std::shared_ptr<PreferencesStore> preferences,
                                 std::shared_ptr<RestoreProgress> progress) {
    return orvanta::applyPendingRestore(folder, std::move(preferences), std::move(progress));
  };
  gates.openDatabase = [](std::shared_ptr<AppDatabase> database, SchemaBlockedCallback onBlocked, QObject* context) {
    return openDatabaseOrBlock(std::move(database), std::move(onBlocked), context);
  };
  // Fills the process-wide registry that the sign-in, scheduler and expiry gates below read their
  // services from, so it has to run before them.
  gates.fillRegistry = [](const CoreDependencies& core) { initDependencies(ServiceRegistry::instance(), core); };
  gates.startSignInCheck = [] {
    const std::shared_ptr<SignInStateSource> signIn = ServiceRegistry::instance().get<SignInStateSource>();
    const SignInState state = signIn->signInState();
    // Asks only when nobody is signed in, hasUsers does not test true and no check is under way,
    // so a second request is not started on top of a running one.
    if (!state.user && !state.hasUsers && !state.isCheckingUsers) signIn->checkHasUsers();
  };
  // The registry's BackupScheduler: first check after 120 seconds, then every 6 hours.
  gates.startBackupScheduler = [] { ServiceRegistry::instance().get<BackupScheduler>()->start(); };
  // The packages whose validity has ended, through the registry's PackageRepository.
  gates.expireDuePackages = []() -> QFuture<Result<void>> {
    return ServiceRegistry::instance().get<PackageRepository>()->expireDuePackages().then(
        [](const Result<int>& expired) -> Result<void> {
          // Callers need only success or failure, so a failure is passed on and the number of
          // expired packages is dropped.
          if (expired.isFailure()) return expired.failure();
          return Result<void>::ok();
        });
  };
  return gates;
}

// No gate runs here. The progress object is created already, so restoreProgress() can be handed to
// a window before run() is called.
StartupSequence::StartupSequence(QStringList arguments, StartupGates gates, QObject* parent)
    : QObject(parent),
      arguments_(std::move(arguments)),
      gates_(std::move(gates)),
      restoreProgress_(std::make_shared<RestoreProgress>()) {}

// Reads the layout under folder_, so it gives a useful answer only after run() has resolved the
// folder. An error counts as "not pending"; that affects just the announcement and the choice of
// lock message, since the restore gate is called either way.
bool StartupSequence::restorePending() const {
  try {
    return RestoreLayout(folder_, QStringLiteral("velmora.db")).isPendingRestore();
  } catch (...) {
    return false;
  }
}

void StartupSequence::announceRestore() {
  // Reached from run() after a relaunch and again from applyPendingRestore(); the flag lets the
  // signal out once.
  if (restoreAnnounced_) return;
  restoreAnnounced_ = true;
  emit restoreStarting();
}

// Call it once per object: the promise and the finished flag are not reset. An early failure
// returns a future that is already finished, so callers must cope with both a finished and a
// pending one.
QFuture<StartupOutcome> StartupSequence::run() {
  promise_.start();
  QFuture<StartupOutcome> future = promise_.future();

  try {
    // Comes first because the write check, the restore test, the lock, the restore gate and the
    // database all take this folder.
    folder_ = gates_.resolveDataFolder();
  } catch (const std::exception& e) {
    Logger::error(QStringLiteral("Failed to resolve the application support directory"), QString::fromUtf8(e.what()));
    fail(kInitFailedTitle, QStringLiteral("تعذّر تجهيز مجلد بيانات Orvanta"));
    return future;
  }

  // A folder that takes no new file would let start-up reach sign-in and then fail every write.
  if (const std::optional<QString> problem =
          gates_.checkDataFolderWritable ? gates_.checkDataFolderWritable(folder_) : std::nullopt) {
    // An empty checkDataFolderWritable gate counts as no problem. The detailed reason goes to the
    // log, while the screen shows the fixed message.
    Logger::error(QStringLiteral("The data folder cannot be written; startup is blocked"), *problem);
    fail(kInitFailedTitle, kDataFolderReadOnlyMessage);
    return future;
  }

  try {
    // Kept until fillRegistry() passes it on; settling it here means a bad setting stops start-up
    // before the lock is taken or any file is restored.
    edition_ = gates_.resolveEdition();
  } catch (const std::exception& e) {
    Logger::error(QStringLiteral("Invalid edition setting; startup is blocked"), QString::fromUtf8(e.what()));
    fail(kInitFailedTitle, QStringLiteral("إعداد الإصدار في هذه النسخة من Orvanta غير صالح. ثبّت نسخة سليمة من البرنامج"));
    return future;
  }

  // After a relaunch the window shows at once, while the old process lets go of the lock.
  if (arguments_.contains(relaunchFlag()) && restorePending()) announceRestore();
  // From here the outcome comes through continuations, so the sequence must stay alive until the
  // future finishes; destroying it earlier cancels the future with no outcome.
  takeInstanceLock();
  return future;
}

void StartupSequence::takeInstanceLock() {
  // Only an exact match counts: an argument that merely begins with the flag does not.
  const bool relaunch = arguments_.contains(relaunchFlag());
  // After a relaunch the 20 seconds of kRelaunchWait are passed as 20000 ms, giving the old
  // process time to exit; an ordinary start passes 0 ms.
  const auto timeout = relaunch ? std::chrono::duration_cast<std::chrono::milliseconds>(kRelaunchWait)
                                : std::chrono::milliseconds::zero();
  // guarded calls the lambda before it returns, so the references to this function's locals are
  // not used after it ends. The same pattern serves the later gates.
  guarded<std::shared_ptr<AppInstanceLock>>([&] { return gates_.acquireInstanceLock(folder_, timeout); })
      .then(continuationContext(this), [this, alive = QPointer<QObject>(this)](std::shared_ptr<AppInstanceLock> lock) {
        // The QPointer turns null when the sequence is destroyed, so it is tested before any
        // member is touched.
        if (!alive) return;
              // A null lock means another process holds it; trouble with the lock file itself
              // arrives as an exception and gets a different text below.
              if (!lock) {
                Logger::error(QStringLiteral("Another Orvanta process already holds the instance lock"));
                if (restorePending()) {
                  // The process that holds it is most likely the relaunch carrying out the restore.
                  fail(QStringLiteral("Orvanta يستعيد نسخة احتياطية الآن"),
                       QStringLiteral("الاستعادة جارية في نافذة Orvanta المفتوحة. انتظر حتى تكتمل ثم تابع العمل فيها"));
                  return;
                }
                fail(QStringLiteral("Orvanta يعمل بالفعل"), QStringLiteral("أغلق النسخة المفتوحة ثم أعد المحاولة"));
                return;
              }
              // Stored in a member so that the lock is not released when this continuation ends;
              // preferences, restore and database all run while it is held.
              lock_ = std::move(lock);
              openPreferences();
            })
      .onFailed(continuationContext(this), [this, alive = QPointer<QObject>(this)] {
        if (!alive) return;
        Logger::error(QStringLiteral("Could not open the instance lock file"), errorText(std::current_exception()));
        fail(kInitFailedTitle, QStringLiteral("تعذّر تجهيز مجلد بيانات Orvanta"));
      });
}

void StartupSequence::openPreferences() {
  guarded<std::shared_ptr<PreferencesStore>>([&] { return gates_.openPreferences(); })
      .then(continuationContext(this), [this, alive = QPointer<QObject>(this)](std::shared_ptr<PreferencesStore> preferences) {
        if (!alive) return;
              // Thrown on purpose: the onFailed handler attached to this continuation catches it,
              // so an empty result ends on the same screen as a failing gate.
              if (!preferences) throw std::logic_error("The preferences store opened nothing");
              preferences_ = std::move(preferences);
              Logger::info(QStringLiteral("Preferences store is ready"));
              applyPendingRestore();
            })
      .onFailed(continuationContext(this), [this, alive = QPointer<QObject>(this)] {
        if (!alive) return;
        const QString text = errorText(std::current_exception());
        Logger::error(QStringLiteral("The preferences store failed to initialise"), text);
        // Here the error's own text is shown to the user, unlike the folder and lock failures,
        // whose details stay in the log.
        fail(kInitFailedTitle, QStringLiteral("خطأ: ") + text);
      });
}

void StartupSequence::applyPendingRestore() {
  static const QString kRollbackFailed =
      QStringLiteral("فشلت الاستعادة وتعذّر الرجوع للنسخة السابقة. لا تتابع العمل — تواصل مع الدعم");
  // Announced before the gate starts, so the window can follow the progress from its beginning.
  if (restorePending()) announceRestore();
  // Called on every start, pending restore or not; its answer also supplies the database and
  // outcome used next.
  guarded<RestoreBoot>([&] { return gates_.applyPendingRestore(folder_, preferences_, restoreProgress_); })
      .then(continuationContext(this), [this, alive = QPointer<QObject>(this)](RestoreBoot boot) {
        if (!alive) return;
              // A hard stop must not reach openDatabase(). The outcome's own message is preferred,
              // and the fixed rollback text stands in when there is no outcome.
              if (boot.hardStop) {
                Logger::error(QStringLiteral("Restore rollback failed; startup is blocked"));
                fail(QStringLiteral("تعذّرت الاستعادة"), boot.outcome ? boot.outcome->message : kRollbackFailed);
                return;
              }
              // The database may be null, in which case openDatabase() creates the standard one.
              // The outcome travels on to the registry.
              openDatabase(std::move(boot.database), std::move(boot.outcome));
            })
      .onFailed(continuationContext(this), [this, alive = QPointer<QObject>(this)] {
        if (!alive) return;
        // The bootstrap answers every trouble itself; an error escaping it may have left files
        // half moved, so nothing opens the database.
        Logger::error(QStringLiteral("Restore rollback failed; startup is blocked"), errorText(std::current_exception()));
        fail(QStringLiteral("تعذّرت الاستعادة"), kRollbackFailed);
      });
}

void StartupSequence::openDatabase(std::shared_ptr<AppDatabase> restored, std::optional<RestoreOutcome> outcome) {
  // The gate reports a newer schema through this callback and then yields a null database, so the
  // versions are parked in a member for the continuation to pick up.
  auto onBlocked = [this](const SchemaDowngradeException& e) {
    blockedVersions_ = std::make_pair(e.storedVersion(), e.supportedVersion());
  };
  // The sequence keeps its own reference: were the gate's continuation on the database worker
  // the last owner, the database would be destroyed on its own worker thread.
  database_ = restored ? std::move(restored) : AppDatabase::standard([folder = folder_] { return folder; });
  // The future is held in a variable instead of being chained at once, which leaves room to emit
  // the signal between starting the gate and attaching the continuation.
  QFuture<std::shared_ptr<AppDatabase>> opened =
      guarded<std::shared_ptr<AppDatabase>>([&] { return gates_.openDatabase(database_, onBlocked, this); });
  // Told before the answer is taken, so what the signal prepares always comes first.
  emit databaseOpening();
  opened.then(continuationContext(this), [this, outcome = std::move(outcome), alive = QPointer<QObject>(this)](std::shared_ptr<AppDatabase> database) {
        if (!alive) return;
              if (database) {
                // The lambda is not mutable, so its captured outcome is const and is copied here,
                // whereas the database pointer is moved.
                fillRegistry(std::move(database), outcome);
                return;
              }
              // A null database without an exception is the schema block. Stored 7 and supported 5
              // end as StartupSchemaBlocked{7, 5, version}; had the callback not run, both numbers
              // would be 0.
              const auto [stored, supported] = blockedVersions_.value_or(std::make_pair(0, 0));
              // The version is looked up on this path alone, so a normal start does not wait for
              // it.
              platformAppVersion().then(continuationContext(this), [this, stored = stored, supported = supported, alive = QPointer<QObject>(this)](const QString& version) {
        if (!alive) return;
                finish(StartupSchemaBlocked{stored, supported, version});
              });
            })
      .onFailed(continuationContext(this), [this, alive = QPointer<QObject>(this)] {
        if (!alive) return;
        // The engine's own (English) text goes to the log; the screen gives the reason in Arabic.
        const std::exception_ptr error = std::current_exception();
        Logger::error(QStringLiteral("The database could not be opened; startup is blocked"), errorText(error));
        if (const std::optional<QString> text = completeRefusalText(error)) {
          fail(QStringLiteral("تعذّر فتح قاعدة البيانات"), *text);
          return;
        }
        // Joins reason and advice: result code 5 gives the "locked by another program" sentence,
        // then the full stop and what the user can try.
        fail(QStringLiteral("تعذّر فتح قاعدة البيانات"),
             databaseOpenFailureReason(error) +
                 QStringLiteral(". أغلق أي برنامج يستخدم الملف ثم أعد المحاولة، أو تواصل مع الدعم."));
      });
}

void StartupSequence::fillRegistry(std::shared_ptr<AppDatabase> database, std::optional<RestoreOutcome> outcome) {
  // Gathers what the earlier gates left in members; from here services get these through the
  // registry and not from the sequence.
  CoreDependencies core;
  core.edition = edition_;
  core.applicationSupport = folder_;
  core.preferences = preferences_;
  core.database = std::move(database);
  core.restoreOutcome = std::move(outcome);
  try {
    gates_.fillRegistry(core);
  } catch (...) {
    const QString text = errorText(std::current_exception());
    Logger::error(QStringLiteral("Filling the dependency registry failed; startup is blocked"), text);
    fail(kInitFailedTitle, QStringLiteral("تعذّر تجهيز خدمات Orvanta.\nخطأ: ") + text);
    return;
  }
  try {
    // Needs the filled registry. The gate may be left empty, but an exception from it ends
    // start-up, unlike one from the account check below.
    if (gates_.startBackupScheduler) gates_.startBackupScheduler();
  } catch (...) {
    const QString text = errorText(std::current_exception());
    Logger::error(QStringLiteral("Starting the backup scheduler failed; startup is blocked"), text);
    fail(kInitFailedTitle, QStringLiteral("تعذّر تشغيل النسخ الاحتياطي التلقائي.\nخطأ: ") + text);
    return;
  }
  try {
    if (gates_.startSignInCheck) gates_.startSignInCheck();
  } catch (...) {
    // Only a head start: the router asks again when it finds no answer.
    Logger::warning(QStringLiteral("The early account check did not start: ") + errorText(std::current_exception()));
  }
  expireDuePackages();
}

void StartupSequence::expireDuePackages() {
  // Without this gate there is nothing to wait for, so the sequence ends as ready at once.
  if (!gates_.expireDuePackages) {
    finish(StartupReady{});
    return;
  }
  guarded<Result<void>>([&] { return gates_.expireDuePackages(); })
      .then(continuationContext(this), [this, alive = QPointer<QObject>(this)](const Result<void>& result) {
        if (!alive) return;
              // A failed result and a thrown error are treated alike: logged, then StartupReady,
              // because expiry must not keep the user out of the application.
              if (result.isFailure()) {
                Logger::error(QStringLiteral("Package expiry at start failed: ") + result.failure().message());
              }
              finish(StartupReady{});
            })
      .onFailed(continuationContext(this), [this, alive = QPointer<QObject>(this)] {
        if (!alive) return;
        Logger::error(QStringLiteral("Package expiry at start failed: ") + errorText(std::current_exception()));
        finish(StartupReady{});
      });
}

void StartupSequence::fail(const QString& title, const QString& message) { finish(StartupFailure{title, message}); }

void StartupSequence::finish(StartupOutcome outcome) {
  // The first outcome wins. A continuation that throws after finishing would bring its onFailed
  // handler here again, and that second outcome is ignored.
  if (finished_) return;
  finished_ = true;
  // The result has to be added before finish(), since a finished promise accepts no more.
  // Finishing comes last because continuations of the future may run inside that call.
  promise_.addResult(std::move(outcome));
  promise_.finish();
}

}  // namespace orvanta
