/*
 * Reads and writes the backup settings and the outcome of the latest runs through the shared
 * preferences store. Nothing is cached, so each read asks the store again. Reads replace missing
 * or unusable values with a default or with no value, while writes turn a refusal into an
 * exception. Recording a success also wipes the last failure, whereas recording a failure leaves
 * the last success alone.
 */
#include "core/backup/backup_preferences.h"

#include "core/backup/iso_date_time.h"
#include "core/config/preferences_store.h"

#include <algorithm>
#include <stdexcept>

namespace orvanta {

namespace {
const QString kDirectory = QStringLiteral("backup.directory");
const QString kLastBackupAt = QStringLiteral("backup.lastBackupAt");
const QString kLastBackupPath = QStringLiteral("backup.lastBackupPath");
const QString kLastFailureAt = QStringLiteral("backup.lastFailureAt");
const QString kLastFailureMessage = QStringLiteral("backup.lastFailureMessage");
const QString kRetentionCount = QStringLiteral("backup.retentionCount");
const QString kEnableAutoBackup = QStringLiteral("enableAutoBackup");

// Turns the store's false return into an exception that names the key, so a lost write cannot pass
// unnoticed.
void require(bool written, const QString& key) {
  if (!written) throw std::runtime_error("Writing preference " + key.toStdString() + " failed");
}
}  // namespace

BackupPreferences::BackupPreferences(std::shared_ptr<PreferencesStore> store) : store_(std::move(store)) {}

std::optional<QString> BackupPreferences::directory() const { return store_->getString(kDirectory); }
void BackupPreferences::setDirectory(const QString& directory) { require(store_->setString(kDirectory, directory), kDirectory); }

std::optional<DateTime> BackupPreferences::timeAt(const QString& key) const {
  const auto text = store_->getString(key);
  return text ? parseIsoDateTime(*text) : std::nullopt;
}

std::optional<DateTime> BackupPreferences::lastBackupAt() const { return timeAt(kLastBackupAt); }
std::optional<QString> BackupPreferences::lastBackupPath() const { return store_->getString(kLastBackupPath); }
std::optional<DateTime> BackupPreferences::lastFailureAt() const { return timeAt(kLastFailureAt); }
std::optional<QString> BackupPreferences::lastFailureMessage() const { return store_->getString(kLastFailureMessage); }

int64_t BackupPreferences::retentionCount() const {
  // A stored 0 or -3 reads as 1, and a missing value as the default.
  return std::max<int64_t>(1, store_->getInt(kRetentionCount).value_or(kDefaultRetention));
}

bool BackupPreferences::autoBackupEnabled() const { return store_->getBool(kEnableAutoBackup).value_or(true); }

bool BackupPreferences::isStale(const DateTime& now) const {
  const auto last = lastBackupAt();
  // The comparison is strict, so a backup exactly 48 hours old is not yet stale. One dated after
  // `now` has a negative age and is not stale either.
  return !last || now.microsecondsSinceEpoch() - last->microsecondsSinceEpoch() > kStaleSeconds * 1'000'000;
}

void BackupPreferences::recordBackup(const DateTime& time, const QString& path) {
  // Each write stands alone. If a later one is refused, the earlier ones stay and the old failure
  // is not cleared.
  require(store_->setString(kLastBackupAt, time.toLocal().toIso8601()), kLastBackupAt);
  require(store_->setString(kLastBackupPath, path), kLastBackupPath);
  clearFailure();
}

void BackupPreferences::recordFailure(const DateTime& time, const QString& message) {
  require(store_->setString(kLastFailureAt, time.toLocal().toIso8601()), kLastFailureAt);
  // Cuts the text to its first 500 UTF-16 units, so a long error cannot bloat the store.
  require(store_->setString(kLastFailureMessage, message.left(kFailureMessageLength)), kLastFailureMessage);
}

void BackupPreferences::clearFailure() {
  require(store_->remove(kLastFailureAt), kLastFailureAt);
  require(store_->remove(kLastFailureMessage), kLastFailureMessage);
}

}  // namespace orvanta
