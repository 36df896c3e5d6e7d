/*
 * Runs manual backups, the choice of the backup folder and the staged restore, publishing each
 * step as a BackupState. A restore goes from validating to passphraseNeeded, rejected or
 * reviewing, and after confirmation through preparing to readyToRestart and relaunching.
 * Operations test the current state first and return a finished future when the call does not fit.
 * Backup, folder change and confirmation ask for the settings right before acting. Since answers
 * arrive later, continuations run in the cubit's context, check through a QPointer that it still
 * exists, and look at the state again where it may have moved on.
 */
#include "features/settings/presentation/cubit/backup_cubit.h"

#include "core/backup/backup_preferences.h"
#include "core/backup/backup_problem.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/backup_service.h"
#include "core/utils/clock.h"
#include "core/utils/continuation_context.h"
#include "core/utils/logger.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>

namespace orvanta {

namespace {

// The answer of an operation that has nothing to do, so callers can wait on the future either way.
QFuture<void> done() { return QtFuture::makeReadyFuture(); }

// These two codes keep the restore open for another passphrase; validate() turns other codes into
// a rejection.
bool isPassphraseProblem(const QString& code) {
  return code == QLatin1String("PASSPHRASE_REQUIRED") || code == QLatin1String("PASSPHRASE_WRONG");
}

}  // namespace

BackupCubit::BackupCubit(Dependencies dependencies) : deps_(std::move(dependencies)) {}

DateTime BackupCubit::now() const { return DateTime::fromQDateTime(deps_.clock->now()); }

// Replaces only the folder and backup record fields and keeps the rest of `from`, including the
// restore stage. Callers set their outcome on the returned copy and publish once, so listeners
// never see new record data beside an old outcome.
BackupState BackupCubit::refreshed(const BackupState& from) const {
  BackupState next = from;
  const std::optional<QString> chosen = deps_.preferences->directory();
  next.usingDefaultDirectory = !chosen || chosen->isEmpty();
  next.directoryPath = QDir::cleanPath(deps_.scheduler->resolveDestination());
  // The default folder counts as available without a look at the disk. The dereference relies on
  // the short circuit: `chosen` holds a value whenever usingDefaultDirectory is false.
  next.directoryAvailable = next.usingDefaultDirectory || QFileInfo(*chosen).isDir();
  next.lastBackupAt = deps_.preferences->lastBackupAt();
  next.lastBackupPath = deps_.preferences->lastBackupPath();
  next.lastAutoFailureAt = deps_.preferences->lastFailureAt();
  next.lastBackupStale = deps_.preferences->isStale(now());
  return next;
}

void BackupCubit::load() {
  BackupState next = refreshed(state());
  // A restore prepared earlier is picked up only from idle, so a reload in the middle of a review
  // or a relaunch leaves that stage alone.
  if (state().restoreStage == RestoreStage::idle && deps_.layout.isPendingRestore()) {
    next.restoreStage = RestoreStage::readyToRestart;
  }
  emitState(next);
}

QFuture<void> BackupCubit::createBackup() {
  if (state().isBusy()) return done();
  // Published before the right is asked, so the wait for the answer already shows as a running
  // backup. The error and warning of the previous run are cleared here.
  change({.backupStatus = BackupRunStatus::running, .backupErrorCode = std::optional<QString>(),
          .backupWarningText = std::optional<QString>()});
  // The archive holds every account's password hash: the account that asks for it must still be
  // active and hold the settings right, read afresh, as for a restore.
  return askMayChangeSettings()
      .then(continuationContext(this),
            [this, self = QPointer(this)](bool allowed) -> QFuture<void> {
              if (!self || isClosed()) return done();
              if (!allowed) {
                BackupState next = refreshed(state());
                next.backupStatus = BackupRunStatus::failed;
                next.backupErrorCode = QStringLiteral("PERMISSION_DENIED");
                emitState(next);
                return done();
              }
              // Returns a nested future, which unwrap() flattens: the caller's future finishes
              // when the backup does, not when the right is answered.
              return writeManualBackup();
            })
      .unwrap();
}

QFuture<void> BackupCubit::writeManualBackup() {
  // Taken once, so the archive and its record carry the same time however long the writing takes.
  const DateTime startedAt = now();
  return deps_.service->createBackup(deps_.scheduler->resolveDestination(), startedAt, BackupKind::manual)
      .then(continuationContext(this), [this, self = QPointer(this), startedAt](const BackupResult& result) {
        // Tests only that the object exists, not isClosed(), so a written archive is still
        // recorded if the cubit was closed meanwhile.
        if (!self) return;
        if (result.succeeded && result.file) {
          try {
            // Must come before refreshed(), which reads the record back into the state that is
            // published.
            deps_.preferences->recordBackup(startedAt, *result.file);
          } catch (const std::exception& error) {
            // The archive is written; only the record of it is missing.
            Logger::warning(QStringLiteral("Could not record the manual backup"), QString::fromUtf8(error.what()));
          }
          BackupState next = refreshed(state());
          next.backupStatus = BackupRunStatus::succeeded;
          // The message is passed on only when there are warnings; a plain success leaves the text
          // empty.
          next.backupWarningText = result.warnings.empty() ? std::nullopt : result.message;
          emitState(next);
          return;
        }
        // Also reached when the result claims success but names no file; without a code of its own
        // it becomes BACKUP_FAILED.
        BackupState next = refreshed(state());
        next.backupStatus = BackupRunStatus::failed;
        next.backupErrorCode = result.errorCode.value_or(QStringLiteral("BACKUP_FAILED"));
        emitState(next);
      });
}

// Turns a missing callback, a callback that throws and a future that fails into false, so callers
// handle a plain yes or no and a failed check refuses.
QFuture<bool> BackupCubit::askMayChangeSettings() const {
  if (!deps_.mayChangeSettings) return QtFuture::makeReadyFuture(false);
  try {
    // onFailed covers a failure inside the returned future; the catch below covers a throw from
    // the call itself.
    return deps_.mayChangeSettings().onFailed([] { return false; });
  } catch (...) {
    Logger::warning(QStringLiteral("Could not check the settings right"), describeException(std::current_exception()));
    return QtFuture::makeReadyFuture(false);
  }
}

QFuture<void> BackupCubit::chooseDirectory(const QString& path) {
  if (state().isBusy() || askingRight_) return done();
  // No busy state is published while the right is asked, so this flag is what stops a second
  // folder change or a confirmation from starting meanwhile.
  askingRight_ = true;
  return askMayChangeSettings().then(continuationContext(this), [this, self = QPointer(this), path](bool allowed) {
    if (!self || isClosed()) return;
    // Released before the further exits; left set, it would block later folder changes and
    // confirmations.
    askingRight_ = false;
    // createBackup() does not look at askingRight_, so a backup may have begun during the wait.
    // The folder choice is then dropped.
    if (state().isBusy()) return;
    if (!allowed) {
      BackupState next = refreshed(state());
      next.backupStatus = BackupRunStatus::failed;
      next.backupErrorCode = QStringLiteral("PERMISSION_DENIED");
      emitState(next);
      return;
    }
    deps_.preferences->setDirectory(path);
    emitState(refreshed(state()));
  });
}

// Compares in microseconds, so the limit in seconds is multiplied by 1,000,000. An age exactly at
// the limit is not stale, nor is a manifest dated after now, whose age is negative.
bool BackupCubit::isStale(const BackupManifest& manifest) const {
  return now().microsecondsSinceEpoch() - manifest.createdAt.microsecondsSinceEpoch() >
         BackupPreferences::kStaleSeconds * 1'000'000;
}

// Accepts an empty candidate, so callers can pass on the state's optional untested.
QFuture<void> BackupCubit::discard(const std::optional<RestoreCandidate>& candidate) const {
  if (!candidate || !deps_.coordinator) return done();
  return deps_.coordinator->discard(*candidate);
}

QFuture<void> BackupCubit::inspectBackup(const QString& path) {
  if (state().isBusy()) return done();
  // Kept so that submitPassphrase() can check the same archive again; cancelRestore() forgets it.
  inspectedPath_ = path;
  return validate(path, std::nullopt);
}

QFuture<void> BackupCubit::submitPassphrase(const QString& passphrase) {
  if (state().restoreStage != RestoreStage::passphraseNeeded || !inspectedPath_) return done();
  return validate(*inspectedPath_, passphrase);
}

// Serves both the first inspection, which passes no passphrase, and each retry with one. Both
// start again from zero progress.
QFuture<void> BackupCubit::validate(const QString& path, const std::optional<QString>& passphrase) {
  change({.restoreStage = RestoreStage::validating, .candidate = std::optional<RestoreCandidate>(),
          .candidateStale = false, .restoreErrorCode = std::optional<QString>(), .restoreProgress = 0});
  if (!deps_.coordinator) {
    change({.restoreStage = RestoreStage::rejected, .restoreErrorCode = QStringLiteral("RESTORE_FAILED")});
    return done();
  }
  QFuture<RestoreAttempt<RestoreCandidate>> review = deps_.coordinator->review(path, passphrase);
  // The check of a large archive takes a while: its steps move the progress on.
  auto* watcher = new QFutureWatcher<RestoreAttempt<RestoreCandidate>>(this);
  // The stage test keeps a late progress signal from overwriting the value published with the
  // outcome.
  connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this](int percent) {
    if (state().restoreStage == RestoreStage::validating) change({.restoreProgress = percent});
  });
  connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
  // Set after the connections, so that no signal is emitted before someone listens.
  watcher->setFuture(review);
  // Holds its own pointer to the coordinator, because the staged candidate must be discarded even
  // when the cubit no longer exists.
  return review.then(continuationContext(this), [this, self = QPointer(this), coordinator = deps_.coordinator](
                                                    const RestoreAttempt<RestoreCandidate>& attempt) {
    const RestoreCandidate* candidate = attempt.value();
    if (!self || isClosed()) {
      // Nobody will decide on it any more.
      if (candidate) (void)coordinator->discard(*candidate);
      return;
    }
    if (!candidate) {
      const QString code = attempt.problem() && !attempt.problem()->code().isEmpty() ? attempt.problem()->code()
                                                                                      : QStringLiteral("BACKUP_UNREADABLE");
      // PASSPHRASE_WRONG, for example, leads back to passphraseNeeded with the code shown, while
      // BACKUP_UNREADABLE ends in rejected.
      change({.restoreStage = isPassphraseProblem(code) ? RestoreStage::passphraseNeeded : RestoreStage::rejected,
              .restoreErrorCode = code, .restoreProgress = 0});
      return;
    }
    change({.restoreStage = RestoreStage::reviewing, .candidate = *candidate,
            .candidateStale = isStale(candidate->manifest), .restoreProgress = 100});
  });
}

QFuture<void> BackupCubit::confirmRestore(const std::optional<QString>& actorUserId, RestoreConfirmation confirmation) {
  if (state().restoreStage != RestoreStage::reviewing || !state().candidate) return done();
  // Copied because the state can change while the right is asked; the continuation compares this
  // copy with the state's candidate before going on.
  const RestoreCandidate candidate = *state().candidate;
  // Takes the candidate out of the state before its files are discarded, so the published state no
  // longer offers it. The returned future finishes with the discard.
  const auto refuse = [this, candidate](const QString& code) {
    change({.restoreStage = RestoreStage::rejected, .candidate = std::optional<RestoreCandidate>(),
            .candidateStale = false, .restoreErrorCode = code});
    return discard(candidate);
  };
  if (askingRight_) return done();
  askingRight_ = true;
  return askMayChangeSettings()
      .then(continuationContext(this),
            [this, self = QPointer(this), refuse, candidate, actorUserId, confirmation](bool allowed) -> QFuture<void> {
              if (!self || isClosed()) return done();
              askingRight_ = false;
              // Cancelled or replaced while the right was asked: nothing to confirm any more.
              if (state().restoreStage != RestoreStage::reviewing || state().candidate != candidate) return done();
              if (!allowed) return refuse(QStringLiteral("PERMISSION_DENIED"));
              return prepareRestore(candidate, actorUserId, confirmation);
            })
      .unwrap();
}

QFuture<void> BackupCubit::prepareRestore(const RestoreCandidate& candidate, const std::optional<QString>& actorUserId,
                                          RestoreConfirmation confirmation) {
  const auto refuse = [this, candidate](const QString& code) {
    change({.restoreStage = RestoreStage::rejected, .candidate = std::optional<RestoreCandidate>(),
            .candidateStale = false, .restoreErrorCode = code});
    return discard(candidate);
  };
  if (!deps_.coordinator) return refuse(QStringLiteral("RESTORE_FAILED"));
  change({.restoreStage = RestoreStage::preparing});
  return deps_.coordinator->prepare(candidate, now(), actorUserId, confirmation)
      .then(continuationContext(this),
            [this, self = QPointer(this), refuse, coordinator = deps_.coordinator,
             candidate](const RestoreAttempt<PendingRestoreMarker>& prepared) {
              // Tested before anything touches the cubit; on this path only the captured
              // coordinator and candidate are used.
              if (!self || isClosed()) {
                // A prepared restore keeps its files for the next start; a failed one has no use.
                if (!prepared.hasValue()) (void)coordinator->discard(candidate);
                return done();
              }
              if (prepared.hasValue()) {
                change({.restoreStage = RestoreStage::readyToRestart});
                return done();
              }
              const QString code = prepared.problem() && !prepared.problem()->code().isEmpty()
                                       ? prepared.problem()->code()
                                       : QStringLiteral("RESTORE_FAILED");
              // The staged files go with the refusal, so another try has to begin with
              // inspectBackup().
              return refuse(code);
            })
      .unwrap();
}

QFuture<void> BackupCubit::cancelRestore() {
  const RestoreStage stage = state().restoreStage;
  // While validating or preparing, the coordinator is still at work on the archive, and from
  // readyToRestart on the restore is already prepared, so those stages cannot be cancelled here.
  if (stage != RestoreStage::passphraseNeeded && stage != RestoreStage::reviewing && stage != RestoreStage::rejected) {
    return done();
  }
  inspectedPath_.reset();
  // Copied before change() empties the state's candidate; otherwise there would be nothing left to
  // discard.
  const std::optional<RestoreCandidate> candidate = state().candidate;
  change({.restoreStage = RestoreStage::idle, .candidate = std::optional<RestoreCandidate>(), .candidateStale = false,
          .restoreErrorCode = std::optional<QString>(), .restoreProgress = 0});
  return discard(candidate);
}

QFuture<void> BackupCubit::relaunch() {
  if (state().restoreStage != RestoreStage::readyToRestart) return done();
  change({.restoreStage = RestoreStage::relaunching});
  // Takes the future instead of a bool so that this also runs when the relaunch failed: result()
  // then rethrows, and the catch logs it.
  return deps_.relaunchApp().then(continuationContext(this), [this, self = QPointer(this)](QFuture<bool> answer) {
    if (!self) return;
    bool started = false;
    try {
      started = answer.result();
    } catch (...) {
      Logger::error(QStringLiteral("Relaunch after a prepared restore failed"), describeException(std::current_exception()));
    }
    // A false answer and an exception both end here, asking for a restart by hand. After a true
    // answer the stage stays relaunching.
    if (!started) change({.restoreStage = RestoreStage::restartManually});
  });
}

}  // namespace orvanta
