/*
 * Carries a restore from a chosen archive to a written marker, then restarts the program so that
 * the restore can be applied. A review validates and stages the archive and lists the routing
 * values it would change; the caller hands that candidate back, either to be prepared, which
 * writes the marker, or to be discarded, which deletes its staged files. These three do their file
 * work as jobs of the shared operation lock, and the current preferences are read before a job is
 * queued. Relaunching is a separate last step, taken on the caller's own thread.
 */
#include "core/backup/restore_coordinator.h"

#include "core/backup/backup_media.h"
#include "core/backup/backup_operation_lock.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/database_file_ops.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/utils/logger.h"
#include "core/utils/ordered_json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QPromise>
#include <QThread>

namespace orvanta {

namespace {

// The current values, read on the calling thread so that the lock's thread never reads the store.
BusinessPreferenceSnapshot currentPreferences(const std::shared_ptr<PreferencesStore>& store) {
  try {
    return store ? snapshotBusinessPreferences(*store) : BusinessPreferenceSnapshot{};
  } catch (const std::exception& e) {
    Logger::warning(QStringLiteral("Could not read the current business preferences"), QString::fromUtf8(e.what()));
    return {};
  }
}

// The archive's preferences as the marker carries them: a routing value that differs from this
// device's goes in only when the owner saw it listed and confirmed.
BusinessPreferenceMap confirmedPreferences(const RestoreCandidate& candidate, const BusinessPreferenceSnapshot& current,
                                           RestoreConfirmation confirmation) {
  // The changes are worked out again from a newer snapshot, because the device's values may have
  // moved since the review listed them.
  const std::vector<DeliverySettingChange> changes = deliveryChangesOf(candidate.preferences, current);
  BusinessPreferenceMap kept;
  for (const auto& [key, value] : candidate.preferences) {
    const auto change = std::find_if(changes.begin(), changes.end(), [&wanted = key](const auto& c) { return c.key == wanted; });
    if (change != changes.end()) {
      // The comparison covers the key, the current value and the incoming value. If the review
      // listed a change from A to B and the device now holds C, the change from C to B was not
      // listed, so the key is left out even with approval.
      const bool listed = std::find(candidate.deliveryChanges.begin(), candidate.deliveryChanges.end(), *change) !=
                          candidate.deliveryChanges.end();
      if (!confirmation.deliveryChangesApproved || !listed) continue;
    }
    // Reached without any approval by values that do not route reports and by routing values the
    // device already holds.
    kept.emplace_back(key, value);
  }
  return kept;
}

// Whether the prepared restore (if any) owns the files of this id.
bool belongsToPreparedRestore(const RestoreLayout& layout, const QString& id) {
  // With no pending restore nothing can own the files. After this line each doubtful case answers
  // true: a wrong true leaves unused files behind, while a wrong false would let discard delete
  // the files of a prepared restore.
  if (!layout.isPendingRestore()) return false;
  if (QFileInfo::exists(layout.readyMarker(id))) return true;
  QFile marker(layout.markerFile());
  if (!marker.open(QIODevice::ReadOnly)) return true;  // unreadable now: keep everything
  const auto json = parseJson(QString::fromUtf8(marker.readAll()));
  if (!json || !json->is_object()) return true;
  const auto found = json->find("id");
  // A marker without a usable text id also counts as the owner; otherwise the ids have to be
  // equal.
  return found == json->end() || !found->is_string() || QString::fromStdString(found->get<std::string>()) == id;
}

}  // namespace

RestoreCoordinator::RestoreCoordinator(RestoreLayout layout, std::shared_ptr<BackupOperationLock> lock,
                                       std::shared_ptr<PendingRestoreStore> store,
                                       std::shared_ptr<RestoreCandidateValidator> validator,
                                       QPointer<BackupScheduler> scheduler, std::shared_ptr<PreferencesStore> preferences,
                                       std::shared_ptr<AppDatabase> database, std::shared_ptr<Clock> clock)
    : layout_(std::move(layout)),
      lock_(std::move(lock)),
      store_(std::move(store)),
      validator_(std::move(validator)),
      scheduler_(std::move(scheduler)),
      preferences_(std::move(preferences)),
      audit_(std::move(database), std::move(clock)) {}

// An empty hook is allowed: closeAndRelaunch then falls back to QProcess::startDetached and
// QCoreApplication::exit.
void RestoreCoordinator::setProcessHooks(ProcessStarter start, ProcessExit exit) {
  start_ = std::move(start);
  exit_ = std::move(exit);
}

QFuture<RestoreAttempt<RestoreCandidate>> RestoreCoordinator::review(const QString& archive,
                                                                     const std::optional<QString>& passphrase) {
  // QPromise cannot be copied, so the job shares it through a pointer, which also keeps it alive
  // after this method has returned. The job answers through this promise and not through the
  // future of the lock, so that progress can be sent along with the result.
  auto promise = std::make_shared<QPromise<RestoreAttempt<RestoreCandidate>>>();
  promise->start();
  promise->setProgressRange(0, 100);
  QFuture<RestoreAttempt<RestoreCandidate>> future = promise->future();
  // The captures are evaluated here, before the job starts, which is what keeps the preference
  // read on the calling thread. The job holds its own reference to the validator and does not use
  // the coordinator.
  lock_->run([promise, validator = validator_, current = currentPreferences(preferences_), archive, passphrase] {
    const auto progress = [&](RestoreValidationStep step) {
      promise->setProgressValueAndText(restoreValidationPercent(step), restoreValidationStepKey(step));
    };
    RestoreAttempt<RestoreCandidate> attempt = validator->validate(archive, passphrase, progress);
    if (const RestoreCandidate* candidate = attempt.value()) {
      // The attempt gives only const access to its value, so a copy is completed and put back. A
      // failed attempt passes through unchanged.
      RestoreCandidate listed = *candidate;
      listed.deliveryChanges = deliveryChangesOf(listed.preferences, current);
      attempt = std::move(listed);
    }
    promise->addResult(std::move(attempt));
    promise->finish();
  });
  return future;
}

QFuture<RestoreAttempt<PendingRestoreMarker>> RestoreCoordinator::prepare(const RestoreCandidate& candidate,
                                                                          const DateTime& requestedAt,
                                                                          const std::optional<QString>& requestingUserId,
                                                                          RestoreConfirmation confirmation) {
  const BusinessPreferenceSnapshot current = currentPreferences(preferences_);
  // Unlike the jobs of review and discard, this one captures `this`, so the coordinator has to
  // outlive it.
  return lock_->run([this, candidate, requestedAt, requestingUserId, confirmation, current] {
    try {
      return prepareNow(candidate, requestedAt, requestingUserId, confirmedPreferences(candidate, current, confirmation));
    } catch (const BackupProblem& problem) {
      // A thrown problem keeps its own kind for the caller; other exceptions are logged and become
      // restoreFailed.
      return RestoreAttempt<PendingRestoreMarker>(problem);
    } catch (...) {
      Logger::error(QStringLiteral("Could not prepare restore"), describeException(std::current_exception()));
      return RestoreAttempt<PendingRestoreMarker>(BackupProblem::restoreFailed);
    }
  });
}

RestoreAttempt<PendingRestoreMarker> RestoreCoordinator::prepareNow(const RestoreCandidate& candidate,
                                                                    const DateTime& requestedAt,
                                                                    const std::optional<QString>& requestingUserId,
                                                                    BusinessPreferenceMap preferences) {
  // A second restore is refused while one is pending, so the first marker is not overwritten.
  if (layout_.isPendingRestore()) return BackupProblem::alreadyPending;
  const QString staged = normalisedAbsolute(candidate.stagedFile);
  // The candidate has been in the caller's hands since the review, so its path must equal the one
  // built from its id, and the file must still have the hash taken at staging. isFile follows
  // links, which is why a link is refused by a test of its own. The hash reads the whole file and
  // therefore comes last, after the cheap tests have passed.
  if (staged != normalisedAbsolute(layout_.stagedFile(candidate.id)) || !layout_.isInsideRestore(staged) ||
      !QFileInfo(staged).isFile() || QFileInfo(staged).isSymLink() || sha256OfFile(staged) != candidate.stagedSha256) {
    return BackupProblem::stagedTampered;
  }
  PendingRestoreMarker marker;
  marker.id = candidate.id;
  marker.stagedPath = staged;
  marker.stagedSha256 = candidate.stagedSha256;
  marker.createdAt = candidate.manifest.createdAt;
  marker.appVersion = candidate.manifest.appVersion;
  // This is the archive's own version, from before any upgrade, whereas the row counts below come
  // from the staged, upgraded copy.
  marker.schemaVersion = candidate.manifest.schemaVersion;
  marker.kind = candidate.manifest.kind;
  marker.preferences = std::move(preferences);
  marker.requestingUserId = requestingUserId;
  marker.requestedAt = requestedAt;
  marker.rowCounts = candidate.rowCounts;
  marker.mediaEntries = candidate.manifest.mediaEntries;
  marker.missingMedia = candidate.missingMedia;
  // Runs before the marker is written, so an exception from here leaves no marker, a running
  // scheduler and no audit entry.
  verifyStagedMedia(layout_, candidate.id, marker.mediaEntries);
  // The scheduler is stopped and the request audited only after a successful write; a problem
  // returned here leaves both undone.
  if (auto problem = store_->write(marker)) return *problem;
  stopScheduler();
  OrderedJson details = OrderedJson::object();
  details["createdAt"] = marker.createdAt.toLocal().toIso8601();
  details["schemaVersion"] = marker.schemaVersion;
  details["kind"] = backupKindName(marker.kind);
  audit_.record(AuditAction::restoreRequested, details, marker.id, requestingUserId);
  return marker;
}

void RestoreCoordinator::stopScheduler() {
  // The QPointer reads null once the scheduler has been destroyed, and then there is nothing to
  // stop.
  BackupScheduler* scheduler = scheduler_.data();
  if (scheduler == nullptr) return;
  // The scheduler lives on the user-interface thread; it also skips any run while a restore is
  // pending, so the queued stop cannot come too late.
  if (QThread::currentThread() == scheduler->thread()) {
    scheduler->stop();
  } else {
    // With the scheduler as context the lambda runs on the scheduler's thread, and Qt drops the
    // queued call if the scheduler is destroyed first.
    QMetaObject::invokeMethod(scheduler, [scheduler] { scheduler->stop(); }, Qt::QueuedConnection);
  }
}

QFuture<void> RestoreCoordinator::discard(const RestoreCandidate& candidate) {
  return lock_->run([layout = layout_, candidate] {
    try {
      // Asked inside the job and not before queueing it, so a candidate prepared in the meantime
      // keeps its files.
      if (candidate.id.isEmpty() || belongsToPreparedRestore(layout, candidate.id)) return;
      const QString staged = layout.stagedFile(candidate.id);
      // The path to delete is built from the id; the candidate's own path is merely compared with
      // it. If they differ, the database file stays, but the staged images of that id are still
      // removed.
      if (normalisedAbsolute(candidate.stagedFile) == normalisedAbsolute(staged)) deleteDatabaseFile(staged);
      if (!removeTree(layout.stagedMediaDirectory(candidate.id))) {
        Logger::warning(QStringLiteral("Could not remove an unused restore candidate"), layout.stagedMediaDirectory(candidate.id));
      }
    } catch (...) {
      Logger::warning(QStringLiteral("Could not remove an unused restore candidate"), describeException(std::current_exception()));
    }
  });
}

// Closes the database before the new process starts, so the two do not hold it open together. On
// false this process keeps running with the database already closed.
bool RestoreCoordinator::closeAndRelaunch(const std::shared_ptr<AppDatabase>& database) {
  if (database) database->close();
  const QString program = QCoreApplication::applicationFilePath();
  const QStringList arguments{relaunchFlag()};
  bool started = false;
  try {
    // A start that throws and one that returns false end alike: the failure is logged and no exit
    // is requested, so the program is not left without a successor.
    started = start_ ? start_(program, arguments) : QProcess::startDetached(program, arguments);
  } catch (...) {
    Logger::error(QStringLiteral("Could not relaunch after restore was prepared"), describeException(std::current_exception()));
    return false;
  }
  if (!started) {
    Logger::error(QStringLiteral("Could not relaunch after restore was prepared"), program);
    return false;
  }
  Logger::info(QStringLiteral("Restarting to apply the prepared restore"));
  if (exit_) {
    exit_(0);
  } else {
    // Every event loop ends and the program returns 0 from main, releasing the instance lock that
    // the new process waits for.
    QCoreApplication::exit(0);
  }
  // Without an exit hook the exit has merely been requested at this point: the caller still gets
  // its answer, and the program ends once control is back in the event loop.
  return true;
}

}  // namespace orvanta
