/*
 * Turns a backup manifest into the single JSON line that opens an archive, and adds or checks the
 * checksum that line carries of itself. encode() builds the text through toJson() and passes it to
 * sealManifestLine(); manifestSealHolds() undoes that step on a line read back and hashes what is
 * left. Both rely on the seal being the last member and of fixed length, so its place can be
 * counted from the end of the line.
 */
#include "core/backup/backup_archive.h"

#include "core/backup/sha256.h"
#include "core/utils/ordered_json.h"

#include <algorithm>

namespace orvanta {

QString backupKindName(BackupKind kind) {
  switch (kind) {
    case BackupKind::manual: return QStringLiteral("manual");
    case BackupKind::scheduled: return QStringLiteral("scheduled");
    case BackupKind::preRestore: return QStringLiteral("pre_restore");
  }
  return QStringLiteral("manual");
}

// Compares against the names backupKindName() gives, so writing and reading cannot drift apart. A
// new kind must be added to this list too, or its name would be written but refused on reading.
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
    // Each value is written as its own JSON type, which is what parseManifest() goes by when it
    // reads the preferences back.
    std::visit([&prefs, name = key.toStdString()](const auto& v) { prefs[name] = v; }, value);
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

QByteArray BackupManifest::encode() const { return sealManifestLine(QByteArray::fromStdString(toJson().dump())); }

namespace {

constexpr char kSealKey[] = "\"manifestSha256\":";
// Without the terminating zero that sizeof counts the key has 17 characters, so the whole seal
// member is 1 + 17 + 2 + 64 + 1 = 85 long.
constexpr qsizetype kSealKeyLength = sizeof(kSealKey) - 1;
constexpr qsizetype kHexLength = 64;
// ,"manifestSha256":"<hex>"} : the comma, the key, two quotes around the hex and the brace.
constexpr qsizetype kSealMemberLength = 1 + kSealKeyLength + 2 + kHexLength + 1;

bool isLowerHex(QByteArrayView text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

QByteArray sealManifestLine(const QByteArray& line) {
  if (!line.endsWith('}')) return line;
  // The hash covers the line with its closing brace and without the seal; the check has to rebuild
  // exactly this text.
  const QByteArray hash = Sha256::hexOf(line).toLatin1();
  QByteArray sealed = line.left(line.size() - 1);
  if (sealed.size() > 1) sealed.append(',');
  sealed.append(kSealKey, kSealKeyLength).append('"').append(hash).append("\"}");
  return sealed;
}

bool manifestSealHolds(const QByteArray& line) {
  // A key inside a JSON string has its quotes escaped, so the key text with its colon only
  // appears as an object key.
  const qsizetype first = line.indexOf(QByteArrayView(kSealKey, kSealKeyLength));
  if (first < 0) return true;
  // The added 1 stands for the opening brace. The second search starts just past the first hit, so
  // a repeated key is found.
  if (line.size() < kSealMemberLength + 1 || line.indexOf(QByteArrayView(kSealKey, kSealKeyLength), first + 1) >= 0) {
    return false;
  }
  // In a line of 500 characters the member starts at 415 with its comma, the key is at 416, the
  // opening quote at 433, the hash at 434 to 497, and the closing quote and brace at 498 and 499.
  const qsizetype member = line.size() - kSealMemberLength;
  if (first != member + 1 || line.at(member) != ',' || line.at(first + kSealKeyLength) != '"' ||
      !line.endsWith("\"}")) {
    return false;
  }
  const QByteArrayView hash = QByteArrayView(line).sliced(first + kSealKeyLength + 1, kHexLength);
  if (!isLowerHex(hash)) return false;
  // Puts back the brace that moved behind the seal, which gives the text sealManifestLine()
  // hashed.
  const QByteArray unsealed = line.left(member) + '}';
  return Sha256::hexOf(unsealed).toLatin1() == hash;
}

}  // namespace orvanta
