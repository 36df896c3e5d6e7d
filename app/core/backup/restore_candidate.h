#pragma once

#include "core/backup/backup_archive.h"
#include "core/backup/backup_problem.h"
#include "core/backup/business_preferences.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace orvanta {

class PreferencesStore;

// The answer of validating and of preparing a restore: exactly one of a value and a problem.
template <class T>
class RestoreAttempt {
 public:
  RestoreAttempt(T value) : content_(std::move(value)) {}                // NOLINT(google-explicit-constructor)
  RestoreAttempt(BackupProblem problem) : content_(std::move(problem)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool hasValue() const { return std::holds_alternative<T>(content_); }
  // Null when the attempt failed.
  [[nodiscard]] const T* value() const { return std::get_if<T>(&content_); }
  // Null when the attempt succeeded.
  [[nodiscard]] const BackupProblem* problem() const { return std::get_if<BackupProblem>(&content_); }

 private:
  std::variant<T, BackupProblem> content_;
};

// A report-delivery address or owner recipient that the archive would set to another value than
// the one this device holds now. Such values are applied only when the owner confirms the review
// that listed them; otherwise the device keeps its own.
struct DeliverySettingChange {
  QString key;                                     // an allowlisted preference key
  std::optional<BusinessPreferenceValue> current;  // none when the device holds no value
  BusinessPreferenceValue incoming;

  friend bool operator==(const DeliverySettingChange&, const DeliverySettingChange&) = default;
};

// The allowlisted keys that route the owner's reports somewhere: owner recipients and delivery
// endpoints and senders, in allowlist order.
[[nodiscard]] const QStringList& deliveryRoutingKeys();
// The routing values of `incoming` that differ from what `store` holds, in allowlist order.
[[nodiscard]] std::vector<DeliverySettingChange> deliveryChangesOf(const BusinessPreferenceMap& incoming,
                                                                   const PreferencesStore& store);
// The same against a snapshot of the current values.
[[nodiscard]] std::vector<DeliverySettingChange> deliveryChangesOf(const BusinessPreferenceMap& incoming,
                                                                   const BusinessPreferenceSnapshot& current);

// A validated archive, staged in the restore area under a fresh restore id and waiting for the
// owner's decision. Its staged file and staged images belong to it until it is confirmed (then
// to the prepared restore) or discarded.
struct RestoreCandidate {
  QString id;  // UUID v4, 36 characters
  BackupManifest manifest;
  std::chrono::microseconds age{0};  // from the manifest's createdAt to the validation
  QString stagedFile;                // RestoreLayout::stagedFile(id)
  QString stagedSha256;              // of the staged file right after staging
  bool migrated = false;             // the archive's schema was below the current one
  RowCounts rowCounts;               // of the staged (upgraded) copy
  BusinessPreferenceMap preferences;  // allowlisted preferences the archive carries
  QStringList missingMedia;          // sorted managed image names the archive lacks
  // Routing values that differ from this device's; filled by the coordinator's review.
  std::vector<DeliverySettingChange> deliveryChanges;

  [[nodiscard]] RowCounts businessRowCounts() const { return rowCounts; }

  // Candidates are the same candidate when they share their id.
  friend bool operator==(const RestoreCandidate& a, const RestoreCandidate& b) { return a.id == b.id; }
};

// Where a running validation stands, for a progress display.
enum class RestoreValidationStep { decoding, checking, migrating, comparing, staging, hashing, done };
// "decoding", "checking", "migrating", "comparing", "staging", "hashing", "done"
[[nodiscard]] QString restoreValidationStepKey(RestoreValidationStep step);
[[nodiscard]] std::optional<RestoreValidationStep> parseRestoreValidationStep(const QString& key);
// The share of the work done when `step` begins, 0..100.
[[nodiscard]] int restoreValidationPercent(RestoreValidationStep step);

}  // namespace orvanta
