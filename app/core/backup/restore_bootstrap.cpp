/*
 * Drives a pending restore through files on disk: the marker says which restore is due, and the
 * presence of the live, staged, aside, failed and promoted files says how far it came. The run
 * method resolves the marker and hands it to apply, which either resumes an interrupted rollback,
 * finishes a promoted copy, or performs the swap from the beginning. Steps before promotion fall
 * back through abortUntouched or rollbackAsideToLive, and failed checks through rollbackPromoted.
 * The restore log is shared state too: a success line for an id marks that restore as committed,
 * so the steps after it can be repeated.
 */
#include "core/backup/restore_bootstrap.h"

#include "core/backup/backup_audit.h"
#include "core/backup/backup_media.h"
#include "core/backup/backup_preferences.h"
#include "core/backup/backup_service.h"
#include "core/backup/database_file_ops.h"
#include "core/backup/iso_date_time.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/utils/atomic_file.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "core/utils/ordered_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <system_error>
#include <unistd.h>

namespace orvanta {

namespace {

// Sorts a caught exception by rethrowing it and seeing which handler takes it. The apply method
// uses this to turn file trouble into a rollback and to let everything else travel on to run.
bool isBootstrapFileError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const BackupFileError&) {
    return true;
  } catch (const std::system_error&) {
    return true;
  } catch (const FileWriteError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Moves a closed database file with its sidecars: the write-ahead log and a hot journal go first,
// so no stale log ever lies beside another file under the old name.
void moveDatabase(const QString& from, const QString& to) {
  for (const char* suffix : {"-wal", "-journal"}) {
    if (existsNoFollow(from + QLatin1String(suffix)))
      renameToNewPath(from + QLatin1String(suffix), to + QLatin1String(suffix));
  }
  // The shared-memory file is only an index that SQLite rebuilds from the write-ahead log, so it
  // is dropped rather than moved.
  removeFileIfPresent(from + QStringLiteral("-shm"));
  renameToNewPath(from, to);
}

// Writes a preference without a value as JSON null instead of leaving it out, so that snapshotOf
// can tell "was not set" from "was not recorded".
OrderedJson snapshotJson(const BusinessPreferenceSnapshot& snapshot) {
  OrderedJson json = OrderedJson::object();
  for (const auto& [key, value] : snapshot) {
    if (!value) {
      json[key.toStdString()] = nullptr;
    } else {
      std::visit([&json, name = key.toStdString()](const auto& v) { json[name] = v; }, *value);
    }
  }
  return json;
}

// The inverse of snapshotJson. A null becomes an entry without a value, and an array or object is
// skipped because no preference type matches it.
BusinessPreferenceSnapshot snapshotOf(const OrderedJson& json) {
  BusinessPreferenceSnapshot snapshot;
  for (const auto& [key, value] : json.items()) {
    const QString name = QString::fromStdString(key);
    if (value.is_null()) {
      snapshot.emplace_back(name, std::nullopt);
    } else if (value.is_string()) {
      snapshot.emplace_back(name, QString::fromStdString(value.get<std::string>()));
    } else if (value.is_boolean()) {
      // Integers must be tested before the general number case, which is also true for them: 5
      // comes back as an int64_t and 5.5 as a double. With the order swapped, every integer
      // preference would return as a double.
      snapshot.emplace_back(name, value.get<bool>());
    } else if (value.is_number_integer()) {
      snapshot.emplace_back(name, value.get<int64_t>());
    } else if (value.is_number()) {
      snapshot.emplace_back(name, value.get<double>());
    }
  }
  return snapshot;
}

BusinessPreferenceSnapshot asSnapshot(const BusinessPreferenceMap& values) {
  BusinessPreferenceSnapshot snapshot;
  for (const auto& [key, value] : values) snapshot.emplace_back(key, value);
  return snapshot;
}

// Compares by table name, so order does not matter: (a 2, b 0) equals (b 0, a 2). The size test
// comes first because the loop looks only at expected tables and would miss an extra one. A table
// that is absent does not pass for one with zero rows.
bool sameCounts(const RowCounts& actual, const RowCounts& expected) {
  if (actual.size() != expected.size()) return false;
  return std::all_of(expected.begin(), expected.end(), [&](const auto& entry) {
    const auto found = std::find_if(actual.begin(), actual.end(), [&](const auto& a) { return a.first == entry.first; });
    return found != actual.end() && found->second == entry.second;
  });
}

// Counts the rows of each table except SQLite's own, for comparison with the counts stored in the
// marker.
RowCounts businessCounts(AppDatabase& db) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  RowCounts counts;
  for (const SqlRow& row :
       db.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
    const QString name = row.at(0).toText();
    // A table name cannot be bound as a statement parameter and is put into the SQL text below, so
    // a name that is not a plain identifier is refused before it gets there.
    if (!identifier.match(name).hasMatch()) throw BackupProblem::schemaMismatch;
    const auto result = db.select(("SELECT COUNT(*) AS c FROM \"" + name + "\"").toStdString());
    counts.emplace_back(name, result.front()[QStringLiteral("c")].toInt());
  }
  return counts;
}

}  // namespace

namespace {
QString outcomeRecordFile(const RestoreLayout& layout) {
  return QDir(layout.restoreDirectory()).filePath(QStringLiteral("restore-outcome.json"));
}
// One table serves both writing and reading the record, which keeps the two directions in step.
// The texts are stored on disk, so changing one makes records written earlier unreadable.
constexpr std::array<std::pair<RestoreOutcomeKind, const char*>, 3> kKinds = {
    {{RestoreOutcomeKind::succeeded, "succeeded"}, {RestoreOutcomeKind::failed, "failed"}, {RestoreOutcomeKind::rolledBackFailed, "rolledBackFailed"}}};
}  // namespace

// A record that is absent, is not a JSON object, has an unknown kind, or lacks its code or message
// counts as no record. The date and the archive path are optional, and recordOutcome writes them
// as null when there are none.
std::optional<RestoreOutcome> readRestoreOutcomeRecord(const RestoreLayout& layout) {
  QFile file(outcomeRecordFile(layout));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const auto json = parseJson(QString::fromUtf8(file.readAll()));
  if (!json || !json->is_object()) return std::nullopt;
  RestoreOutcome outcome;
  const std::string kind = json->value("kind", std::string());
  const auto known = std::find_if(kKinds.begin(), kKinds.end(), [&](const auto& k) { return kind == k.second; });
  if (known == kKinds.end()) return std::nullopt;
  outcome.kind = known->first;
  outcome.code = QString::fromStdString(json->value("code", std::string()));
  outcome.message = QString::fromStdString(json->value("message", std::string()));
  if (const auto at = json->find("backupCreatedAt"); at != json->end() && at->is_string()) {
    outcome.backupCreatedAt = parseIsoDateTime(QString::fromStdString(at->get<std::string>()));
  }
  if (const auto path = json->find("recoveryArchive"); path != json->end() && path->is_string()) {
    outcome.recoveryArchive = QString::fromStdString(path->get<std::string>());
  }
  if (outcome.code.isEmpty() || outcome.message.isEmpty()) return std::nullopt;
  return outcome;
}

void clearRestoreOutcomeRecord(const RestoreLayout& layout) {
  // A file that is already gone is the wanted result, so ENOENT is not reported.
  if (::unlink(outcomeRecordFile(layout).toLocal8Bit().constData()) != 0 && errno != ENOENT) {
    Logger::warning(QStringLiteral("Could not clear the restore outcome record"), QString::fromUtf8(std::strerror(errno)));
  }
}

// Failing to write the record only logs a warning, because the restore or rollback it describes
// must still be completed. Callers record before they delete the marker. The kind must have an
// entry in kKinds, since the lookup result is used without a check.
void RestoreBootstrap::recordOutcome(const RestoreOutcome& outcome) {
  OrderedJson json = OrderedJson::object();
  const auto kind = std::find_if(kKinds.begin(), kKinds.end(), [&](const auto& k) { return k.first == outcome.kind; });
  json["kind"] = kind->second;
  json["code"] = outcome.code;
  json["message"] = outcome.message;
  json["backupCreatedAt"] = outcome.backupCreatedAt ? OrderedJson(outcome.backupCreatedAt->toLocal().toIso8601()) : OrderedJson(nullptr);
  json["recoveryArchive"] = outcome.recoveryArchive ? OrderedJson(*outcome.recoveryArchive) : OrderedJson(nullptr);
  try {
    replaceFileAtomically(outcomeRecordFile(layout_), QByteArray::fromStdString(json.dump()));
  } catch (const std::exception& e) {
    Logger::warning(QStringLiteral("Could not record the restore outcome"), QString::fromUtf8(e.what()));
  }
}

// Leaves the backup date and the recovery archive unset, so a failure outcome carries only its
// kind, code and message.
RestoreOutcome restoreOutcomeFromProblem(const BackupProblem& problem, bool rollbackFailed) {
  RestoreOutcome outcome;
  outcome.kind = rollbackFailed ? RestoreOutcomeKind::rolledBackFailed : RestoreOutcomeKind::failed;
  outcome.code = problem.code();
  outcome.message = problem.message();
  return outcome;
}

RestoreOutcome restoreOutcomeSucceeded(const DateTime& backupCreatedAt, const std::optional<QString>& recoveryArchive,
                                       const std::vector<BackupProblem>& warnings) {
  RestoreOutcome outcome;
  outcome.kind = RestoreOutcomeKind::succeeded;
  outcome.code = QStringLiteral("RESTORE_SUCCEEDED");
  outcome.message = QStringLiteral("تمت استعادة النسخة الاحتياطية");
  if (!warnings.empty()) {
    QStringList texts;
    for (const BackupProblem& warning : warnings) texts << warning.message();
    // With two warnings A and B the message becomes the success text, a full stop, then A and B
    // separated by an Arabic comma. The kind and code stay those of a success.
    outcome.message += QStringLiteral(". ") + texts.join(QStringLiteral("، "));
  }
  outcome.backupCreatedAt = backupCreatedAt;
  outcome.recoveryArchive = recoveryArchive;
  return outcome;
}

// A missing clock falls back to the system clock and a missing opener to AppDatabase::openFile. A
// missing backup service is accepted here, but writeRecoveryPoint then fails and the restore is
// called off before the live file is moved.
RestoreBootstrap::RestoreBootstrap(RestoreLayout layout, std::shared_ptr<BackupService> service,
                                   std::shared_ptr<PendingRestoreStore> store, std::shared_ptr<PreferencesStore> preferences,
                                   std::shared_ptr<Clock> clock, OpenDatabase openDatabase)
    : layout_(std::move(layout)),
      service_(std::move(service)),
      store_(std::move(store)),
      preferences_(std::move(preferences)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      openDatabase_(openDatabase ? std::move(openDatabase) : OpenDatabase([](const QString& file) { return AppDatabase::openFile(file); })) {}

void RestoreBootstrap::step(const char* name) const {
  if (hook_) hook_(name);
}

// Progress reporting is optional; without a progress object the restore runs the same way.
void RestoreBootstrap::enterStage(RestoreStartStage stage) const {
  if (progress_) progress_->enter(stage);
}

// The answer for states that cannot be resolved: no database, and the last field set to ask
// start-up to stop. It changes nothing on disk and does not record the outcome.
RestoreBoot RestoreBootstrap::hardStop() {
  return RestoreBoot{nullptr, restoreOutcomeFromProblem(BackupProblem::rollbackFailed, true), true};
}

RestoreBootstrap::FileState RestoreBootstrap::fileState(const PendingRestoreMarker& marker) const {
  // The values are matched to FileState by position: live, staged, aside, failed, promoted. All
  // are bool, so a swapped pair would still compile and send apply down the wrong branch.
  return FileState{existsNoFollow(layout_.databaseFile()), existsNoFollow(layout_.stagedFile(marker.id)),
                   existsNoFollow(layout_.asideFile(marker.id)), existsNoFollow(layout_.failedFile(marker.id)),
                   existsNoFollow(layout_.promotedFlag(marker.id))};
}

// True once the files show that the swap has begun. A staged file does not count, because it is
// already there before the first step and says nothing about the live database.
bool RestoreBootstrap::mutated(const PendingRestoreMarker& marker) const {
  const FileState files = fileState(marker);
  return files.aside || files.promoted || files.failed || !files.live;
}

RestoreBoot RestoreBootstrap::run() {
  MarkerResolution resolution;
  try {
    // Conflict is looked at before the marker itself: with more than one marker there is no
    // telling which restore the files belong to, so none is carried out.
    resolution = store_->resolve();
  } catch (...) {
    Logger::error(QStringLiteral("Could not read the restore marker"), describeException(std::current_exception()));
    return RestoreBoot{nullptr, restoreOutcomeFromProblem(BackupProblem::markerInvalid), false};
  }
  if (resolution.conflict) {
    Logger::error(QStringLiteral("More than one restore marker is present"));
    return hardStop();
  }
  if (!resolution.marker) {
    // Without a marker this is an ordinary start. It still passes on the recorded outcome of an
    // earlier restore, if one is waiting to be shown.
    if (!resolution.quarantined) return RestoreBoot{nullptr, readRestoreOutcomeRecord(layout_), false};
    Logger::warning(QStringLiteral("Ignored an unreadable restore marker"));
    return RestoreBoot{nullptr, restoreOutcomeFromProblem(BackupProblem::markerInvalid), false};
  }
  const PendingRestoreMarker marker = *resolution.marker;
  step("resolved");
  try {
    return apply(marker);
  } catch (...) {
    Logger::error(QStringLiteral("Restore stopped on an unexpected error"), describeException(std::current_exception()));
    // An unexpected error lets start-up go on only if the live database is still in its original
    // place. Once files have moved, opening whatever lies there could mean using the wrong
    // database or an empty new one.
    if (mutated(marker)) return hardStop();
    return RestoreBoot{nullptr, restoreOutcomeFromProblem(BackupProblem::restoreFailed), false};
  }
}

// Picks the continuation from the files present. A first attempt has live and staged: it writes
// the recovery archive, installs the images, renames live to aside, renames staged to live and
// goes on to finishPromoted. A start that finds only aside and staged skips the archive and the
// first rename and continues with the promotion.
RestoreBoot RestoreBootstrap::apply(const PendingRestoreMarker& marker) {
  FileState files = fileState(marker);
  // The restore's own steps never leave all three: moving aside uses up the live name, and
  // promoting uses up the staged one. With all of them present it is unclear which file holds the
  // current data.
  const bool trio = files.live && files.aside && files.staged;
  // This is the gap inside rollbackPromoted, after the rejected copy was renamed to failed and
  // before the aside file was renamed back to live.
  const bool rollbackInterrupted = files.failed && files.aside && !files.live;
  // A rollback that had put the old file back before it ended: only its bookkeeping is left.
  const bool rollbackRenamed = files.failed && files.live && !files.aside && !files.staged;
  if ((files.failed && !rollbackInterrupted && !rollbackRenamed) || trio) {
    Logger::error(QStringLiteral("Restore files are in a state that cannot be resumed"));
    return hardStop();
  }
  if (!files.live && !files.aside && !files.staged) {
    Logger::error(QStringLiteral("Restore marker has no database files left"));
    return hardStop();
  }
  // Both rollback cases must come before the test of the promoted flag. The flag is removed only
  // in endRollback, so after an interrupted rollback it can still lie beside the old database,
  // which would then be taken for the restored copy.
  if (rollbackInterrupted) return rollbackAsideToLive(marker, BackupProblem::restoreFailed, true);
  if (rollbackRenamed) return finishRolledBackPromoted(marker);

  // A lambda, so the whole file is hashed only when the cheaper signs do not settle the case: no
  // promoted flag, no staged file and no aside file.
  const auto liveIsStaged = [&] { return sha256OfFile(layout_.databaseFile()) == marker.stagedSha256; };
  // The flag alone is not enough to recognise a promotion. A process that ended between the rename
  // and the flag leaves live and aside without staged, and that also means live is the restored
  // copy.
  if (files.live && (files.promoted || (!files.staged && (files.aside || liveIsStaged())))) return finishPromoted(marker);
  // Live is neither promoted nor equal to the staged hash, so it is still the old database and
  // there is nothing to put in its place. The restore ends as failed and start-up goes on.
  if (files.live && !files.aside && !files.staged && !files.promoted) {
    Logger::error(QStringLiteral("Staged restore file is missing; the live database stays"));
    const RestoreOutcome outcome = restoreOutcomeFromProblem(BackupProblem::restoreFailed);
    recordOutcome(outcome);
    store_->deleteMarker(marker);
    return RestoreBoot{nullptr, outcome, false};
  }
  // The archive is taken only while live is certainly the old data. On a later resume the path
  // comes from the note that the earlier attempt left.
  if (files.live && files.staged && !files.aside && !files.promoted) {
    if (auto answer = writeRecoveryPoint(marker)) return *answer;
  }
  enterStage(RestoreStartStage::swap);
  try {
    // The images are installed again in finishPromoted, so that a start resuming there covers them
    // too. An uninterrupted restore therefore makes this call twice, and it has to cope with
    // images that are already in place.
    installBackupMedia(layout_, marker.id, marker.mediaEntries);
  } catch (const BackupProblem&) {
    // Any problem the installation reports is shown as tampered staging, while a file error counts
    // as a failed promotion. Live may not have been moved yet; rollbackAsideToLive then leaves it
    // where it is and only cleans up.
    return rollbackAsideToLive(marker, BackupProblem::stagedTampered, false);
  } catch (...) {
    if (!isBootstrapFileError(std::current_exception())) throw;
    return rollbackAsideToLive(marker, BackupProblem::promoteFailed, false);
  }
  step("media-installed");
  // The state is read again before each decision, because the step before it has renamed files and
  // an interrupted attempt may already have done the next one.
  files = fileState(marker);
  if (files.live && !files.aside) {
    if (auto answer = moveLiveAside(marker)) return *answer;
  }
  files = fileState(marker);
  if (!files.live && files.staged) {
    if (auto answer = promote(marker)) return *answer;
  }
  files = fileState(marker);
  // The old database is aside and no staged copy is left to promote, so the old one goes back. If
  // neither live nor aside exists, the last line stops start-up.
  if (!files.live && files.aside) return rollbackAsideToLive(marker, BackupProblem::promoteFailed, false);
  if (files.live) return finishPromoted(marker);
  return hardStop();
}

// An empty result means the restore may go on; a value is the final answer for run. Any failure
// here, including one while writing the note, calls off the restore, so no data is replaced
// without an archive of it.
std::optional<RestoreBoot> RestoreBootstrap::writeRecoveryPoint(const PendingRestoreMarker& marker) {
  const QString live = layout_.databaseFile();
  try {
    quiesceLiveDatabase(live);
    if (!service_) throw std::runtime_error("no backup service for the recovery archive");
    const BackupResult result = service_->createBackupFromFile(marker.requestingUserId, live, backupDirectory()).result();
    if (!result.succeeded || !result.file) {
      throw std::runtime_error("recovery archive refused: " + result.errorCode.value_or(QStringLiteral("?")).toStdString());
    }
    // Checked after the backup has read the file: the rename that follows should deal with a
    // single complete file, with no changes left in a log beside it.
    assertNoSidecars(live);
    step("recovery-archive");
    // The note is how later steps and later starts learn the archive's path. A process that ends
    // just before this line leaves live and staged as they were, so the next start makes a new
    // archive and notes that one.
    replaceFileAtomically(layout_.recoveryNote(marker.id), result.file->toUtf8());
    step("recovery-note");
    return std::nullopt;
  } catch (...) {
    Logger::error(QStringLiteral("Pre-restore recovery archive failed"), describeException(std::current_exception()));
    return abortUntouched(marker, BackupProblem::recoveryFailed);
  }
}

// Ends a restore that has not yet replaced anything. The first test proves this from the files,
// since a failure in moveLiveAside can also come after the rename; in that case it stops start-up
// instead of deleting the staged copy.
RestoreBoot RestoreBootstrap::abortUntouched(const PendingRestoreMarker& marker, const BackupProblem& problem) {
  if (!existsNoFollow(layout_.databaseFile()) || existsNoFollow(layout_.asideFile(marker.id))) return hardStop();
  const RestoreOutcome outcome = restoreOutcomeFromProblem(problem);
  recordOutcome(outcome);
  store_->deleteMarker(marker);
  deleteDatabaseFile(layout_.stagedFile(marker.id));
  return RestoreBoot{nullptr, outcome, false};
}

std::optional<RestoreBoot> RestoreBootstrap::moveLiveAside(const PendingRestoreMarker& marker) {
  try {
    moveDatabase(layout_.databaseFile(), layout_.asideFile(marker.id));
    step("aside");
    return std::nullopt;
  } catch (...) {
    Logger::error(QStringLiteral("Could not move the live database aside"), describeException(std::current_exception()));
    return abortUntouched(marker, BackupProblem::asideFailed);
  }
}

std::optional<RestoreBoot> RestoreBootstrap::promote(const PendingRestoreMarker& marker) {
  try {
    renameToNewPath(layout_.stagedFile(marker.id), layout_.databaseFile());
    step("promoted");
    // The flag is an empty file whose mere presence counts. It is written after the rename, so it
    // never announces a promotion that did not happen. Truncation accepts a flag left earlier, and
    // O_NOFOLLOW refuses a symbolic link at that path.
    writeFileFlushed(layout_.promotedFlag(marker.id), QByteArray(), O_TRUNC | O_NOFOLLOW);
    step("promoted-flag");
    return std::nullopt;
  } catch (...) {
    Logger::error(QStringLiteral("Could not promote the staged database"), describeException(std::current_exception()));
    return rollbackAsideToLive(marker, BackupProblem::promoteFailed, false);
  }
}

// Puts the old database back when no promoted copy is in the way. If live was never moved, only
// the preferences and the leftovers are handled. With logLine set, a failure line is added unless
// this id already has one.
RestoreBoot RestoreBootstrap::rollbackAsideToLive(const PendingRestoreMarker& marker, const BackupProblem& problem, bool logLine) {
  enterStage(RestoreStartStage::rollback);
  try {
    const QString live = layout_.databaseFile();
    const QString aside = layout_.asideFile(marker.id);
    if (!existsNoFollow(live) && existsNoFollow(aside)) {
      renameToNewPath(aside, live);
      step("rollback-live-back");
    }
    // Both files present means live is the promoted copy, for example when writing the flag failed
    // after the rename. This path does not replace it. The marker stays, so the next start finds
    // live and aside without staged and goes to finishPromoted.
    if (existsNoFollow(live) && existsNoFollow(aside)) return hardStop();
    restorePreferenceSnapshot(marker);
    // An interrupted rollback of a promoted copy had not written its log line yet.
    if (logLine && !loggedOutcome(marker.id)) appendLog(marker, problem.code());
    return endRollback(marker, restoreOutcomeFromProblem(problem), true);
  } catch (...) {
    Logger::error(QStringLiteral("Could not put the aside database back"), describeException(std::current_exception()));
    return hardStop();
  }
}

RestoreBoot RestoreBootstrap::endRollback(const PendingRestoreMarker& marker, const RestoreOutcome& outcome,
                                          bool removeStaged) {
  // The order matters: the outcome is on disk before the marker goes, and the marker goes before
  // the files it refers to. A start in between either repeats the ending or finds no marker and
  // reports the recorded outcome.
  recordOutcome(outcome);
  store_->deleteMarker(marker);
  if (removeStaged) deleteDatabaseFile(layout_.stagedFile(marker.id));
  removeFileIfPresent(layout_.promotedFlag(marker.id));
  removeFileIfPresent(layout_.preferenceSnapshot(marker.id));
  if (!removeTree(layout_.stagedMediaDirectory(marker.id))) {
    Logger::warning(QStringLiteral("Could not remove the staged images of a restore that was rolled back"));
  }
  step("rollback-done");
  return RestoreBoot{nullptr, outcome, false};
}

// Completes a rollback whose renames are done. If rollbackPromoted had logged a code before the
// process ended, that code becomes the outcome and no second line is written; otherwise the
// general restore failure is logged and reported. No staged file exists in this state, so none is
// removed.
RestoreBoot RestoreBootstrap::finishRolledBackPromoted(const PendingRestoreMarker& marker) {
  try {
    restorePreferenceSnapshot(marker);
    QString code = BackupProblem::restoreFailed.code();
    if (const auto logged = loggedOutcome(marker.id)) {
      if (*logged != QLatin1String("RESTORE_SUCCEEDED")) code = *logged;
    } else {
      appendLog(marker, code);
    }
    return endRollback(marker, restoreOutcomeFromProblem(BackupProblem::of(code)), false);
  } catch (...) {
    Logger::error(QStringLiteral("Rollback after a failed restore did not complete"), describeException(std::current_exception()));
    return hardStop();
  }
}

// Reached right after a promotion and again by each start that finds one unfinished, so its steps
// must bear repeating. A failure before the commit point goes to rollbackPromoted with its own
// problem code, or as a readiness failure if it was another kind of exception.
RestoreBoot RestoreBootstrap::finishPromoted(const PendingRestoreMarker& marker) {
  std::shared_ptr<AppDatabase> database;
  enterStage(RestoreStartStage::check);
  try {
    installBackupMedia(layout_, marker.id, marker.mediaEntries);
    applyPreferences(marker);
    step("preferences-applied");
    database = openAndCheck(marker, loggedOutcome(marker.id) == QStringLiteral("RESTORE_SUCCEEDED"));
  } catch (const BackupProblem& problem) {
    Logger::error(QStringLiteral("Promoted database failed its checks"), problem.code());
    return rollbackPromoted(marker, problem);
  } catch (...) {
    Logger::error(QStringLiteral("Promoted database failed its checks"), describeException(std::current_exception()));
    return rollbackPromoted(marker, BackupProblem::readinessFailed);
  }
  // The commit point: the restored file is open and sound. Nothing after this rolls back.
  step("checked");
  return commitSuccess(marker, std::move(database));
}

void RestoreBootstrap::applyPreferences(const PendingRestoreMarker& marker) {
  const QString snapshotFile = layout_.preferenceSnapshot(marker.id);
  // The snapshot must be on disk before the first preference changes, or a rollback after a crash
  // would have no old values to return to.
  if (!existsNoFollow(snapshotFile)) {
    // Never overwritten: a restart keeps the values from before the first attempt.
    replaceFileAtomically(snapshotFile, QByteArray::fromStdString(snapshotJson(snapshotBusinessPreferences(*preferences_)).dump()));
    step("preferences-snapshot");
  }
  // A refusal is thrown as a problem, which makes finishPromoted roll the database back together
  // with the preferences.
  if (!applyBusinessPreferences(*preferences_, asSnapshot(marker.preferences))) throw BackupProblem::restoreFailed;
}

// No snapshot file means applyPreferences never got as far as changing anything, so there is
// nothing to undo. A file that cannot be read or parsed throws, and the calling rollback then
// stops start-up rather than mix old data with new preferences.
void RestoreBootstrap::restorePreferenceSnapshot(const PendingRestoreMarker& marker) {
  QFile file(layout_.preferenceSnapshot(marker.id));
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) throw BackupFileError("could not read", file.fileName());
  const OrderedJson json = OrderedJson::parse(file.readAll().toStdString());
  if (json.is_object()) restoreBusinessPreferenceSnapshot(*preferences_, snapshotOf(json));
}

std::shared_ptr<AppDatabase> RestoreBootstrap::openAndCheck(const PendingRestoreMarker& marker, bool committed) {
  std::shared_ptr<AppDatabase> database = openDatabase_(layout_.databaseFile());
  try {
    database
        ->run([&marker, committed](AppDatabase& db) {
          db.select("SELECT 1 AS c");
          const auto integrity = db.select("PRAGMA integrity_check");
          // SQLite answers with a single row "ok" for a sound file and with one row per problem
          // otherwise, so both the row count and the text are tested.
          if (integrity.size() != 1 || integrity.front().at(0).toText() != QLatin1String("ok")) throw BackupProblem::integrityFailed;
          std::vector<std::pair<QString, int64_t>> violations;
          for (const SqlRow& row : db.select("PRAGMA foreign_key_check")) {
            const QString table = row[QStringLiteral("table")].toText();
            auto found = std::find_if(violations.begin(), violations.end(), [&](const auto& v) { return v.first == table; });
            if (found == violations.end()) {
              violations.emplace_back(table, 1);
            } else {
              ++found->second;
            }
          }
          if (!violations.empty()) throw BackupProblem::foreignKeys(violations);
          if (db.userVersion() != AppDatabase::kSchemaVersion) throw BackupProblem::schemaMismatch;
          // Counts are compared only before the commit. Later the audit row written by
          // commitSuccess makes its table one larger than the marker says, and a sound restore
          // would be rejected.
          if (!committed && !sameCounts(businessCounts(db), marker.rowCounts)) throw BackupProblem::rowCountMismatch;
          return 0;
        })
        .result();
  } catch (...) {
    // Closed before the error travels on, because rollbackPromoted renames this very file next.
    database->close();
    throw;
  }
  return database;
}

// Each step here can be repeated, and their failures are logged without changing the success
// outcome. The success line comes first, since later starts recognise a committed restore by it.
RestoreBoot RestoreBootstrap::commitSuccess(const PendingRestoreMarker& marker, std::shared_ptr<AppDatabase> database) {
  // A start that ended after the commit point commits again; the log line and the audit row are
  // written once.
  if (loggedOutcome(marker.id) != QStringLiteral("RESTORE_SUCCEEDED")) appendLog(marker, std::nullopt);
  step("logged");
  try {
    // The audit row is stored in the restored database itself and is looked up by the marker's id,
    // so a second pass after a crash does not add another.
    const bool audited = database
                             ->run([id = marker.id](AppDatabase& db) {
                               return db
                                   .selectOne("SELECT 1 AS c FROM audit_logs WHERE action = ? AND entity_id = ? LIMIT 1",
                                              {auditActionName(AuditAction::restoreSucceeded), id})
                                   .has_value();
                             })
                             .result();
    if (!audited) {
      OrderedJson details = OrderedJson::object();
      details["createdAt"] = marker.createdAt.toLocal().toIso8601();
      BackupAudit(database, clock_).record(AuditAction::restoreSucceeded, details, marker.id, marker.requestingUserId);
    }
  } catch (...) {
    Logger::warning(QStringLiteral("Backup audit write skipped (restoreSucceeded)"), describeException(std::current_exception()));
  }
  step("audited");
  std::vector<BackupProblem> warnings;
  // Missing images do not make the restore fail; they are added to the success message as a
  // warning.
  if (!marker.missingMedia.isEmpty()) warnings.push_back(BackupProblem::mediaIncomplete);
  const RestoreOutcome outcome = restoreOutcomeSucceeded(marker.createdAt, readRecoveryPath(marker), warnings);
  recordOutcome(outcome);
  step("outcome-recorded");
  bool markerDeleted = false;
  try {
    // The marker goes before the old database. If deleting it throws, the aside file stays too,
    // and the next start, which still finds the marker, also still has a database to fall back on.
    store_->deleteMarker(marker);
    markerDeleted = true;
    step("marker-deleted");
    // The pre-restore archive is the way back now; the replaced file would be a fourth copy of
    // the data. A start killed before this line removes it (removeCommittedAsideFiles).
    deleteDatabaseFile(layout_.asideFile(marker.id));
    step("aside-removed");
  } catch (...) {
    Logger::error(QStringLiteral("Could not clear the restore files after a committed restore"),
                  describeException(std::current_exception()));
  }
  // The retention runs before the restore's own files go: a start killed before they are gone
  // finds them, and runs the retention that is still owed (see runPendingRestore).
  try {
    BackupService::pruneBackupArtifacts(backupDirectory(), layout_, BackupPreferences(preferences_).retentionCount());
  } catch (...) {
    Logger::warning(QStringLiteral("Backup pruning after restore failed"), describeException(std::current_exception()));
  }
  // While the marker exists, the flag and the preference snapshot are still needed by the start
  // that resumes it. This depends only on the marker: a failure to delete the aside file does not
  // hold back the rest of the cleaning.
  if (markerDeleted) {
    try {
      deleteDatabaseFile(layout_.stagedFile(marker.id));
      removeFileIfPresent(layout_.preferenceSnapshot(marker.id));
      removeFileIfPresent(layout_.promotedFlag(marker.id));
      if (!removeTree(layout_.stagedMediaDirectory(marker.id))) {
        Logger::warning(QStringLiteral("Could not remove the staged images of a committed restore"));
      }
      step("cleaned");
    } catch (...) {
      Logger::error(QStringLiteral("Could not clear the restore files after a committed restore"),
                    describeException(std::current_exception()));
    }
  }
  // The database that passed the checks is handed over still open, while the failure and rollback
  // answers carry none.
  return RestoreBoot{std::move(database), outcome, false};
}

// Each rename leaves a state that apply recognises. After the first there are failed and aside
// without live, and rollbackAsideToLive takes over; after the second there are failed and live,
// and finishRolledBackPromoted does the rest.
RestoreBoot RestoreBootstrap::rollbackPromoted(const PendingRestoreMarker& marker, const BackupProblem& problem) {
  enterStage(RestoreStartStage::rollback);
  try {
    const QString live = layout_.databaseFile();
    if (existsNoFollow(live)) {
      // The rejected copy was opened for its checks and may have left a log or journal. These move
      // with it, so that SQLite does not apply them to the old database that returns to the live
      // name.
      moveDatabase(live, layout_.failedFile(marker.id));
      step("rollback-failed-aside");
    }
    if (existsNoFollow(layout_.asideFile(marker.id))) {
      renameToNewPath(layout_.asideFile(marker.id), live);
      step("rollback-live-back");
    }
    restorePreferenceSnapshot(marker);
    appendLog(marker, problem.code());
    step("rollback-logged");
    return endRollback(marker, restoreOutcomeFromProblem(problem), true);
  } catch (...) {
    Logger::error(QStringLiteral("Rollback after a failed restore did not complete"), describeException(std::current_exception()));
    return hardStop();
  }
}

// Adds one JSON object on a line of its own. An empty failureCode means success and is written as
// a null code, which loggedOutcomes reads back as RESTORE_SUCCEEDED. A failed write is only
// logged, so a missing line does not prove that a restore never ran.
void RestoreBootstrap::appendLog(const PendingRestoreMarker& marker, const std::optional<QString>& failureCode) {
  try {
    const std::optional<QString> recovery = readRecoveryPath(marker);
    OrderedJson line = OrderedJson::object();
    line["at"] = DateTime::fromQDateTime(clock_->now()).toLocal().toIso8601();
    line["id"] = marker.id;
    line["backupCreatedAt"] = marker.createdAt.toLocal().toIso8601();
    line["recoveryArchive"] = recovery ? OrderedJson(*recovery) : OrderedJson(nullptr);
    line["noRecoveryPoint"] = !recovery.has_value();
    line["outcome"] = failureCode ? "failed" : "succeeded";
    line["code"] = failureCode ? OrderedJson(*failureCode) : OrderedJson(nullptr);
    if (!QDir().mkpath(layout_.restoreDirectory())) throw BackupFileError("could not create folder", layout_.restoreDirectory());
    writeFileFlushed(layout_.restoreLogFile(), QByteArray::fromStdString(line.dump() + "\n"), O_APPEND | O_NOFOLLOW);
  } catch (...) {
    Logger::warning(QStringLiteral("Could not append the restore log"), describeException(std::current_exception()));
  }
}

namespace {

// The last logged code of every restore id in the log, "RESTORE_SUCCEEDED" for a success line.
std::map<QString, QString> loggedOutcomes(const RestoreLayout& layout) {
  std::map<QString, QString> found;
  QFile log(layout.restoreLogFile());
  if (!log.open(QIODevice::ReadOnly)) return found;
  while (!log.atEnd()) {
    // Parsing without exceptions lets a damaged line, such as one cut off when the process was
    // killed, be skipped while the others still count.
    const OrderedJson line = OrderedJson::parse(log.readLine().trimmed().toStdString(), nullptr, false);
    if (line.is_discarded() || !line.is_object()) continue;
    const auto id = line.find("id");
    if (id == line.end() || !id->is_string()) continue;
    const auto code = line.find("code");
    // Assignment replaces the entry of an earlier line, so with a failure followed by a success
    // for the same id the success is what remains.
    found[QString::fromStdString(id->get<std::string>())] = code != line.end() && code->is_string()
                                                                ? QString::fromStdString(code->get<std::string>())
                                                                : QStringLiteral("RESTORE_SUCCEEDED");
  }
  return found;
}

}  // namespace

// Reads the log anew at each call, so a line appended earlier in the same run is seen. An empty
// result means that no outcome was logged for this id.
std::optional<QString> RestoreBootstrap::loggedOutcome(const QString& id) const {
  const auto outcomes = loggedOutcomes(layout_);
  const auto found = outcomes.find(id);
  if (found == outcomes.end()) return std::nullopt;
  return found->second;
}

// The id is taken from the file name, so aside-42.db is looked up as 42. Without a success line
// the file is kept, because it may be the only copy of the old data. One failed removal is logged
// and the loop goes on.
int removeCommittedAsideFiles(const RestoreLayout& layout) {
  static const QRegularExpression aside(QStringLiteral("^aside-(.+)\\.db$"));
  const QDir restore(layout.restoreDirectory());
  if (!restore.exists()) return 0;
  std::optional<std::map<QString, QString>> outcomes;
  int removed = 0;
  for (const QFileInfo& entry : restore.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
    const QRegularExpressionMatch match = aside.match(entry.fileName());
    if (entry.isSymLink() || !match.hasMatch()) continue;
    // The log is read once, and only when the first matching file turns up, so an ordinary start
    // without such files does not read it here.
    if (!outcomes) outcomes = loggedOutcomes(layout);
    const auto logged = outcomes->find(match.captured(1));
    if (logged == outcomes->end() || logged->second != QLatin1String("RESTORE_SUCCEEDED")) continue;
    try {
      deleteDatabaseFile(entry.filePath());
      ++removed;
    } catch (const std::exception& e) {
      Logger::warning(QStringLiteral("Could not remove the replaced database of a committed restore"), QString::fromUtf8(e.what()));
    }
  }
  return removed;
}

// An absent or blank note means no recovery archive is known; appendLog then writes
// noRecoveryPoint as true.
std::optional<QString> RestoreBootstrap::readRecoveryPath(const PendingRestoreMarker& marker) const {
  QFile note(layout_.recoveryNote(marker.id));
  if (!note.open(QIODevice::ReadOnly)) return std::nullopt;
  const QString path = QString::fromUtf8(note.readAll()).trimmed();
  if (path.isEmpty()) return std::nullopt;
  return path;
}

// An empty setting counts as no choice, so both lead to the default directory. The recovery
// archive and the later pruning use this same answer.
QString RestoreBootstrap::backupDirectory() const {
  const auto chosen = BackupPreferences(preferences_).directory();
  return chosen && !chosen->isEmpty() ? *chosen : layout_.defaultBackupDirectory();
}

}  // namespace orvanta
