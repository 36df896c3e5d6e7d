/*
 * Carries managed images from the media folders into a backup and back. For a backup,
 * collectBackupMedia reads the usable files and missingBackupMedia lists database references that
 * have no collected image. For a restore, stageBackupMedia writes the images to a folder of that
 * restore, verifyStagedMedia compares them with their recorded size and SHA-256, and
 * installBackupMedia verifies again and renames them into place. Collecting skips an unsuitable
 * file, whereas the restore steps throw. Paths are examined without following a link at their last
 * part, so a linked folder or image is not accepted.
 */
#include "core/backup/backup_media.h"

#include "core/backup/database_file_ops.h"
#include "core/backup/restore_layout.h"
#include "core/backup/sha256.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/media/managed_media_store.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace orvanta {

namespace lim = backup_limits;

namespace {

enum class EntryType { missing, directory, regular, other };

// lstat describes a link itself, so a link comes out as `other` even if it points to a regular
// file. Any lstat failure counts as missing.
EntryType typeOf(const QString& path) {
  struct stat info {};
  if (::lstat(path.toLocal8Bit().constData(), &info) != 0) return EntryType::missing;
  if (S_ISDIR(info.st_mode)) return EntryType::directory;
  if (S_ISREG(info.st_mode)) return EntryType::regular;
  return EntryType::other;
}

// Nothing there, or a directory; a link or a file is not.
bool isRealFolder(const QString& path) {
  const EntryType type = typeOf(path);
  return type == EntryType::missing || type == EntryType::directory;
}

// File names directly in `folder`, not following links, sorted.
QStringList listNames(const QString& folder) {
  QStringList names;
  DIR* dir = ::opendir(folder.toLocal8Bit().constData());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const QString name = QString::fromLocal8Bit(entry->d_name);
    if (name != QLatin1String(".") && name != QLatin1String("..")) names << name;
  }
  ::closedir(dir);
  // readdir promises no order. Sorting makes the collected order repeatable, and with it the
  // choice of files once a limit is reached.
  std::sort(names.begin(), names.end());
  return names;
}

// Reads a regular file without following a link at its place.
QByteArray readNoFollow(const QString& path) {
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open");
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // close may overwrite errno, so the read error is saved first.
      const int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), "read");
    }
    if (got == 0) break;
    bytes.append(buffer, got);
    // Stops soon after the limit is passed, so a file that keeps growing cannot fill memory. The
    // oversized result then fails the length comparison in collectBackupMedia.
    if (bytes.size() > lim::kImageBytes) break;
  }
  ::close(fd);
  return bytes;
}

// Creates one level only, so callers must go from parent to child.
void makeRealFolder(const QString& path) {
  if (!isRealFolder(path)) throw BackupProblem::mediaInvalid;
  if (typeOf(path) == EntryType::missing && ::mkdir(path.toLocal8Bit().constData(), 0700) != 0 && errno != EEXIST) {
    throw std::system_error(errno, std::generic_category(), "mkdir " + path.toStdString());
  }
  // Looks again because mkdir may have met EEXIST: whatever appeared there in the meantime must be
  // a directory.
  if (typeOf(path) != EntryType::directory) throw BackupProblem::mediaInvalid;
}

QString stagedPath(const RestoreLayout& layout, const QString& restoreId, const QString& name) {
  QString path = layout.stagedMediaDirectory(restoreId);
  for (const QString& part : name.split(QLatin1Char('/'))) path = QDir(path).filePath(part);
  return path;
}

QString installedPath(const RestoreLayout& layout, const QString& name) {
  // Only the last part of the name is used, since mediaDirectoryFor already picks the folder:
  // "resource_images/a.png" becomes "a.png" inside it.
  return QDir(layout.mediaDirectoryFor(name)).filePath(name.section(QLatin1Char('/'), -1));
}

}  // namespace

// Maps a reference stored in the database to the name its image has in a backup. A resource image
// ending in "/a.png" becomes "resource_images/a.png"; any other reference becomes plain "a.png".
QString backupMediaEntryName(const QString& reference) {
  const QString file = reference.section(QLatin1Char('/'), -1);
  if (ManagedMediaStore::isManagedReferenceOf(ManagedMediaKind::resourceImage, reference)) {
    return QStringLiteral("resource_images/") + file;
  }
  return file;
}

BackupMedia collectBackupMedia(const RestoreLayout& layout) {
  BackupMedia media;
  if (!isRealFolder(layout.dataDirectory()) || !isRealFolder(layout.mediaDirectory())) return media;
  int64_t total = 0;
  const std::pair<QString, QString> folders[] = {{layout.productImagesDirectory(), QString()},
                                                 {layout.resourceImagesDirectory(), QStringLiteral("resource_images/")}};
  for (const auto& [folder, prefix] : folders) {
    if (typeOf(folder) != EntryType::directory) continue;
    for (const QString& fileName : listNames(folder)) {
      const QString path = QDir(folder).filePath(fileName);
      const QString name = prefix + fileName;
      if (typeOf(path) != EntryType::regular || !isBackupMediaName(name)) continue;
      if (static_cast<int64_t>(media.size()) >= lim::kMediaEntries) continue;
      struct stat info {};
      if (::lstat(path.toLocal8Bit().constData(), &info) != 0) continue;
      const int64_t length = info.st_size;
      // An image that would break the total is passed over, but the loop goes on. With 10 bytes
      // left, a 12-byte file is skipped and a later 8-byte one still gets in.
      if (length < 1 || length > lim::kImageBytes || total + length > lim::kMediaBytes) continue;
      try {
        QByteArray bytes = readNoFollow(path);
        // The file may have changed between lstat and the read, so its length and the total are
        // tested again on the bytes actually held.
        if (static_cast<int64_t>(bytes.size()) != length || total + bytes.size() > lim::kMediaBytes) continue;
        (void)describeBackupMedia(name, bytes);
        // Counted only after all checks have passed, so a rejected image uses up none of the
        // total.
        total += bytes.size();
        media.emplace_back(name, std::move(bytes));
      } catch (const std::system_error&) {
      } catch (const BackupProblem&) {
      }
    }
  }
  return media;
}

QStringList missingBackupMedia(const QString& databaseFile, const QStringList& collectedNames) {
  SqliteConnection connection(databaseFile, true);
  QSet<QString> references;
  const std::pair<const char*, const char*> sources[] = {{"products", "image_url"}, {"resources", "image_path"}};
  for (const auto& [table, column] : sources) {
    bool hasColumn = false;
    for (const SqlRow& row : connection.select(std::string("PRAGMA table_info(\"") + table + "\")")) {
      if (row[QStringLiteral("name")].toText() == QLatin1String(column)) hasColumn = true;
    }
    if (!hasColumn) continue;
    for (const SqlRow& row :
         connection.select(std::string("SELECT DISTINCT \"") + column + "\" FROM \"" + table + "\"")) {
      const SqlValue& value = row.at(0);
      if (value.isText() && ManagedMediaStore::isManagedReference(value.toText())) references.insert(value.toText());
    }
  }
  const QSet<QString> collected(collectedNames.begin(), collectedNames.end());
  QStringList missing;
  for (const QString& reference : references) {
    // Compared by entry name, but the reference itself is returned, as the database holds it.
    if (!collected.contains(backupMediaEntryName(reference))) missing << reference;
  }
  std::sort(missing.begin(), missing.end());
  return missing;
}

void stageBackupMedia(const RestoreLayout& layout, const QString& restoreId, const BackupMedia& media) {
  makeRealFolder(layout.restoreDirectory());
  const QString root = layout.stagedMediaDirectory(restoreId);
  makeRealFolder(root);
  for (const auto& [name, bytes] : media) {
    if (!isBackupMediaName(name)) throw BackupProblem::mediaInvalid;
    // For "resource_images/a.png" this creates "resource_images" under the root before the file is
    // written into it.
    if (name.contains(QLatin1Char('/'))) makeRealFolder(QDir(root).filePath(name.section(QLatin1Char('/'), 0, 0)));
    const QString path = stagedPath(layout, restoreId, name);
    // O_EXCL asks for a new file, so staging does not overwrite one that is already there.
    writeFileFlushed(path, bytes, O_EXCL | O_NOFOLLOW);
  }
}

// With `allowInstalled`, an image already at its final place is checked there instead of in
// staging. This lets an interrupted install be run again, since the images it had moved are no
// longer staged.
void verifyStagedMedia(const RestoreLayout& layout, const QString& restoreId, const std::vector<BackupMediaEntry>& entries,
                       bool allowInstalled) {
  checkBackupMediaEntries(entries);
  const QString root = layout.stagedMediaDirectory(restoreId);
  if (!isRealFolder(root) || !isRealFolder(QDir(root).filePath(QStringLiteral("resource_images")))) {
    throw BackupProblem::mediaInvalid;
  }
  if (allowInstalled) {
    for (const QString& folder : {layout.dataDirectory(), layout.mediaDirectory(), layout.productImagesDirectory(),
                                  layout.resourceImagesDirectory()}) {
      if (!isRealFolder(folder)) throw BackupProblem::mediaInvalid;
    }
  }
  for (const BackupMediaEntry& entry : entries) {
    QString examined = stagedPath(layout, restoreId, entry.name);
    if (allowInstalled) {
      const QString installed = installedPath(layout, entry.name);
      if (typeOf(installed) != EntryType::missing) examined = installed;
    }
    // Also catches an image found in neither place, which would otherwise surface as a failed
    // open.
    if (typeOf(examined) != EntryType::regular) throw BackupProblem::stagedTampered;
    try {
      const QByteArray bytes = readNoFollow(examined);
      if (bytes.size() != entry.bytes || Sha256::hexOf(bytes) != entry.sha256) throw BackupProblem::stagedTampered;
    } catch (const std::system_error&) {
      throw BackupProblem::stagedTampered;
    }
  }
}

void installBackupMedia(const RestoreLayout& layout, const QString& restoreId, const std::vector<BackupMediaEntry>& entries) {
  // The whole set is checked before the first rename, so one bad image stops the install with
  // nothing moved.
  verifyStagedMedia(layout, restoreId, entries, true);
  for (const BackupMediaEntry& entry : entries) {
    makeRealFolder(layout.dataDirectory());
    makeRealFolder(layout.mediaDirectory());
    makeRealFolder(layout.mediaDirectoryFor(entry.name));
    const QString installed = installedPath(layout, entry.name);
    // Already matched by size and hash in the check above, so it is kept and the rename is left
    // out.
    if (typeOf(installed) != EntryType::missing) continue;
    renameToNewPath(stagedPath(layout, restoreId, entry.name), installed);
  }
}

}  // namespace orvanta
