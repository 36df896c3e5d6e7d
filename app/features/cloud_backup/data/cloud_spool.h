#pragma once

#include "core/utils/date_time.h"
#include "core/utils/ordered_json_fwd.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace orvanta {

// Every failure of the cloud upload client: one upper-snake-case code.
class CloudException : public std::runtime_error {
 public:
  explicit CloudException(QString code) : std::runtime_error(code.toStdString()), code_(std::move(code)) {}
  [[nodiscard]] const QString& code() const { return code_; }

 private:
  QString code_;
};

// The account's key entry is missing, unreadable or malformed.
class CloudKeyUnavailable : public CloudException {
 public:
  CloudKeyUnavailable() : CloudException(QStringLiteral("KEY_UNAVAILABLE")) {}
};

// A lower-case UUID (any version); INVALID_REQUEST otherwise.
[[nodiscard]] bool isCloudUuid(const QString& text);
void requireCloudUuid(const QString& text);

// A non-empty text under `key`; INVALID_RESPONSE otherwise.
[[nodiscard]] QString cloudString(const OrderedJson& object, const char* key);
// A copy of `value` when it is a JSON object; INVALID_RESPONSE otherwise.
[[nodiscard]] OrderedJson cloudJsonObject(const OrderedJson& value);

struct ZrkIdentity {
  QString accountId;
  QString backupId;
  QString keyId;
  // Checks the account, then the backup, then the key.
  ZrkIdentity(QString account, QString backup, QString key);
};

enum class CloudJobState { queued, uploading, completePending, stopped, complete };
[[nodiscard]] QString cloudJobStateName(CloudJobState state);
[[nodiscard]] std::optional<CloudJobState> parseCloudJobState(const QString& name);

// One enciphered backup waiting to be uploaded. The ciphertext is opaque: only its size and
// SHA-256 are known here.
struct CloudUploadJob {
  static constexpr int64_t kMinBytes = 145;
  static constexpr int64_t kMaxBytes = 537'919'488;
  static constexpr int64_t kMaxAttempts = 1'000'000;

  ZrkIdentity identity;
  QString sha256;
  int64_t byteSize = 0;
  QString appVersion;
  int64_t schemaVersion = 1;
  CloudJobState state = CloudJobState::queued;
  int64_t attempts = 0;
  DateTime nextAttemptTime;  // UTC
  std::optional<QString> errorCode;

  // "backup_id", "key_id", "format_version" 1, "app_version", "schema_version".
  [[nodiscard]] OrderedJson metadata() const;
  [[nodiscard]] OrderedJson toJson() const;
  // Throws CloudException (INVALID_RESPONSE, INVALID_REQUEST, SPOOL_INVALID).
  [[nodiscard]] static CloudUploadJob fromJson(const OrderedJson& json);
};

// The spool folder: "<backupId>.json" job files, "<backupId>.zrk" ciphertexts, ".worker.lock".
class CloudSpool {
 public:
  explicit CloudSpool(QString folder) : folder_(std::move(folder)) {}

  [[nodiscard]] const QString& folder() const { return folder_; }
  [[nodiscard]] QString jobFile(const QString& backupId) const;
  [[nodiscard]] QString ciphertext(const QString& backupId) const;
  [[nodiscard]] QString lockFile() const;

  // The jobs in listing order; the first file that fails its checks ends the listing with that
  // failure (CloudException, or BackupFormatError-like std::runtime_error for malformed JSON).
  [[nodiscard]] std::vector<CloudUploadJob> jobs() const;
  // Writes "<job file>.next", flushes it and renames it over the job file.
  void save(const CloudUploadJob& job) const;
  // Deletes the ciphertext (if present), then the job file (which must exist).
  void removeCompleted(const CloudUploadJob& job) const;

 private:
  QString folder_;
};

// A file's SHA-256, read as a stream, as 64 lower-case hex digits.
[[nodiscard]] QString cloudFileHash(const QString& path);

}  // namespace orvanta
