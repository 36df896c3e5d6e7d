/*
 * Persists a prepared restore as a small JSON file and recovers it at a later start. Writing goes
 * through a temporary file and a ready file before the final marker name, so the two later names
 * are only given to content already flushed. Resolving gathers the marker and ready files, parses
 * each strictly, sets unreadable ones aside, and settles on one marker or reports a conflict. The
 * store keeps no state besides the layout; the files in the restore folder are the state, and the
 * final marker name is the one that counts as pending.
 */
#include "core/backup/pending_restore_store.h"

#include "core/utils/ordered_json.h"

#include "core/backup/database_file_ops.h"
#include "core/backup/iso_date_time.h"
#include "core/utils/logger.h"
#include "core/utils/no_replace_rename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace orvanta {

namespace {

// The id is passed to the layout to derive file and folder paths, so the pattern admits no slash
// or dot.
const QRegularExpression& markerIdPattern() {
  static const QRegularExpression pattern(
      QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  return pattern;
}

// Failure becomes a BackupFileError carrying the errno text and the target path, which lets
// callers treat it like the other file faults.
void renameOrThrow(const QString& from, const QString& to, bool mayReplace) {
  const QByteArray source = from.toLocal8Bit();
  const QByteArray target = to.toLocal8Bit();
  const int rc = mayReplace ? ::rename(source.constData(), target.constData()) : renameNoReplace(source, target);
  if (rc != 0) throw BackupFileError(std::string("rename failed (") + std::strerror(errno) + ")", to);
}

// A rename or unlink is durable only once its folder is flushed. By then the change has already
// taken effect, so a failed flush is logged and does not undo or fail the operation.
void syncFolderQuietly(const QString& folder) {
  try {
    fsyncPath(folder.toLocal8Bit(), O_RDONLY | O_DIRECTORY);
  } catch (const std::exception& e) {
    Logger::warning(QStringLiteral("Could not flush the restore area"), QString::fromUtf8(e.what()));
  }
}

// A missing key and a value of another type both give none, so parse needs a single test for
// either.
std::optional<QString> stringOf(const OrderedJson& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

// Rethrows the stored exception to sort it by type. write() uses the answer to decide between
// reporting a problem and letting the exception pass up.
bool isFileError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const BackupFileError&) {
    return true;
  } catch (const std::system_error&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// resolve() also compares markers by this text, so a field left out here would be neither restored
// by parse() nor noticed as a disagreement between two files.
OrderedJson PendingRestoreMarker::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["id"] = id;
  json["stagedPath"] = stagedPath;
  json["stagedSha256"] = stagedSha256;
  json["createdAt"] = createdAt.toLocal().toIso8601();
  json["appVersion"] = appVersion;
  json["schemaVersion"] = schemaVersion;
  json["kind"] = backupKindName(kind);
  OrderedJson prefs = OrderedJson::object();
  for (const auto& [key, value] : preferences) {
    // Each value keeps its own JSON type (text, integer, decimal or flag), because parse() checks
    // that type against the allowlist.
    std::visit([&prefs, name = key.toStdString()](const auto& v) { prefs[name] = v; }, value);
  }
  json["preferences"] = prefs;
  json["requestingUserId"] = requestingUserId ? OrderedJson(*requestingUserId) : OrderedJson(nullptr);
  json["requestedAt"] = requestedAt.toLocal().toIso8601();
  OrderedJson counts = OrderedJson::object();
  for (const auto& [table, count] : rowCounts) counts[table.toStdString()] = count;
  json["rowCounts"] = counts;
  OrderedJson entries = OrderedJson::array();
  for (const BackupMediaEntry& entry : mediaEntries) entries.push_back(entry.toJson());
  json["mediaEntries"] = entries;
  OrderedJson missing = OrderedJson::array();
  for (const QString& name : missingMedia) missing.push_back(name);
  json["missingMedia"] = missing;
  return json;
}

// Fills a marker step by step but answers it only when every check passes; one bad field rejects
// the whole. The requesting user, media entries and missing media may be absent, the other
// top-level fields may not.
std::optional<PendingRestoreMarker> PendingRestoreStore::parse(const OrderedJson& json) const {
  if (!json.is_object()) return std::nullopt;
  PendingRestoreMarker marker;
  const auto id = stringOf(json, "id");
  // Checked before anything else uses the id, since the expected staged path below is derived from
  // it.
  if (!id || !markerIdPattern().match(*id).hasMatch()) return std::nullopt;
  marker.id = *id;
  const auto stagedPath = stringOf(json, "stagedPath");
  const auto sha = stringOf(json, "stagedSha256");
  const auto createdAt = stringOf(json, "createdAt");
  const auto appVersion = stringOf(json, "appVersion");
  // A SHA-256 written in hex has 64 characters.
  if (!stagedPath || !sha || sha->size() != 64 || !createdAt || !appVersion) return std::nullopt;
  const auto schema = json.find("schemaVersion");
  if (schema == json.end() || !schema->is_number_integer()) return std::nullopt;
  const auto kind = stringOf(json, "kind");
  const auto requestedAt = stringOf(json, "requestedAt");
  if (!kind || !requestedAt) return std::nullopt;
  const auto preferences = json.find("preferences");
  const auto counts = json.find("rowCounts");
  if (preferences == json.end() || !preferences->is_object() || counts == json.end() || !counts->is_object()) return std::nullopt;
  const auto user = json.find("requestingUserId");
  if (user != json.end() && !user->is_null() && !user->is_string()) return std::nullopt;
  const auto parsedKind = parseBackupKind(*kind);
  if (!parsedKind) return std::nullopt;
  // The staged path names this id's staged file, and nothing outside the restore area.
  const QString expected = normalisedAbsolute(layout_.stagedFile(marker.id));
  // The path must already be in its cleaned form: "/a/b/../c" is refused because cleanPath turns
  // it into "/a/c", even if that were the expected file.
  if (!QFileInfo(*stagedPath).isAbsolute() || QDir::cleanPath(*stagedPath) != *stagedPath || *stagedPath != expected ||
      !layout_.isInsideRestore(*stagedPath)) {
    return std::nullopt;
  }
  const auto created = parseIsoDateTime(*createdAt);
  const auto requested = parseIsoDateTime(*requestedAt);
  if (!created || !requested) return std::nullopt;
  // Walking the allowlist instead of the JSON drops unknown keys and puts the preferences in
  // allowlist order. An absent key is skipped, whereas a present one of the wrong type rejects the
  // marker.
  for (const AllowlistedPreference& entry : kBusinessPreferenceAllowlist) {
    const auto found = preferences->find(entry.key);
    if (found == preferences->end()) continue;
    const QString key = QString::fromLatin1(entry.key);
    switch (entry.kind) {
      case PreferenceValueKind::text:
        if (!found->is_string()) return std::nullopt;
        marker.preferences.emplace_back(key, QString::fromStdString(found->get<std::string>()));
        break;
      case PreferenceValueKind::integer:
        if (!found->is_number_integer()) return std::nullopt;
        marker.preferences.emplace_back(key, found->get<int64_t>());
        break;
      case PreferenceValueKind::decimal:
        // Whole numbers are accepted too, so 5 is read as 5.0; the integer case above is stricter
        // and refuses 5.0.
        if (!found->is_number()) return std::nullopt;
        marker.preferences.emplace_back(key, found->get<double>());
        break;
      case PreferenceValueKind::flag:
        if (!found->is_boolean()) return std::nullopt;
        marker.preferences.emplace_back(key, found->get<bool>());
        break;
    }
  }
  for (const auto& [table, count] : counts->items()) {
    if (!count.is_number_integer()) return std::nullopt;
    marker.rowCounts.emplace_back(QString::fromStdString(table), count.get<int64_t>());
  }
  if (const auto media = json.find("mediaEntries"); media != json.end()) {
    try {
      marker.mediaEntries = parseBackupMediaEntries(*media);
    } catch (const BackupProblem&) {
      return std::nullopt;
    }
  }
  if (const auto missing = json.find("missingMedia"); missing != json.end()) {
    if (!missing->is_array()) return std::nullopt;
    for (const auto& name : *missing) {
      if (!name.is_string()) return std::nullopt;
      marker.missingMedia << QString::fromStdString(name.get<std::string>());
    }
  }
  marker.stagedPath = *stagedPath;
  marker.stagedSha256 = *sha;
  marker.createdAt = *created;
  marker.appVersion = *appVersion;
  marker.schemaVersion = schema->get<int64_t>();
  marker.kind = *parsedKind;
  marker.requestingUserId = user != json.end() && user->is_string() ? std::optional(QString::fromStdString(user->get<std::string>()))
                                                                    : std::nullopt;
  marker.requestedAt = *requested;
  return marker;
}

// Every failure, from a file that cannot be opened to a failed check, ends as none, which makes
// resolve() quarantine the file.
std::optional<PendingRestoreMarker> PendingRestoreStore::read(const QString& file) const {
  try {
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) return std::nullopt;
    // A marker is a few kilobytes; anything far larger is no marker of ours.
    if (source.size() > 4 * 1024 * 1024) return std::nullopt;
    // With exceptions turned off, malformed text yields a discarded value, tested on the next
    // line.
    const OrderedJson json = OrderedJson::parse(source.readAll().toStdString(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return parse(json);
  } catch (...) {
    return std::nullopt;
  }
}

QStringList PendingRestoreStore::readyFiles() const {
  QStringList files;
  const QDir restore(layout_.restoreDirectory());
  // QDir::System is needed to list links whose target does not exist.
  for (const QFileInfo& entry : restore.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    const QString name = entry.fileName();
    if (!entry.isDir() && name.startsWith(QLatin1String("pending-restore.")) && name.endsWith(QLatin1String(".ready.json"))) {
      files << entry.filePath();
    }
  }
  return files;
}

// Moves the marker from temporary to ready to final name. A stop before the first rename leaves a
// temporary file that resolve() does not look at; a stop between the renames leaves a complete
// ready file that resolve() can promote.
std::optional<BackupProblem> PendingRestoreStore::write(const PendingRestoreMarker& marker) const {
  const QString restore = layout_.restoreDirectory();
  if (!QDir().mkpath(restore)) throw BackupFileError("could not create folder", restore);
  if (!markerIdPattern().match(marker.id).hasMatch()) return BackupProblem::markerInvalid;
  const QString temp = layout_.markerTemp(marker.id);
  const QString ready = layout_.readyMarker(marker.id);
  try {
    // O_TRUNC reuses a leftover temporary file of the same id, while O_NOFOLLOW makes the open
    // fail if a link sits at that path.
    writeFileFlushed(temp, QByteArray::fromStdString(marker.toJson().dump()), O_TRUNC | O_NOFOLLOW);
    // A ready file left by an earlier attempt with this id would block the rename below, which
    // must not replace its target.
    removeFileIfPresent(ready);
    renameOrThrow(temp, ready, false);
    // The check runs once our own ready file is in place, so exactly one is expected. With a
    // second one the count is 2, and ours is withdrawn while the other stays.
    if (existsNoFollow(layout_.markerFile()) || readyFiles().size() != 1) {
      removeFileIfPresent(ready);
      return BackupProblem::alreadyPending;
    }
    renameOrThrow(ready, layout_.markerFile(), false);
    syncFolderQuietly(restore);
    return std::nullopt;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!isFileError(error)) throw;
    Logger::error(QStringLiteral("Could not write restore marker"), describeException(error));
    // Results of unlink are ignored: either file may not exist, and a failed cleanup must not hide
    // the problem being reported.
    for (const QString& file : {temp, ready}) {
      ::unlink(file.toLocal8Bit().constData());
    }
    return BackupProblem::restoreFailed;
  }
}

void PendingRestoreStore::quarantine(const QString& file) const {
  // The name does not end in ".ready.json", so readyFiles() will not pick the file up again; the
  // microsecond time keeps successive names apart.
  const QString target = QDir(layout_.restoreDirectory())
                             .filePath(QStringLiteral("pending-restore.invalid-%1.json").arg(DateTime::now().microsecondsSinceEpoch()));
  try {
    renameOrThrow(file, target, false);
    Logger::warning(QStringLiteral("Quarantined unreadable restore marker ") + file);
  } catch (const BackupFileError& e) {
    // The file stays where it is when the rename fails, so the next resolve() meets it again.
    Logger::error(QStringLiteral("Could not quarantine restore marker"), QString::fromUtf8(e.what()));
  }
}

// Reads the final marker first, then the ready files. No restore folder or no candidates gives an
// empty resolution. Readable markers must agree entirely before any of them is promoted or
// deleted.
MarkerResolution PendingRestoreStore::resolve() const {
  MarkerResolution resolution;
  if (!QFileInfo(layout_.restoreDirectory()).isDir()) return resolution;
  QStringList candidates;
  if (existsNoFollow(layout_.markerFile())) candidates << layout_.markerFile();
  candidates << readyFiles();
  if (candidates.isEmpty()) return resolution;
  std::vector<PendingRestoreMarker> readable;
  for (const QString& file : candidates) {
    if (auto marker = read(file)) {
      readable.push_back(std::move(*marker));
    } else {
      quarantine(file);
      resolution.quarantined = true;
    }
  }
  if (readable.empty()) return resolution;
  const std::string first = readable.front().toJson().dump();
  for (const PendingRestoreMarker& other : readable) {
    // Two different requests give no basis for choosing one, so no marker is answered and the
    // readable files stay in place.
    if (other.toJson().dump() != first) return MarkerResolution{std::nullopt, false, true};
  }
  const PendingRestoreMarker& marker = readable.front();
  const QString ready = layout_.readyMarker(marker.id);
  // A final marker makes the ready copy redundant. Without one, the ready file is promoted, which
  // completes a write stopped between its renames and also covers a final marker that was just
  // quarantined.
  if (existsNoFollow(layout_.markerFile())) {
    removeFileIfPresent(ready);
  } else if (existsNoFollow(ready)) {
    try {
      renameOrThrow(ready, layout_.markerFile(), false);
      syncFolderQuietly(layout_.restoreDirectory());
    } catch (const BackupFileError& e) {
      // Failed promotion is not fatal: the content was already read, so the marker is still
      // answered, and the ready file remains for another attempt.
      Logger::error(QStringLiteral("Could not promote ready restore marker"), QString::fromUtf8(e.what()));
    }
  }
  resolution.marker = marker;
  return resolution;
}

// The marker files go first and the folder is flushed before the media are removed, so a stop in
// between leaves spare media rather than a marker whose media are gone. A marker file that cannot
// be deleted throws; media that cannot be removed are only logged.
void PendingRestoreStore::deleteMarker(const PendingRestoreMarker& marker) const {
  removeFileIfPresent(layout_.markerFile());
  removeFileIfPresent(layout_.readyMarker(marker.id));
  removeFileIfPresent(layout_.markerTemp(marker.id));
  syncFolderQuietly(layout_.restoreDirectory());
  const QString media = layout_.stagedMediaDirectory(marker.id);
  if (!removeTree(media)) {
    Logger::warning(QStringLiteral("Could not remove staged restore media"), media);
  }
}

}  // namespace orvanta
