/*
 * Drives the cubit behind the backup settings: manual backups, the choice of folder, and the
 * inspection, confirmation and relaunch of a restore. Each test builds a cubit, calls load() and
 * then awaits its actions, comparing the state with what reached the disk, the preferences or the
 * database. A restore goes from idle through validating to reviewing, then through preparing to
 * readyToRestart; passphraseNeeded and rejected are the side exits. Whether the user may act is
 * asked through a callback, answered by the flag mayChange or, in two tests, by the stored
 * account.
 */
#include "core/backup/backup_operation_lock.h"
#include "core/backup/backup_preferences.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/backup_service.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "features/settings/presentation/cubit/backup_cubit.h"
#include "features/settings/presentation/settings_presentation_registration.h"

#include "support/actor_table.h"
#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/fake_platform_channels.h"
#include "support/fake_sign_in.h"
#include "support/seeded_users.h"
#include "features/settings/backup_test_host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSemaphore>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::await;

// A backup section's holder over a real data folder, database, backup service and preferences.
class BackupCubitTest : public testing::BackupFixture {
 protected:
  // The callbacks read the fixture's members at each call, so a test can change mayChange after
  // the cubit exists. They capture `this`, so the cubit must not call them once the fixture is
  // gone.
  std::shared_ptr<BackupCubit> newCubit() {
    return std::make_shared<BackupCubit>(BackupCubit::Dependencies{
        service, preferences, scheduler, layout, clock, [this] { return QtFuture::makeReadyFuture(mayChange); },
        [this] {
          ++relaunches;
          // Each relaunch gets a new promise that stays open until the test answers it, which lets
          // the state in between be checked.
          relaunchAnswer = std::make_shared<QPromise<bool>>();
          relaunchAnswer->start();
          return relaunchAnswer->future();
        },
        coordinator});
  }

  bool mayChange = true;
  // Null until the cubit has asked for a relaunch.
  std::shared_ptr<QPromise<bool>> relaunchAnswer;
  int relaunches = 0;
};

TEST_F(BackupCubitTest, AFreshDataFolderShowsTheDefaultFolderAndAStaleMissingBackup) {
  auto cubit = newCubit();
  cubit->load();
  const BackupState& s = cubit->state();
  EXPECT_EQ(s.directoryPath, layout.defaultBackupDirectory());
  EXPECT_TRUE(s.usingDefaultDirectory);
  EXPECT_TRUE(s.directoryAvailable);
  EXPECT_FALSE(s.lastBackupAt);
  // No backup at all counts as stale, not as unknown.
  EXPECT_TRUE(s.lastBackupStale);
  EXPECT_EQ(s.restoreStage, RestoreStage::idle);
  EXPECT_FALSE(s.isBusy());
}

TEST_F(BackupCubitTest, AManualBackupIsRecordedAndClearsTheStaleMarkAndTheLastFailure) {
  // A failure from one hour ago is stored before load(), so that there is a mark for the backup to
  // clear.
  preferences->recordFailure(DateTime::fromQDateTime(clock->now().addSecs(-3600)), QStringLiteral("disk full"));
  auto cubit = newCubit();
  cubit->load();
  ASSERT_TRUE(cubit->state().lastAutoFailureAt);

  QFuture<void> run = cubit->createBackup();
  // Checked before the wait: the running state is set within the call itself, so a second action
  // finds the cubit busy straight away.
  EXPECT_EQ(cubit->state().backupStatus, BackupRunStatus::running);
  EXPECT_TRUE(cubit->state().isBusy());
  await(run);

  const BackupState& s = cubit->state();
  EXPECT_EQ(s.backupStatus, BackupRunStatus::succeeded);
  EXPECT_FALSE(s.backupErrorCode);
  EXPECT_FALSE(s.backupWarningText);
  ASSERT_TRUE(s.lastBackupAt && s.lastBackupPath);
  // The times match to the microsecond because nothing here moves the clock between the backup and
  // this check.
  EXPECT_EQ(s.lastBackupAt->microsecondsSinceEpoch(), DateTime::fromQDateTime(clock->now()).microsecondsSinceEpoch());
  EXPECT_TRUE(QFileInfo(*s.lastBackupPath).isFile());
  EXPECT_EQ(QFileInfo(*s.lastBackupPath).absolutePath(), layout.defaultBackupDirectory());
  EXPECT_FALSE(s.lastBackupStale);
  // The success also removes the failure recorded before the cubit was built.
  EXPECT_FALSE(s.lastAutoFailureAt);
}

TEST_F(BackupCubitTest, AFailedManualBackupShowsItsCodeAndKeepsTheLastBackup) {
  auto cubit = newCubit();
  cubit->load();
  await(cubit->createBackup());
  const std::optional<DateTime> first = cubit->state().lastBackupAt;
  ASSERT_TRUE(first);

  // A file where the folder should be: nothing can be written there.
  const QString blocked = folder.file(QStringLiteral("not-a-folder"));
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  await(cubit->chooseDirectory(blocked));
  EXPECT_FALSE(cubit->state().directoryAvailable);
  // Moves the time on by ten minutes, so that a failed run wrongly noted as the last backup would
  // differ from `first`. With the clock standing still the comparison would prove nothing.
  clock->advanceSeconds(600);
  await(cubit->createBackup());

  const BackupState& s = cubit->state();
  EXPECT_EQ(s.backupStatus, BackupRunStatus::failed);
  ASSERT_TRUE(s.backupErrorCode);
  // Only the presence of a code is checked, not which one it is.
  EXPECT_FALSE(s.backupErrorCode->isEmpty());
  EXPECT_EQ(s.lastBackupAt, first);
}

TEST_F(BackupCubitTest, AFolderChangeNeedsTheSettingsRightAndAMissingFolderIsStoredAsUnavailable) {
  auto cubit = newCubit();
  cubit->load();
  const QString missing = folder.file(QStringLiteral("usb/backups"));

  // A refusal must leave both the preference and the shown folder as they were, and reports itself
  // through the backup status.
  mayChange = false;
  await(cubit->chooseDirectory(missing));
  EXPECT_EQ(cubit->state().backupStatus, BackupRunStatus::failed);
  EXPECT_EQ(cubit->state().backupErrorCode, QStringLiteral("PERMISSION_DENIED"));
  EXPECT_FALSE(preferences->directory());
  EXPECT_TRUE(cubit->state().usingDefaultDirectory);

  mayChange = true;
  // A folder that doesn't exist is accepted, as a drive may be unplugged at the moment; it is only
  // marked unavailable.
  await(cubit->chooseDirectory(missing + QStringLiteral("/")));
  EXPECT_EQ(preferences->directory(), missing + QStringLiteral("/"));  // as given
  EXPECT_EQ(cubit->state().directoryPath, missing);                    // normalised
  EXPECT_FALSE(cubit->state().usingDefaultDirectory);
  EXPECT_FALSE(cubit->state().directoryAvailable);

  ASSERT_TRUE(QDir().mkpath(missing));
  // Loading again looks at the disk afresh, so the folder becomes available without being chosen a
  // second time.
  cubit->load();
  EXPECT_TRUE(cubit->state().directoryAvailable);
}

TEST_F(BackupCubitTest, ARestorePreparedBeforeTheSectionOpenedKeepsEveryActionBusy) {
  ASSERT_TRUE(QDir().mkpath(layout.restoreDirectory()));
  // The marker is left empty: that it exists is enough for load() to report a prepared restore.
  QFile ready(layout.readyMarker(QStringLiteral("1b4e28ba-2fa1-41d2-883f-0016d3cca427")));
  ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
  ready.close();

  auto cubit = newCubit();
  cubit->load();
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::readyToRestart);
  EXPECT_TRUE(cubit->state().isBusy());

  await(cubit->createBackup());
  await(cubit->chooseDirectory(folder.file(QStringLiteral("elsewhere"))));
  // Still idle rather than failed: while busy, both calls end without doing anything or reporting
  // an error.
  EXPECT_EQ(cubit->state().backupStatus, BackupRunStatus::idle);
  EXPECT_FALSE(preferences->directory());
  // The default folder may or may not exist by now; what counts is that it holds no file.
  EXPECT_FALSE(QDir(layout.defaultBackupDirectory()).exists() &&
               !QDir(layout.defaultBackupDirectory()).entryList(QDir::Files).isEmpty());
}

TEST_F(BackupCubitTest, ARelaunchThatCannotStartAsksForAManualRestart) {
  ASSERT_TRUE(QDir().mkpath(layout.restoreDirectory()));
  QFile marker(layout.markerFile());
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  auto cubit = newCubit();
  cubit->load();

  QFuture<void> relaunch = cubit->relaunch();
  // The promise is still open here, so the stage between the request and its answer can be seen.
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::relaunching);
  // False means that the new process could not be started.
  relaunchAnswer->addResult(false);
  relaunchAnswer->finish();
  await(relaunch);
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::restartManually);
  EXPECT_EQ(relaunches, 1);

  // Nothing leads out of the manual restart.
  await(cubit->relaunch());
  cubit->load();
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::restartManually);
  // Still 1: the second relaunch() finished without asking the callback again.
  EXPECT_EQ(relaunches, 1);
}

TEST_F(BackupCubitTest, AReviewedArchiveIsPreparedForTheNextStartOnConfirmation) {
  const testing::SourceArchive source;
  auto cubit = newCubit();
  cubit->load();
  QFuture<void> inspect = cubit->inspectBackup(source.archive());
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::validating);
  EXPECT_TRUE(cubit->state().isBusy());
  await(inspect);

  const BackupState& reviewed = cubit->state();
  ASSERT_EQ(reviewed.restoreStage, RestoreStage::reviewing);
  ASSERT_TRUE(reviewed.candidate);
  EXPECT_EQ(reviewed.restoreProgress, 100);
  EXPECT_FALSE(reviewed.restoreErrorCode);
  EXPECT_TRUE(QFileInfo::exists(reviewed.candidate->stagedFile));
  // Copied now, because `reviewed` refers to the cubit's state and the confirmation changes that.
  const QString id = reviewed.candidate->id;

  QFuture<void> confirm = cubit->confirmRestore(QStringLiteral("owner-1"));
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::preparing);
  await(confirm);
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::readyToRestart);
  ASSERT_TRUE(cubit->state().candidate);
  // A store built here from the layout alone shows that the request is on disk and doesn't depend
  // on the cubit.
  const MarkerResolution marker = PendingRestoreStore(layout).resolve();
  ASSERT_TRUE(marker.marker);
  EXPECT_EQ(marker.marker->id, id);
  EXPECT_EQ(marker.marker->requestingUserId, QStringLiteral("owner-1"));
  // Nothing leads out of a prepared restore but the restart.
  await(cubit->cancelRestore());
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::readyToRestart);
  // The refused cancel must not delete the staged file, since the marker on disk still names it.
  EXPECT_TRUE(QFileInfo::exists(layout.stagedFile(id)));
}

TEST_F(BackupCubitTest, CancellingOrARefusedConfirmationDeletesTheStagedFileAndItsImages) {
  const testing::SourceArchive source;
  // The first round cancels from the review; the second has its confirmation refused. Both must
  // end with an empty restore area.
  for (const bool refuse : {false, true}) {
    auto cubit = newCubit();
    cubit->load();
    await(cubit->inspectBackup(source.archive()));
    ASSERT_TRUE(cubit->state().candidate);
    // A copy, as the cubit drops its candidate further on.
    const RestoreCandidate candidate = *cubit->state().candidate;
    // Shows that images were really staged, so the empty listing at the end covers them too.
    ASSERT_TRUE(QDir(layout.stagedMediaDirectory(candidate.id)).exists());

    // Set after the inspection, because the right is asked for at the confirmation.
    mayChange = !refuse;
    if (refuse) {
      await(cubit->confirmRestore(QStringLiteral("cashier-1")));
      EXPECT_EQ(cubit->state().restoreStage, RestoreStage::rejected);
      EXPECT_EQ(cubit->state().restoreErrorCode, QStringLiteral("PERMISSION_DENIED"));
      EXPECT_FALSE(cubit->state().candidate);
      // A refused restore stays on rejected until it is cancelled; only then is the stage idle
      // again.
      await(cubit->cancelRestore());
    } else {
      await(cubit->cancelRestore());
    }
    EXPECT_EQ(cubit->state().restoreStage, RestoreStage::idle) << refuse;
    EXPECT_FALSE(cubit->state().isBusy());
    EXPECT_FALSE(layout.isPendingRestore());
    // Work under the lock may outlast the awaited call, so the folder is listed only when the lock
    // is idle.
    lock->waitForIdle();
    EXPECT_EQ(testing::restoreAreaEntries(layout), QStringList()) << refuse;
  }
}

// The sign-in snapshot says administrator; the stored account decides.
TEST_F(BackupCubitTest, TheSettingsRightIsReadFromTheStoredAccountAtEachAction) {
  auto signIn = std::make_shared<testing::FakeSignIn>();
  const std::weak_ptr<SignInStateSource> signedIn = signIn;
  const testing::SourceArchive source;
  // The allowed case has to stay last: its prepared restore remains on disk and would keep the
  // cubit of any later case busy.
  const struct {
    const char* name;
    const char* change;  // applied to the account after sign-in, its id bound
    bool allowed;
  } cases[] = {
      {"deactivated", "UPDATE users SET is_active = 0 WHERE id = ?", false},
      {"demoted", "UPDATE users SET role = 'employee' WHERE id = ?", false},
      {"deleted", "UPDATE users SET is_deleted = 1 WHERE id = ?", false},
      {"unchanged", "SELECT ?", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter gives each case its own user name and, further down, its own folder: admin1 with
    // usb-1, admin2 with usb-2 and so on.
    const QString id = testing::seedUser(*database, {.username = QStringLiteral("admin%1").arg(++n), .role = QStringLiteral("admin")});
    signIn->signIn(testing::userWith(id, UserRole::admin));
    // Changes the account after the sign-in, so the session still says administrator while the row
    // says otherwise. The unchanged case runs a plain SELECT that takes the same bound id, so all
    // cases share one path.
    testing::onWorker(*database, [&](AppDatabase& db) { (void)db.select(c.change, {id}); });
    std::weak_ptr<AppDatabase> live = database;
    // Built by hand instead of with newCubit(), because the right must come from the real account
    // check and not from mayChange. Weak pointers keep the callback from owning the sign-in or the
    // database.
    auto cubit = std::make_shared<BackupCubit>(BackupCubit::Dependencies{
        service, preferences, scheduler, layout, clock, [signedIn, live] { return signedInUserMayChangeSettings(signedIn, live); },
        [] { return QtFuture::makeReadyFuture(false); }, coordinator});
    cubit->load();

    const QString chosen = folder.file(QStringLiteral("usb-%1").arg(n));
    await(cubit->chooseDirectory(chosen));
    // Comparing two booleans covers both outcomes: the folder is stored exactly when the case is
    // allowed.
    EXPECT_EQ(preferences->directory() == chosen, c.allowed);
    EXPECT_EQ(cubit->state().backupErrorCode == QStringLiteral("PERMISSION_DENIED"), !c.allowed);

    await(cubit->inspectBackup(source.archive()));
    // Inspecting needs no right: all four cases reach the review, and only the confirmation is
    // refused.
    ASSERT_EQ(cubit->state().restoreStage, RestoreStage::reviewing);
    await(cubit->confirmRestore(id));
    lock->waitForIdle();
    EXPECT_EQ(layout.isPendingRestore(), c.allowed);
    if (c.allowed) {
      EXPECT_EQ(cubit->state().restoreStage, RestoreStage::readyToRestart);
    } else {
      EXPECT_EQ(cubit->state().restoreStage, RestoreStage::rejected);
      EXPECT_EQ(cubit->state().restoreErrorCode, QStringLiteral("PERMISSION_DENIED"));
      EXPECT_EQ(testing::restoreAreaEntries(layout).filter(QStringLiteral("staged-")), QStringList());
    }
    cubit->close();
  }
}

// A manual backup holds every password hash: it is written only for a signed-in account that is
// active and holds updateSettings by its role and its own overrides, read at the backup.
TEST_F(BackupCubitTest, AManualBackupIsWrittenOnlyForAnAccountHoldingTheSettingsRightNow) {
  auto signIn = std::make_shared<testing::FakeSignIn>();
  const std::weak_ptr<SignInStateSource> signedIn = signIn;
  const std::weak_ptr<AppDatabase> live = database;
  const testing::ActorTable actors = testing::seedActors(*database, Permission::updateSettings);
  // Counts the archives in the folder that backups currently go to.
  const auto archives = [&] {
    return QDir(scheduler->resolveDestination()).entryList({QStringLiteral("*.qorb")}, QDir::Files).size();
  };
  // The condition is joined into the SQL text, so it must be a literal from this test; "1" is true
  // for each row and counts the whole log.
  const auto audits = [&](const char* where) {
    return testing::onWorker(*database, [where](AppDatabase& db) {
      return db.selectOne(std::string("SELECT COUNT(*) FROM audit_logs WHERE ") + where)->at(0).toInt();
    });
  };
  for (const testing::Actor& actor : actors.rows) {
    SCOPED_TRACE(actor.name);
    // The sign-in claims administrator for each actor, so a difference in outcome can only come
    // from the stored account.
    signIn->signIn(testing::userWith(actor.id, UserRole::admin));
    auto cubit = std::make_shared<BackupCubit>(BackupCubit::Dependencies{
        service, preferences, scheduler, layout, clock, [signedIn, live] { return signedInUserMayChangeSettings(signedIn, live); },
        [] { return QtFuture::makeReadyFuture(false); }, coordinator});
    cubit->load();
    // Earlier actors leave their archives and log rows behind, so the checks compare with counts
    // taken just before this backup.
    const auto before = archives();
    const int64_t created = audits("action = 'backupCreated'");
    const int64_t all = audits("1");
    clock->advanceSeconds(5);  // a new file name for each backup
    await(cubit->createBackup());
    if (actor.holdsRight) {
      EXPECT_EQ(cubit->state().backupStatus, BackupRunStatus::succeeded);
      EXPECT_EQ(archives(), before + 1);
      EXPECT_EQ(audits("action = 'backupCreated'"), created + 1);
    } else {
      EXPECT_EQ(cubit->state().backupStatus, BackupRunStatus::failed);
      EXPECT_EQ(cubit->state().backupErrorCode, std::optional<QString>(QStringLiteral("PERMISSION_DENIED")));
      EXPECT_EQ(archives(), before);
      // The whole log is compared here, not just backupCreated: a refused backup adds no row of
      // any kind.
      EXPECT_EQ(audits("1"), all);
    }
    cubit->close();
  }
}

TEST_F(BackupCubitTest, AProtectedArchiveAsksForItsPassphraseUntilTheRightOneIsGiven) {
  const QString archive = folder.file(QStringLiteral("protected.qorb"));
  testing::writeProtectedArchive(archive, QStringLiteral("سر المحل"));
  auto cubit = newCubit();
  cubit->load();
  await(cubit->inspectBackup(archive));
  // A missing passphrase is a question rather than a rejection: the stage waits for input and the
  // code says why.
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::passphraseNeeded);
  EXPECT_EQ(cubit->state().restoreErrorCode, QStringLiteral("PASSPHRASE_REQUIRED"));

  await(cubit->submitPassphrase(QStringLiteral("سر المحل ")));  // as typed: the blank counts
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::passphraseNeeded);
  // A wrong passphrase keeps the stage and changes only the code, so the user can try again
  // without choosing the file anew.
  EXPECT_EQ(cubit->state().restoreErrorCode, QStringLiteral("PASSPHRASE_WRONG"));

  await(cubit->submitPassphrase(QStringLiteral("سر المحل")));
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::reviewing);
  ASSERT_TRUE(cubit->state().candidate);
  EXPECT_FALSE(cubit->state().restoreErrorCode);
  await(cubit->cancelRestore());
}

TEST_F(BackupCubitTest, AFileThatIsNoArchiveIsRejectedWithItsCode) {
  const QString notes = folder.file(QStringLiteral("notes.qorb"));
  // The file has the extension of an archive, so the rejection must come from its content.
  testing::writeBytes(notes, "not a backup at all");
  auto cubit = newCubit();
  cubit->load();
  await(cubit->inspectBackup(notes));
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::rejected);
  ASSERT_TRUE(cubit->state().restoreErrorCode);
  EXPECT_FALSE(cubit->state().restoreErrorCode->isEmpty());
  EXPECT_FALSE(cubit->state().candidate);
  // While rejected nothing else starts; cancelling goes back to idle.
  await(cubit->inspectBackup(notes));
  await(cubit->createBackup());
  // Idle, not failed: the backup was never begun, because a rejected restore has to be dismissed
  // first.
  EXPECT_EQ(cubit->state().backupStatus, BackupRunStatus::idle);
  await(cubit->cancelRestore());
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::idle);
  EXPECT_FALSE(cubit->state().restoreErrorCode);
}

TEST_F(BackupCubitTest, ACandidateValidatedAfterTheSectionClosedIsDeletedAtOnce) {
  const testing::SourceArchive source;
  // Starts at zero, so the job given to the lock blocks in acquire() and the inspection cannot get
  // past the lock until release(). The job holds a reference to it, so the waits below must end
  // before it goes out of scope.
  QSemaphore hold;
  (void)lock->run([&hold] { hold.acquire(); });
  auto cubit = newCubit();
  cubit->load();
  QFuture<void> inspect = cubit->inspectBackup(source.archive());
  // Closing before the release is the point of the test: the validation finishes when nobody is
  // left to review its result.
  cubit->close();
  hold.release();
  await(inspect);
  lock->waitForIdle();
  // A closed cubit takes no new state, so the stage stays where it was at the close although the
  // inspection has ended.
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::validating);
  EXPECT_EQ(testing::restoreAreaEntries(layout), QStringList());
}

TEST_F(BackupCubitTest, AnArchiveIsStaleOnlyWhenMoreThan48HoursOld) {
  const testing::SourceArchive source;  // created 2026-03-14 10:30 local
  const QDateTime created(QDate(2026, 3, 14), QTime(10, 30));
  // The limit is 172,800,000 ms. An age of exactly that is still fresh, and one millisecond more
  // is stale.
  for (const auto& [offsetMs, stale] : {std::pair{qint64{48} * 3600 * 1000, false}, std::pair{qint64{48} * 3600 * 1000 + 1, true}}) {
    // The clock is set before the inspection, since the archive's age is measured against it.
    clock->set(created.addMSecs(offsetMs));
    auto cubit = newCubit();
    cubit->load();
    await(cubit->inspectBackup(source.archive()));
    ASSERT_EQ(cubit->state().restoreStage, RestoreStage::reviewing);
    EXPECT_EQ(cubit->state().candidateStale, stale) << offsetMs;
    // Drops the staged candidate, so the next round starts without leftovers.
    await(cubit->cancelRestore());
  }
}

}  // namespace
}  // namespace orvanta
