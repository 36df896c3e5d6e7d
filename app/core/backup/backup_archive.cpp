#include "core/backup/backup_archive.h"

#include "core/backup/iso_date_time.h"
#include "core/backup/sha256.h"
#include "core/media/managed_media_store.h"
#include "core/utils/ordered_json.h"

#include <openssl/evp.h>

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace orvanta {

namespace lim = backup_limits;

namespace {

constexpr char kMagic[] = "QRMEDIA3";
constexpr char kSqliteHeader[] = "SQLite format 3";
constexpr size_t kSqliteHeaderLength = 15;
constexpr size_t kChunk = 1 << 20;

[[noreturn]] void fail(const BackupProblem& problem) { throw problem; }

// A fault of the bytes that a format error stands for: the archive is malformed.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::optional<int64_t> asInteger(const OrderedJson& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  return std::nullopt;
}

bool isAsciiName(const QByteArray& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

QString fileHashPart(const QString& name) {
  const QString file = name.section(QLatin1Char('/'), -1);
  return file.section(QLatin1Char('.'), 0, 0);
}

void appendUint32(const ByteSink& sink, uint32_t value) {
  const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                         static_cast<char>(value)};
  sink(bytes, 4);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

[[noreturn]] void throwErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// Reads exactly `size` bytes at `offset`; a short file is a read error.
void readAt(int fd, int64_t offset, char* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      throwErrno("read");
    }
    if (got == 0) throw std::runtime_error("file ended early");
    done += static_cast<size_t>(got);
  }
}

void writeAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::write(fd, data + done, size - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      throwErrno("write");
    }
    done += static_cast<size_t>(wrote);
  }
}

// Where a decoded database goes: memory, or a file written as it is read.
class DatabaseOutput {
 public:
  DatabaseOutput() = default;
  explicit DatabaseOutput(QString path) : path_(std::move(path)) {}
  // Only checks the database bytes as they pass (their SQLite header), keeping none of them.
  static DatabaseOutput checkOnly() {
    DatabaseOutput output;
    output.keep_ = false;
    return output;
  }
  ~DatabaseOutput() {
    if (fd_ >= 0) ::close(fd_);
  }

  [[nodiscard]] bool toFile() const { return !path_.isEmpty(); }
  void begin() {
    head_.clear();
    bytes_.clear();
    if (!toFile()) return;
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path_.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) throwErrno("open " + path_.toStdString());
  }
  void reserve(int64_t size) {
    if (!toFile() && keep_) bytes_.reserve(static_cast<qsizetype>(size));
  }
  void append(const char* data, size_t size) {
    if (head_.size() < static_cast<qsizetype>(kSqliteHeaderLength)) {
      head_.append(data, static_cast<qsizetype>(std::min(size, kSqliteHeaderLength - static_cast<size_t>(head_.size()))));
    }
    if (toFile()) {
      writeAll(fd_, data, size);
    } else if (keep_) {
      bytes_.append(data, static_cast<qsizetype>(size));
    }
  }
  void finish() {
    if (!toFile()) return;
    if (::fsync(fd_) != 0) throwErrno("fsync " + path_.toStdString());
    ::close(fd_);
    fd_ = -1;
  }
  void discard() {
    if (!toFile()) return;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(path_.toLocal8Bit().constData());
  }
  [[nodiscard]] bool looksLikeSqlite() const { return head_ == QByteArray(kSqliteHeader, kSqliteHeaderLength); }
  QByteArray takeBytes() { return std::move(bytes_); }

 private:
  QString path_;
  bool keep_ = true;
  int fd_ = -1;
  QByteArray head_;
  QByteArray bytes_;
};

// Sequential reader over the container bytes, in memory or in a region of the archive file.
// Reading past the end is MEDIA_INVALID.
class ContainerReader {
 public:
  explicit ContainerReader(const QByteArray& bytes) : memory_(&bytes), end_(bytes.size()) {}
  ContainerReader(int fd, int64_t start, int64_t end) : fd_(fd), position_(start), end_(end) {}

  [[nodiscard]] int64_t remaining() const { return end_ - position_; }

  QByteArray take(int64_t n) {
    require(n);
    QByteArray out;
    if (memory_ != nullptr) {
      out = memory_->mid(static_cast<qsizetype>(position_), static_cast<qsizetype>(n));
    } else {
      out.resize(static_cast<qsizetype>(n));
      readAt(fd_, position_, out.data(), static_cast<size_t>(n));
    }
    position_ += n;
    return out;
  }

  void copyTo(int64_t n, DatabaseOutput& output) {
    require(n);
    output.reserve(n);
    if (memory_ != nullptr) {
      output.append(memory_->constData() + position_, static_cast<size_t>(n));
      position_ += n;
      return;
    }
    std::vector<char> buffer(kChunk);
    int64_t left = n;
    while (left > 0) {
      const size_t step = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(kChunk)));
      readAt(fd_, position_, buffer.data(), step);
      output.append(buffer.data(), step);
      position_ += static_cast<int64_t>(step);
      left -= static_cast<int64_t>(step);
    }
  }

  uint32_t uint32() {
    const QByteArray bytes = take(4);
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.constData());
    return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | uint32_t{u[3]};
  }

 private:
  void require(int64_t n) const {
    if (n < 0 || remaining() < n) fail(BackupProblem::mediaInvalid);
  }

  const QByteArray* memory_ = nullptr;
  int fd_ = -1;
  int64_t position_ = 0;
  int64_t end_ = 0;
};

// One entry's rules, shared by the JSON reader, the typed check and the container reader.
void checkEntry(const BackupMediaEntry& entry, QSet<QString>& seen, int64_t& runningSum) {
  if (!isBackupMediaName(entry.name) || seen.contains(entry.name)) fail(BackupProblem::mediaInvalid);
  if (entry.bytes < 1 || entry.bytes > lim::kImageBytes) fail(BackupProblem::mediaInvalid);
  if (entry.sha256 != fileHashPart(entry.name)) fail(BackupProblem::mediaInvalid);
  seen.insert(entry.name);
  runningSum += entry.bytes;
  if (runningSum > lim::kMediaBytes) fail(BackupProblem::mediaTooLarge);
}

void decodeContainerInto(ContainerReader& reader, const std::vector<BackupMediaEntry>& entries,
                         DatabaseOutput& database, BackupMedia& media) {
  const QByteArray magic = reader.take(8);
  if (!isAsciiName(magic)) throw FormatError("container magic is not ASCII");
  if (magic != QByteArray(kMagic, 8)) fail(BackupProblem::mediaInvalid);
  const uint32_t databaseLength = reader.uint32();
  const uint32_t count = reader.uint32();
  if (databaseLength > lim::kDatabaseBytes || count > lim::kMediaEntries) fail(BackupProblem::mediaTooLarge);
  if (count != entries.size()) fail(BackupProblem::mediaInvalid);
  database.begin();
  reader.copyTo(databaseLength, database);
  QSet<QString> seen;
  for (const BackupMediaEntry& entry : entries) {
    const uint32_t nameLength = reader.uint32();
    const uint32_t imageLength = reader.uint32();
    if (nameLength > lim::kNameLength || imageLength != static_cast<uint64_t>(entry.bytes)) fail(BackupProblem::mediaInvalid);
    const QByteArray nameBytes = reader.take(nameLength);
    if (!isAsciiName(nameBytes)) throw FormatError("image name is not ASCII");
    const QString name = QString::fromLatin1(nameBytes);
    if (name != entry.name || !isBackupMediaName(name) || seen.contains(name)) fail(BackupProblem::mediaInvalid);
    QByteArray image = reader.take(imageLength);
    if (Sha256::hexOf(image) != entry.sha256) fail(BackupProblem::mediaInvalid);
    seen.insert(name);
    media.emplace_back(name, std::move(image));
  }
  if (reader.remaining() != 0) fail(BackupProblem::mediaInvalid);
}

std::vector<BackupMediaEntry> parseEntries(const OrderedJson* value) {
  if (value == nullptr) fail(BackupProblem::mediaInvalid);
  return parseBackupMediaEntries(*value);
}

// Steps 4a to 4j. Throws BackupProblem.
BackupManifest parseManifest(const QByteArray& line) {
  const OrderedJson json = OrderedJson::parse(line.constData(), line.constData() + line.size(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) fail(BackupProblem::manifestMalformed);
  BackupManifest manifest;

  const auto integer = [&](const char* key) -> std::optional<int64_t> {
    const OrderedJson* v = findMember(json, key);
    return v == nullptr ? std::nullopt : asInteger(*v);
  };
  const auto text = [&](const char* key) -> std::optional<QString> {
    const OrderedJson* v = findMember(json, key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
  };

  const auto formatVersion = integer("formatVersion");
  const auto appVersion = text("appVersion");
  const auto schemaVersion = integer("schemaVersion");
  const auto createdAt = text("createdAt");
  const auto payloadSha256 = text("payloadSha256");
  const auto payloadBytes = integer("payloadBytes");
  if (!formatVersion || !appVersion || appVersion->isEmpty() || !schemaVersion || !createdAt || !payloadSha256 ||
      payloadSha256->isEmpty() || !payloadBytes) {
    fail(BackupProblem::manifestMalformed);
  }
  if (*payloadBytes < 0) fail(BackupProblem::manifestMalformed);
  const OrderedJson* rowCounts = findMember(json, "rowCounts");
  if (rowCounts == nullptr || !rowCounts->is_object()) fail(BackupProblem::manifestMalformed);
  const auto created = parseIsoDateTime(*createdAt);
  if (!created) fail(BackupProblem::manifestMalformed);
  for (const auto& [table, count] : rowCounts->items()) {
    const auto n = asInteger(count);
    if (!n || *n < 0) fail(BackupProblem::manifestMalformed);
    manifest.rowCounts.emplace_back(QString::fromStdString(table), *n);
  }
  if (const OrderedJson* kind = findMember(json, "kind"); kind != nullptr && !kind->is_null()) {
    const auto parsed = kind->is_string() ? parseBackupKind(QString::fromStdString(kind->get<std::string>())) : std::nullopt;
    if (!parsed) fail(BackupProblem::manifestMalformed);
    manifest.kind = *parsed;
  }
  if (const OrderedJson* preferences = findMember(json, "preferences");
      preferences != nullptr && !preferences->is_null()) {
    if (!preferences->is_object()) fail(BackupProblem::manifestMalformed);
    for (const auto& [key, value] : preferences->items()) {
      const QString name = QString::fromStdString(key);
      if (value.is_array() || value.is_object()) fail(BackupProblem::manifestMalformed);
      if (value.is_null()) continue;
      if (value.is_string()) {
        manifest.preferences.emplace_back(name, QString::fromStdString(value.get<std::string>()));
      } else if (value.is_boolean()) {
        manifest.preferences.emplace_back(name, value.get<bool>());
      } else if (const auto whole = asInteger(value)) {
        manifest.preferences.emplace_back(name, *whole);
      } else {
        manifest.preferences.emplace_back(name, value.get<double>());
      }
    }
  }
  if (const OrderedJson* encryption = findMember(json, "encryption"); encryption != nullptr && !encryption->is_null()) {
    if (!encryption->is_object()) fail(BackupProblem::manifestMalformed);
    const auto field = [&](const char* key) -> std::optional<QString> {
      const OrderedJson* v = findMember(*encryption, key);
      if (v == nullptr || !v->is_string()) return std::nullopt;
      return QString::fromStdString(v->get<std::string>());
    };
    const OrderedJson* iterations = findMember(*encryption, "iterations");
    std::optional<int64_t> count;
    if (iterations != nullptr) count = asInteger(*iterations);
    BackupEncryption envelope;
    const auto algorithm = field("algorithm"), kdf = field("kdf"), salt = field("salt"), nonce = field("nonce"),
               mac = field("mac");
    if (!algorithm || !kdf || !count || *count <= 0 || !salt || !nonce || !mac) fail(BackupProblem::manifestMalformed);
    const auto decodedLength = [](const QString& text) -> qsizetype {
      const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
      return decoded ? decoded.decoded.size() : -1;
    };
    if (*count > lim::kMaxIterations || decodedLength(*salt) < lim::kMinSaltBytes ||
        decodedLength(*nonce) != lim::kNonceBytes || decodedLength(*mac) != lim::kTagBytes) {
      fail(BackupProblem::manifestMalformed);
    }
    manifest.encryption = BackupEncryption{*algorithm, *kdf, *count, *salt, *nonce, *mac};
  }
  manifest.formatVersion = *formatVersion;
  manifest.appVersion = *appVersion;
  manifest.schemaVersion = *schemaVersion;
  manifest.createdAt = *created;
  manifest.payloadSha256 = *payloadSha256;
  manifest.payloadBytes = *payloadBytes;
  if (*formatVersion == 3) {
    manifest.mediaEntries = parseEntries(findMember(json, "mediaEntries"));
    const auto mediaCount = integer("mediaCount");
    const OrderedJson* mediaBytesValue = findMember(json, "mediaBytes");
    const auto mediaBytes = mediaBytesValue == nullptr ? std::nullopt : asInteger(*mediaBytesValue);
    if (!mediaCount || !mediaBytes || *mediaCount != static_cast<int64_t>(manifest.mediaEntries.size()) ||
        *mediaBytes != manifest.mediaBytes()) {
      fail(BackupProblem::mediaInvalid);
    }
    if (const OrderedJson* missing = findMember(json, "missingMedia"); missing != nullptr && !missing->is_null()) {
      if (!missing->is_array() || static_cast<int64_t>(missing->size()) > lim::kMissingListed) fail(BackupProblem::mediaInvalid);
      for (const OrderedJson& item : *missing) {
        if (!item.is_string()) fail(BackupProblem::mediaInvalid);
        const QString reference = QString::fromStdString(item.get<std::string>());
        if (!ManagedMediaStore::isManagedReference(reference)) fail(BackupProblem::mediaInvalid);
        manifest.missingMedia << reference;
      }
    }
    manifest.missingMediaCount = manifest.missingMedia.size();
    if (const OrderedJson* missingCount = findMember(json, "missingMediaCount");
        missingCount != nullptr && !missingCount->is_null()) {
      const auto n = asInteger(*missingCount);
      if (!n || *n < manifest.missingMedia.size()) fail(BackupProblem::mediaInvalid);
      manifest.missingMediaCount = *n;
    }
  }
  return manifest;
}

DecodeResult decode(const QString& path, const std::optional<QString>& passphrase, DatabaseOutput& database) {
  try {
    const QByteArray native = path.toLocal8Bit();
    struct stat info {};
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
      return BackupProblem::backupUnreadable;
    }
    Fd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return BackupProblem::backupUnreadable;
    if (::fstat(fd.get(), &info) != 0) return BackupProblem::backupUnreadable;
    const int64_t fileLength = info.st_size;

    QByteArray head(static_cast<qsizetype>(std::min<int64_t>(fileLength, lim::kSeparatorSearch)), '\0');
    readAt(fd.get(), 0, head.data(), static_cast<size_t>(head.size()));
    const qsizetype separator = head.indexOf('\n');
    if (separator < 0) {
      return fileLength <= lim::kSeparatorSearch ? BackupProblem::backupUnreadable : BackupProblem::manifestTooLarge;
    }
    BackupManifest manifest = parseManifest(head.left(separator));
    if (manifest.formatVersion < 1 || manifest.formatVersion > 3) return BackupProblem::formatUnknown;
    if (manifest.schemaVersion > lim::kMaxSchemaVersion) return BackupProblem::schemaTooNew;
    if (manifest.schemaVersion < lim::kMinSchemaVersion) return BackupProblem::schemaTooOld;
    const int64_t payloadStart = separator + 1;
    const int64_t payloadLength = fileLength - payloadStart;
    if (payloadLength != manifest.payloadBytes) return BackupProblem::payloadTruncated;
    const int64_t cap = manifest.formatVersion == 3 ? lim::kContainerPayloadBytes : lim::kDatabaseBytes;
    if (payloadLength > cap) return BackupProblem::mediaTooLarge;

    {
      Sha256 hash;
      std::vector<char> buffer(kChunk);
      for (int64_t offset = payloadStart; offset < fileLength;) {
        const size_t step = static_cast<size_t>(std::min<int64_t>(fileLength - offset, static_cast<int64_t>(kChunk)));
        readAt(fd.get(), offset, buffer.data(), step);
        hash.update(buffer.data(), step);
        offset += static_cast<int64_t>(step);
      }
      if (hash.hexDigest() != manifest.payloadSha256) return BackupProblem::checksumMismatch;
    }

    std::optional<QByteArray> plaintext;
    if (manifest.encryption) {
      if (!passphrase || passphrase->isEmpty()) return BackupProblem::passphraseRequired;
      QByteArray stored(static_cast<qsizetype>(payloadLength), '\0');
      readAt(fd.get(), payloadStart, stored.data(), static_cast<size_t>(payloadLength));
      plaintext = decryptBackupPayload(stored, *manifest.encryption, *passphrase);
      if (!plaintext) return BackupProblem::passphraseWrong;
    }

    DecodedArchive archive;
    try {
      std::optional<ContainerReader> reader;
      if (plaintext) {
        reader.emplace(*plaintext);
      } else {
        reader.emplace(fd.get(), payloadStart, fileLength);
      }
      if (manifest.formatVersion == 3) {
        decodeContainerInto(*reader, manifest.mediaEntries, database, archive.media);
      } else {
        database.begin();
        reader->copyTo(reader->remaining(), database);
      }
      if (!database.looksLikeSqlite()) {
        database.discard();
        return BackupProblem::payloadNotSqlite;
      }
      database.finish();
    } catch (...) {
      database.discard();
      throw;
    }
    archive.databaseBytes = database.takeBytes();
    archive.preferences = filterBusinessPreferences(manifest.preferences);
    archive.manifest = std::move(manifest);
    return archive;
  } catch (const BackupProblem& problem) {
    return problem;
  } catch (const FormatError&) {
    return BackupProblem::manifestMalformed;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return BackupProblem::backupUnreadable;
  }
}

void streamContainerHeader(const ByteSink& sink, int64_t databaseBytes, size_t count) {
  sink(kMagic, 8);
  appendUint32(sink, static_cast<uint32_t>(databaseBytes));
  appendUint32(sink, static_cast<uint32_t>(count));
}

void streamImages(const BackupMedia& media, const ByteSink& sink) {
  for (const auto& [name, bytes] : media) {
    const QByteArray ascii = name.toLatin1();
    appendUint32(sink, static_cast<uint32_t>(ascii.size()));
    appendUint32(sink, static_cast<uint32_t>(bytes.size()));
    sink(ascii.constData(), static_cast<size_t>(ascii.size()));
    sink(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
}

std::vector<BackupMediaEntry> describeAll(const BackupMedia& media) {
  std::vector<BackupMediaEntry> entries;
  entries.reserve(media.size());
  for (const auto& [name, bytes] : media) {
    entries.push_back(BackupMediaEntry{name, bytes.size(), Sha256::hexOf(bytes)});
  }
  checkBackupMediaEntries(entries);
  return entries;
}

}  // namespace

QString backupKindName(BackupKind kind) {
  switch (kind) {
    case BackupKind::manual: return QStringLiteral("manual");
    case BackupKind::scheduled: return QStringLiteral("scheduled");
    case BackupKind::preRestore: return QStringLiteral("pre_restore");
  }
  return QStringLiteral("manual");
}

std::optional<BackupKind> parseBackupKind(const QString& name) {
  for (BackupKind kind : {BackupKind::manual, BackupKind::scheduled, BackupKind::preRestore}) {
    if (backupKindName(kind) == name) return kind;
  }
  return std::nullopt;
}

OrderedJson BackupMediaEntry::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["name"] = name;
  json["bytes"] = bytes;
  json["sha256"] = sha256;
  return json;
}

OrderedJson BackupEncryption::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["algorithm"] = algorithm;
  json["kdf"] = kdf;
  json["iterations"] = iterations;
  json["salt"] = salt;
  json["nonce"] = nonce;
  json["mac"] = mac;
  return json;
}

int64_t BackupManifest::totalRows() const {
  int64_t sum = 0;
  for (const auto& [table, count] : rowCounts) sum += count;
  return sum;
}

int64_t BackupManifest::mediaBytes() const {
  int64_t sum = 0;
  for (const BackupMediaEntry& entry : mediaEntries) sum += entry.bytes;
  return sum;
}

OrderedJson BackupManifest::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["formatVersion"] = formatVersion;
  json["appVersion"] = appVersion;
  json["schemaVersion"] = schemaVersion;
  json["createdAt"] = createdAt.toLocal().toIso8601();
  json["payloadSha256"] = payloadSha256;
  json["payloadBytes"] = payloadBytes;
  OrderedJson counts = OrderedJson::object();
  for (const auto& [table, count] : rowCounts) counts[table.toStdString()] = count;
  json["rowCounts"] = counts;
  json["kind"] = backupKindName(kind);
  OrderedJson prefs = OrderedJson::object();
  for (const auto& [key, value] : preferences) {
    std::visit([&](const auto& v) { prefs[key.toStdString()] = v; }, value);
  }
  json["preferences"] = prefs;
  if (encryption) json["encryption"] = encryption->toJson();
  if (formatVersion == 3) {
    json["mediaCount"] = mediaEntries.size();
    json["mediaBytes"] = mediaBytes();
    OrderedJson entries = OrderedJson::array();
    for (const BackupMediaEntry& entry : mediaEntries) entries.push_back(entry.toJson());
    json["mediaEntries"] = entries;
    OrderedJson missing = OrderedJson::array();
    for (const QString& reference : missingMedia) missing.push_back(reference);
    json["missingMedia"] = missing;
    json["missingMediaCount"] = missingMediaCount;
  }
  return json;
}

QByteArray BackupManifest::encode() const { return QByteArray::fromStdString(toJson().dump()); }

QByteArray encodeBackupArchive(const BackupManifest& manifest, const QByteArray& payload) {
  QByteArray archive = manifest.encode();
  archive.reserve(archive.size() + 1 + payload.size());
  archive.append('\n');
  archive.append(payload);
  return archive;
}

DecodeResult decodeBackupArchive(const QString& path, const std::optional<QString>& passphrase) {
  DatabaseOutput memory;
  return decode(path, passphrase, memory);
}

DecodeResult decodeBackupArchiveToFile(const QString& path, const std::optional<QString>& passphrase,
                                       const QString& databaseFile) {
  DatabaseOutput file(databaseFile);
  return decode(path, passphrase, file);
}

DecodeResult checkBackupArchive(const QString& path, const std::optional<QString>& passphrase) {
  DatabaseOutput check = DatabaseOutput::checkOnly();
  return decode(path, passphrase, check);
}

bool isBackupMediaName(const QString& name) {
  if (name.startsWith(QLatin1String("resource_images/"))) {
    return ManagedMediaStore::isManagedReferenceOf(ManagedMediaKind::resourceImage, QStringLiteral("media/") + name);
  }
  return ManagedMediaStore::isManagedReferenceOf(ManagedMediaKind::productImage, QStringLiteral("media/product_images/") + name);
}

std::vector<BackupMediaEntry> parseBackupMediaEntries(const OrderedJson& value) {
  if (!value.is_array() || static_cast<int64_t>(value.size()) > lim::kMediaEntries) fail(BackupProblem::mediaInvalid);
  std::vector<BackupMediaEntry> entries;
  QSet<QString> seen;
  int64_t runningSum = 0;
  for (const OrderedJson& item : value) {
    if (!item.is_object()) fail(BackupProblem::mediaInvalid);
    const OrderedJson* name = findMember(item, "name");
    const OrderedJson* sha = findMember(item, "sha256");
    const OrderedJson* bytes = findMember(item, "bytes");
    const auto size = bytes == nullptr ? std::nullopt : asInteger(*bytes);
    if (name == nullptr || !name->is_string() || sha == nullptr || !sha->is_string() || !size) fail(BackupProblem::mediaInvalid);
    BackupMediaEntry entry{QString::fromStdString(name->get<std::string>()), *size,
                           QString::fromStdString(sha->get<std::string>())};
    checkEntry(entry, seen, runningSum);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void checkBackupMediaEntries(const std::vector<BackupMediaEntry>& entries) {
  if (static_cast<int64_t>(entries.size()) > lim::kMediaEntries) fail(BackupProblem::mediaInvalid);
  QSet<QString> seen;
  int64_t runningSum = 0;
  for (const BackupMediaEntry& entry : entries) checkEntry(entry, seen, runningSum);
}

BackupMediaEntry describeBackupMedia(const QString& name, const QByteArray& bytes) {
  BackupMediaEntry entry{name, bytes.size(), Sha256::hexOf(bytes)};
  if (!isBackupMediaName(name) || entry.sha256 != fileHashPart(name)) fail(BackupProblem::mediaInvalid);
  QSet<QString> seen;
  int64_t sum = 0;
  checkEntry(entry, seen, sum);
  return entry;
}

QByteArray encodeBackupContainer(const QByteArray& database, const BackupMedia& media) {
  if (database.size() > lim::kDatabaseBytes) fail(BackupProblem::mediaTooLarge);
  describeAll(media);
  QByteArray out;
  const ByteSink sink = [&](const char* data, size_t size) { out.append(data, static_cast<qsizetype>(size)); };
  streamContainerHeader(sink, database.size(), media.size());
  out.append(database);
  streamImages(media, sink);
  return out;
}

std::pair<QByteArray, BackupMedia> decodeBackupContainer(const QByteArray& container,
                                                        const std::vector<BackupMediaEntry>& entries) {
  ContainerReader reader(container);
  DatabaseOutput database;
  BackupMedia media;
  try {
    decodeContainerInto(reader, entries, database, media);
  } catch (const FormatError&) {
    fail(BackupProblem::manifestMalformed);
  }
  return {database.takeBytes(), std::move(media)};
}

std::optional<QByteArray> decryptBackupPayload(const QByteArray& payload, const BackupEncryption& encryption,
                                               const QString& passphrase) {
  const auto decode64 = [](const QString& text) {
    return QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  };
  const auto salt = decode64(encryption.salt);
  const auto nonce = decode64(encryption.nonce);
  const auto tag = decode64(encryption.mac);
  if (!salt || !nonce || !tag || nonce.decoded.size() != lim::kNonceBytes || tag.decoded.size() != lim::kTagBytes ||
      encryption.iterations <= 0 || encryption.iterations > lim::kMaxIterations) {
    return std::nullopt;
  }
  unsigned char key[32];
  const QByteArray secret = passphrase.toUtf8();
  if (PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(salt.decoded.constData()), static_cast<int>(salt.decoded.size()),
                        static_cast<int>(encryption.iterations), EVP_sha256(), sizeof key, key) != 1) {
    return std::nullopt;
  }
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (context == nullptr) return std::nullopt;
  QByteArray plain(payload.size(), '\0');
  int length = 0;
  int finalLength = 0;
  const bool ok =
      EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, lim::kNonceBytes, nullptr) == 1 &&
      EVP_DecryptInit_ex(context, nullptr, nullptr, key, reinterpret_cast<const unsigned char*>(nonce.decoded.constData())) == 1 &&
      EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(plain.data()), &length,
                        reinterpret_cast<const unsigned char*>(payload.constData()), static_cast<int>(payload.size())) == 1 &&
      EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, lim::kTagBytes,
                          const_cast<char*>(tag.decoded.constData())) == 1 &&
      EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(plain.data()) + length, &finalLength) == 1;
  EVP_CIPHER_CTX_free(context);
  OPENSSL_cleanse(key, sizeof key);
  if (!ok) return std::nullopt;
  plain.resize(length + finalLength);
  return plain;
}

int64_t ContainerPlan::containerBytes() const {
  int64_t total = 16 + databaseBytes;
  for (const BackupMediaEntry& entry : entries) total += 8 + entry.name.size() + entry.bytes;
  return total;
}

ContainerPlan planBackupContainer(const QString& databaseFile, const BackupMedia& media) {
  struct stat info {};
  if (::stat(databaseFile.toLocal8Bit().constData(), &info) != 0) throwErrno("stat " + databaseFile.toStdString());
  if (info.st_size > lim::kDatabaseBytes) fail(BackupProblem::mediaTooLarge);
  return ContainerPlan{databaseFile, info.st_size, &media, describeAll(media)};
}

void streamBackupContainer(const ContainerPlan& plan, const ByteSink& sink) {
  streamContainerHeader(sink, plan.databaseBytes, plan.media->size());
  Fd fd(::open(plan.databaseFile.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throwErrno("open " + plan.databaseFile.toStdString());
  std::vector<char> buffer(kChunk);
  int64_t offset = 0;
  while (offset < plan.databaseBytes) {
    const size_t step = static_cast<size_t>(std::min<int64_t>(plan.databaseBytes - offset, static_cast<int64_t>(kChunk)));
    readAt(fd.get(), offset, buffer.data(), step);
    sink(buffer.data(), step);
    offset += static_cast<int64_t>(step);
  }
  char probe = 0;
  if (::pread(fd.get(), &probe, 1, static_cast<off_t>(offset)) != 0) throw std::runtime_error("database copy changed while archiving");
  streamImages(*plan.media, sink);
}

}  // namespace orvanta
