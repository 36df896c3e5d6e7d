/*
 * Turns upload jobs into JSON job files and back, and keeps them in one folder beside their
 * ciphertexts. Reading goes from the folder listing through the field checks of fromJson to a
 * check of the file name against the backup id; writing goes through toJson into a side file that
 * is renamed into place. Both file paths are built from the backup id, which must pass the UUID
 * check first. The spool takes no lock itself, so callers sharing a folder have to hold the one on
 * lockFile() around their reads and writes.
 */
#include "features/cloud_backup/data/cloud_spool.h"

#include "core/backup/iso_date_time.h"
#include "core/backup/sha256.h"
#include "core/utils/ordered_json.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace orvanta {

namespace {

// Absent, fractional and non-numeric values give nullopt. The unsigned case comes first because
// is_number_integer() is true for unsigned numbers too: 9223372036854775808, one above INT64_MAX,
// would otherwise reach the signed conversion.
std::optional<int64_t> wholeNumber(const OrderedJson* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto u = value->get<uint64_t>();
    return u > static_cast<uint64_t>(INT64_MAX) ? std::nullopt : std::optional<int64_t>(static_cast<int64_t>(u));
  }
  if (value->is_number_integer()) return value->get<int64_t>();
  return std::nullopt;
}

}  // namespace

// Upper-case digits are refused, which gives each id a single spelling; ids are compared as text
// and used as file names.
bool isCloudUuid(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
  return pattern.match(text).hasMatch();
}

void requireCloudUuid(const QString& text) {
  if (!isCloudUuid(text)) throw CloudException(QStringLiteral("INVALID_REQUEST"));
}

QString cloudString(const OrderedJson& object, const char* key) {
  const OrderedJson* value = object.is_object() ? findMember(object, key) : nullptr;
  // Job files are read through here as well, so one that lacks a text field fails with
  // INVALID_RESPONSE, not SPOOL_INVALID.
  if (value == nullptr || !value->is_string() || value->get<std::string>().empty()) {
    throw CloudException(QStringLiteral("INVALID_RESPONSE"));
  }
  return QString::fromStdString(value->get<std::string>());
}

OrderedJson cloudJsonObject(const OrderedJson& value) {
  if (!value.is_object()) throw CloudException(QStringLiteral("INVALID_RESPONSE"));
  return value;
}

ZrkIdentity::ZrkIdentity(QString account, QString backup, QString key)
    : accountId(std::move(account)), backupId(std::move(backup)), keyId(std::move(key)) {
  // The members are checked, not the parameters, which have already been moved from.
  requireCloudUuid(accountId);
  requireCloudUuid(backupId);
  requireCloudUuid(keyId);
}

QString cloudJobStateName(CloudJobState state) {
  switch (state) {
    case CloudJobState::queued: return QStringLiteral("queued");
    case CloudJobState::uploading: return QStringLiteral("uploading");
    case CloudJobState::completePending: return QStringLiteral("completePending");
    case CloudJobState::stopped: return QStringLiteral("stopped");
    case CloudJobState::complete: return QStringLiteral("complete");
  }
  // Reached only by a value outside the enumerators.
  return QStringLiteral("queued");
}

// Searches the names given by cloudJobStateName, so both directions share one spelling. A new
// state has to join this list too, or its saved jobs can't be read back.
std::optional<CloudJobState> parseCloudJobState(const QString& name) {
  for (CloudJobState state : {CloudJobState::queued, CloudJobState::uploading, CloudJobState::completePending,
                              CloudJobState::stopped, CloudJobState::complete}) {
    if (cloudJobStateName(state) == name) return state;
  }
  return std::nullopt;
}

// Serves both as the body of the "init-upload" request and as the base of the job file, so a
// changed key alters both, and fromJson must follow.
OrderedJson CloudUploadJob::metadata() const {
  OrderedJson json = OrderedJson::object();
  json["backup_id"] = identity.backupId;
  json["key_id"] = identity.keyId;
  json["format_version"] = 1;
  json["app_version"] = appVersion;
  json["schema_version"] = schemaVersion;
  return json;
}

OrderedJson CloudUploadJob::toJson() const {
  OrderedJson json = metadata();
  json["account_id"] = identity.accountId;
  json["sha256"] = sha256;
  json["size_bytes"] = byteSize;
  json["state"] = cloudJobStateName(state);
  json["attempts"] = attempts;
  json["next_attempt_at"] = nextAttemptTime.toUtc().toIso8601();
  json["error_code"] = errorCode ? OrderedJson(errorCode->toStdString()) : OrderedJson(nullptr);
  return json;
}

// The identity is checked first, so a malformed id ends in INVALID_REQUEST before any number is
// looked at. "format_version" is written but not read back.
CloudUploadJob CloudUploadJob::fromJson(const OrderedJson& json) {
  ZrkIdentity identity(cloudString(json, "account_id"), cloudString(json, "backup_id"), cloudString(json, "key_id"));
  const OrderedJson* stateValue = findMember(json, "state");
  const auto state = stateValue != nullptr && stateValue->is_string()
                         ? parseCloudJobState(QString::fromStdString(stateValue->get<std::string>()))
                         : std::nullopt;
  const auto size = wholeNumber(findMember(json, "size_bytes"));
  const auto attempts = wholeNumber(findMember(json, "attempts"));
  const auto schema = wholeNumber(findMember(json, "schema_version"));
  const QString sha = cloudString(json, "sha256");
  const auto next = parseIsoDateTime(cloudString(json, "next_attempt_at"));
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  // Both size limits are inclusive: 145 bytes pass, 144 give SPOOL_INVALID. Numbers that
  // wholeNumber refused arrive here as nullopt and fail the same way.
  if (!state || !size || *size < kMinBytes || *size > kMaxBytes || !attempts || *attempts < 0 || *attempts > kMaxAttempts ||
      !schema || *schema < 1 || !hex.match(sha).hasMatch() || !next) {
    throw CloudException(QStringLiteral("SPOOL_INVALID"));
  }
  CloudUploadJob job{std::move(identity), sha, *size, cloudString(json, "app_version"), *schema, *state, *attempts,
                     next->toUtc(), std::nullopt};
  // toJson writes null when there is no error; null or any other non-text value leaves errorCode
  // unset.
  if (const OrderedJson* code = findMember(json, "error_code"); code != nullptr && code->is_string()) {
    job.errorCode = QString::fromStdString(code->get<std::string>());
  }
  return job;
}

// The UUID check keeps path separators and ".." out of the name, so the path stays inside the
// folder.
QString CloudSpool::jobFile(const QString& backupId) const {
  requireCloudUuid(backupId);
  return QDir(folder_).filePath(backupId + QStringLiteral(".json"));
}

QString CloudSpool::ciphertext(const QString& backupId) const {
  requireCloudUuid(backupId);
  return QDir(folder_).filePath(backupId + QStringLiteral(".zrk"));
}

// The name doesn't end in ".json", so jobs() passes over it.
QString CloudSpool::lockFile() const { return QDir(folder_).filePath(QStringLiteral(".worker.lock")); }

std::vector<CloudUploadJob> CloudSpool::jobs() const {
  std::vector<CloudUploadJob> jobs;
  DIR* dir = ::opendir(QFile::encodeName(folder_).constData());
  if (dir == nullptr) {
    // A folder that doesn't exist yet counts as an empty spool.
    if (errno == ENOENT) return jobs;
    throw std::system_error(errno, std::generic_category(), "list " + folder_.toStdString());
  }
  // The names are gathered and the directory closed before any file is read, so a failing job file
  // can't leave the directory handle open.
  QStringList names;
  while (const dirent* entry = ::readdir(dir)) names << QFile::decodeName(entry->d_name);
  ::closedir(dir);
  for (const QString& name : names) {
    // Also skips ciphertexts and any "<backupId>.json.next" left behind by an interrupted save().
    if (!name.endsWith(QLatin1String(".json"))) continue;
    const QString path = QDir(folder_).filePath(name);
    struct stat info {};
    // lstat doesn't follow symbolic links, so a link named like a job file is skipped, as is a
    // file that has vanished since the listing.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::system_error(EIO, std::generic_category(), "read " + path.toStdString());
    const OrderedJson json = OrderedJson::parse(file.readAll().toStdString());  // malformed JSON throws
    if (!json.is_object()) throw CloudException(QStringLiteral("INVALID_RESPONSE"));
    CloudUploadJob job = CloudUploadJob::fromJson(json);
    // save() and removeCompleted() derive the path from the id inside the job; under another name
    // they would act on a different file than the one read here.
    if (name != job.identity.backupId + QStringLiteral(".json")) throw CloudException(QStringLiteral("SPOOL_INVALID"));
    jobs.push_back(std::move(job));
  }
  return jobs;
}

// Readers see either the old job file or the new one, as the rename replaces it in one step within
// the same folder. A failure before that leaves the old file as it was.
void CloudSpool::save(const CloudUploadJob& job) const {
  const QString target = jobFile(job.identity.backupId);
  const QString next = target + QStringLiteral(".next");
  QFile file(next);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw std::system_error(EIO, std::generic_category(), "write " + next.toStdString());
  }
  const QByteArray bytes = QByteArray::fromStdString(job.toJson().dump());
  // flush() hands Qt's buffer to the system and fsync() sends it to the disk; both must come
  // before the rename, or the job's name could point to contents not yet written.
  if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
    throw std::system_error(EIO, std::generic_category(), "write " + next.toStdString());
  }
  file.close();
  if (::rename(QFile::encodeName(next).constData(), QFile::encodeName(target).constData()) != 0) {
    throw std::system_error(errno, std::generic_category(), "rename " + target.toStdString());
  }
}

// The ciphertext goes first because jobs() finds work by job files alone. If the second deletion
// fails, the job is still listed and can be finished later, when the absent ciphertext is
// accepted; the reverse order could strand a ciphertext that no job names.
void CloudSpool::removeCompleted(const CloudUploadJob& job) const {
  const QString cipher = ciphertext(job.identity.backupId);
  if (::unlink(QFile::encodeName(cipher).constData()) != 0 && errno != ENOENT) {
    throw std::system_error(errno, std::generic_category(), "delete " + cipher.toStdString());
  }
  const QString jobPath = jobFile(job.identity.backupId);
  if (::unlink(QFile::encodeName(jobPath).constData()) != 0) {
    throw std::system_error(errno, std::generic_category(), "delete " + jobPath.toStdString());
  }
}

// The worker compares the result as text with the job's sha256, for which fromJson accepts
// lower-case digits only.
QString cloudFileHash(const QString& path) { return Sha256::hexOfFile(path); }

}  // namespace orvanta
