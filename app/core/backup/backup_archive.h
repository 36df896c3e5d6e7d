#pragma once

#include "core/backup/backup_problem.h"
#include "core/backup/business_preferences.h"
#include "core/utils/date_time.h"
#include "core/utils/ordered_json_fwd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace orvanta {

// The backup archive file: one line of compact JSON (the manifest, at most 65,535 bytes), the
// byte 0x0A, then the payload. Version 3 (the one written) carries the media container below;
// versions 1 and 2 (read only) carry the SQLite file itself. A protected payload (read only) is
// the AES-256-GCM ciphertext of that, keyed by PBKDF2-HMAC-SHA256 over a passphrase.
//
// Media container, integers unsigned big-endian: "QRMEDIA3", database length D (32 bits), image
// count N (32 bits), the database, then per image: name length, image length (32 bits each), the
// ASCII name, the bytes. A database of 4,294,967,295 bytes or more is written with D = 0xFFFFFFFF
// and its length as a 64-bit number right after N, the database then starting at offset 24; any
// smaller one keeps the 16-byte header, so an archive whose database fits the first readers'
// 512 MiB is the very file they wrote.
//
// The manifest's own checksum: an archive written now ends its manifest line with the member
// ,"manifestSha256":"<64 lower-case hex>" whose value is the SHA-256 of the line without that
// member. With "payloadSha256" inside it, the whole file is covered. Readers that predate it
// ignore the key; an archive without it (written before) is read as before.

namespace backup_limits {
inline constexpr int64_t kManifestBytes = 65'535;
inline constexpr int64_t kSeparatorSearch = 65'536;
// The database part is bounded only by what SQLite can hold (its largest page count times its
// largest page size); it is streamed, never held in memory. The images are held in memory, so
// they keep their limits.
inline constexpr int64_t kDatabaseBytes = 4'294'967'294LL * 65'536;
// D's mark of the 64-bit form, and the smallest length written in it.
inline constexpr uint32_t kWideLengthMark = 0xFFFF'FFFFu;
inline constexpr int64_t kImageBytes = 5'242'880;
inline constexpr int64_t kMediaBytes = 134'217'728;
inline constexpr int64_t kMediaEntries = 256;
inline constexpr int64_t kNameLength = 85;
inline constexpr int64_t kContainerPayloadBytes = kDatabaseBytes + kMediaBytes + 32'768 + 8;
inline constexpr int64_t kMissingListed = 50;
inline constexpr int kMinSchemaVersion = 15;
inline constexpr int kMaxSchemaVersion = 30;
// Bounds of the passphrase envelope, so a crafted header can neither hang the key derivation
// nor weaken the authentication.
inline constexpr int64_t kMaxIterations = 10'000'000;
inline constexpr int kMinSaltBytes = 16;
inline constexpr int kNonceBytes = 12;
inline constexpr int kTagBytes = 16;
}  // namespace backup_limits

enum class BackupKind { manual, scheduled, preRestore };
[[nodiscard]] QString backupKindName(BackupKind kind);  // "manual", "scheduled", "pre_restore"
[[nodiscard]] std::optional<BackupKind> parseBackupKind(const QString& name);

struct BackupMediaEntry {
  QString name;  // "<sha256>.<ext>" or "resource_images/<sha256>.<ext>"
  int64_t bytes = 0;
  QString sha256;

  [[nodiscard]] OrderedJson toJson() const;
  friend bool operator==(const BackupMediaEntry&, const BackupMediaEntry&) = default;
};

struct BackupEncryption {
  QString algorithm;
  QString kdf;
  int64_t iterations = 0;
  QString salt;   // standard base64
  QString nonce;  // standard base64, 12 bytes
  QString mac;    // standard base64, the 16-byte GCM tag

  [[nodiscard]] OrderedJson toJson() const;
  friend bool operator==(const BackupEncryption&, const BackupEncryption&) = default;
};

using RowCounts = std::vector<std::pair<QString, int64_t>>;  // in table-name order
using BackupMedia = std::vector<std::pair<QString, QByteArray>>;  // archive name -> bytes, in order

struct BackupManifest {
  int64_t formatVersion = 3;
  QString appVersion = QStringLiteral("1.0.0");
  int64_t schemaVersion = 30;
  DateTime createdAt;
  QString payloadSha256;
  int64_t payloadBytes = 0;
  RowCounts rowCounts;
  BackupKind kind = BackupKind::manual;
  BusinessPreferenceMap preferences;
  std::optional<BackupEncryption> encryption;
  std::vector<BackupMediaEntry> mediaEntries;
  QStringList missingMedia;
  int64_t missingMediaCount = 0;

  [[nodiscard]] int64_t totalRows() const;
  [[nodiscard]] int64_t mediaBytes() const;
  // Keys in the written order; the media keys only for version 3, "encryption" only when set.
  [[nodiscard]] OrderedJson toJson() const;
  // The compact JSON text as UTF-8 bytes, sealed with its "manifestSha256" as the last member.
  [[nodiscard]] QByteArray encode() const;
  friend bool operator==(const BackupManifest&, const BackupManifest&) = default;
};

struct DecodedArchive {
  BackupManifest manifest;  // preferences as read
  QByteArray databaseBytes;  // empty when the database was written to a file instead
  BusinessPreferenceMap preferences;  // after the allowlist filter
  BackupMedia media;  // empty for versions 1 and 2
};

using DecodeResult = std::variant<DecodedArchive, BackupProblem>;

// `line` (a manifest's JSON text) with its "manifestSha256" member appended.
[[nodiscard]] QByteArray sealManifestLine(const QByteArray& line);
// Whether a manifest line read from an archive passes its own checksum: true for a line without
// the member (an archive written before it existed), false for one whose member is misplaced,
// repeated or does not match.
[[nodiscard]] bool manifestSealHolds(const QByteArray& line);

// The archive bytes: the manifest's text, 0x0A, the payload. Checks nothing.
[[nodiscard]] QByteArray encodeBackupArchive(const BackupManifest& manifest, const QByteArray& payload);

// Reads and checks an archive in the documented order; the first failing check decides the
// problem. Never throws for a fault of the archive. Blocking: call it off the user-interface
// thread. The payload is hashed as a stream before anything else of it is kept.
[[nodiscard]] DecodeResult decodeBackupArchive(const QString& path, const std::optional<QString>& passphrase);
// The same, but the database goes to `databaseFile` (created or replaced, flushed) instead of
// memory, so a large archive is checked without holding its database; databaseBytes stays empty.
// The file is removed again when the archive is refused.
[[nodiscard]] DecodeResult decodeBackupArchiveToFile(const QString& path, const std::optional<QString>& passphrase,
                                                     const QString& databaseFile);
// The same checks, with the database checked as it passes but kept nowhere; databaseBytes stays
// empty.
[[nodiscard]] DecodeResult checkBackupArchive(const QString& path, const std::optional<QString>& passphrase);

// Throws BackupProblem (MEDIA_TOO_LARGE, MEDIA_INVALID).
[[nodiscard]] QByteArray encodeBackupContainer(const QByteArray& database, const BackupMedia& media);
// Throws BackupProblem.
[[nodiscard]] std::pair<QByteArray, BackupMedia> decodeBackupContainer(const QByteArray& container,
                                                                      const std::vector<BackupMediaEntry>& entries);

// Checks a JSON list of media entries; throws MEDIA_INVALID or MEDIA_TOO_LARGE.
[[nodiscard]] std::vector<BackupMediaEntry> parseBackupMediaEntries(const OrderedJson& value);
// The same rules over typed entries (what is written must pass what is read).
void checkBackupMediaEntries(const std::vector<BackupMediaEntry>& entries);
// The entry for one image (name, length, SHA-256), checked by the entry rules; MEDIA_INVALID
// for a name that is not a managed name or whose hash part is not the bytes' hash.
[[nodiscard]] BackupMediaEntry describeBackupMedia(const QString& name, const QByteArray& bytes);
// Whether `name` is an archive image name ("media/product_images/" + name, or "media/" + name for
// a "resource_images/" name, is a managed reference of that kind).
[[nodiscard]] bool isBackupMediaName(const QString& name);

// The plaintext, or none when anything fails (bad base64, wrong key, failed authentication).
[[nodiscard]] std::optional<QByteArray> decryptBackupPayload(const QByteArray& payload, const BackupEncryption& encryption,
                                                            const QString& passphrase);

// Streams a version 3 archive to a sink: the database comes from a file of `databaseBytes`
// length, the images from memory. The writer hashes the container as it writes it, so the
// database is never held whole.
struct ContainerPlan {
  QString databaseFile;
  int64_t databaseBytes = 0;
  const BackupMedia* media = nullptr;
  std::vector<BackupMediaEntry> entries;
  [[nodiscard]] int64_t containerBytes() const;
};
using ByteSink = std::function<void(const char*, size_t)>;
// Checks the limits and the entries (throws BackupProblem).
[[nodiscard]] ContainerPlan planBackupContainer(const QString& databaseFile, const BackupMedia& media);
// Throws std::system_error for a file that cannot be read, std::runtime_error when the database
// file changed length.
void streamBackupContainer(const ContainerPlan& plan, const ByteSink& sink);

}  // namespace orvanta
