#include "core/backup/backup_archive.h"

#include "core/utils/ordered_json.h"

namespace orvanta {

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

QByteArray BackupManifest::encode() const { return QByteArray::fromStdString(toJson().dump()); }

}  // namespace orvanta
