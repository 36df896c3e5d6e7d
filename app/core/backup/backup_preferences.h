#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class PreferencesStore;

// The backup settings and the record of the last backup and the last failed one, in the shared
// preferences store. Times are stored as ISO-8601 local text; text that does not parse reads as
// absent, so a backup becomes due. A write the store refuses throws std::runtime_error.
class BackupPreferences {
 public:
  static constexpr int64_t kDefaultRetention = 14;
  static constexpr int64_t kStaleSeconds = 172'800;
  static constexpr int kFailureMessageLength = 500;

  explicit BackupPreferences(std::shared_ptr<PreferencesStore> store);

  [[nodiscard]] std::optional<QString> directory() const;
  void setDirectory(const QString& directory);
  [[nodiscard]] std::optional<DateTime> lastBackupAt() const;
  [[nodiscard]] std::optional<QString> lastBackupPath() const;
  [[nodiscard]] std::optional<DateTime> lastFailureAt() const;
  [[nodiscard]] std::optional<QString> lastFailureMessage() const;
  // The stored count, 14 when absent; never below 1, so retention always keeps a backup.
  [[nodiscard]] int64_t retentionCount() const;
  [[nodiscard]] bool autoBackupEnabled() const;
  // No last backup, or one more than 48 hours before `now`.
  [[nodiscard]] bool isStale(const DateTime& now) const;

  void recordBackup(const DateTime& time, const QString& path);
  void recordFailure(const DateTime& time, const QString& message);
  void clearFailure();

 private:
  [[nodiscard]] std::optional<DateTime> timeAt(const QString& key) const;
  std::shared_ptr<PreferencesStore> store_;
};

}  // namespace orvanta
