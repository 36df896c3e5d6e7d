/*
 * Turns a data folder and a database file name into the paths that backup and restore work with,
 * and supplies the two disk operations they need: a move that refuses to overwrite and a recursive
 * removal. Paths inside the restore area are built through restorePath, and most of them carry an
 * id, so the files of one restore can be found together and don't collide with another's. Nothing
 * is cached, so isPendingRestore looks at the disk again on every call.
 */
#include "core/backup/restore_layout.h"

#include "core/backup/database_file_ops.h"
#include "core/utils/no_replace_rename.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace orvanta {

RestoreLayout::RestoreLayout(QString dataDirectory, QString databaseFileName)
    : dataDirectory_(std::move(dataDirectory)), databaseFileName_(std::move(databaseFileName)) {}

QString RestoreLayout::databaseFile() const { return QDir(dataDirectory_).filePath(databaseFileName_); }
QString RestoreLayout::defaultBackupDirectory() const {
  return QDir::cleanPath(QDir(dataDirectory_).filePath(QStringLiteral("backups")));
}
QString RestoreLayout::mediaDirectory() const { return QDir(dataDirectory_).filePath(QStringLiteral("media")); }
QString RestoreLayout::productImagesDirectory() const { return QDir(mediaDirectory()).filePath(QStringLiteral("product_images")); }
QString RestoreLayout::resourceImagesDirectory() const { return QDir(mediaDirectory()).filePath(QStringLiteral("resource_images")); }
QString RestoreLayout::restoreDirectory() const { return QDir(dataDirectory_).filePath(QStringLiteral("restore")); }
QString RestoreLayout::restorePath(const QString& name) const { return QDir(restoreDirectory()).filePath(name); }
QString RestoreLayout::markerFile() const { return restorePath(QStringLiteral("pending-restore.json")); }
QString RestoreLayout::markerTemp(const QString& id) const { return restorePath(QStringLiteral("pending-restore.%1.tmp").arg(id)); }
QString RestoreLayout::readyMarker(const QString& id) const {
  return restorePath(QStringLiteral("pending-restore.%1.ready.json").arg(id));
}
QString RestoreLayout::stagedFile(const QString& id) const { return restorePath(QStringLiteral("staged-%1.db").arg(id)); }
QString RestoreLayout::stagedMediaDirectory(const QString& id) const { return restorePath(QStringLiteral("staged-media-") + id); }
QString RestoreLayout::asideFile(const QString& id) const { return restorePath(QStringLiteral("aside-%1.db").arg(id)); }
QString RestoreLayout::failedFile(const QString& id) const { return restorePath(QStringLiteral("failed-%1.db").arg(id)); }
QString RestoreLayout::promotedFlag(const QString& id) const { return restorePath(QStringLiteral("promoted-%1.flag").arg(id)); }
QString RestoreLayout::preferenceSnapshot(const QString& id) const { return restorePath(QStringLiteral("prefs-%1.json").arg(id)); }
QString RestoreLayout::recoveryNote(const QString& id) const { return restorePath(QStringLiteral("recovery-%1.txt").arg(id)); }
QString RestoreLayout::restoreLogFile() const { return restorePath(QStringLiteral("restore-log.jsonl")); }
QString RestoreLayout::verifyDirectory() const { return restorePath(QStringLiteral(".verify")); }

// A ready marker counts as pending even while the final marker is absent. With id 7,
// "pending-restore.7.ready.json" matches by its ending, while the temporary
// "pending-restore.7.tmp" does not.
bool RestoreLayout::isPendingRestore() const {
  if (QFileInfo::exists(markerFile())) return true;
  const QDir restore(restoreDirectory());
  if (!restore.exists()) return false;
  const QFileInfoList entries = restore.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  return std::any_of(entries.begin(), entries.end(), [](const QFileInfo& entry) {
    return !entry.isDir() && entry.fileName().endsWith(QLatin1String(".ready.json"));
  });
}

// The comparison is textual, so the path need not exist and links are not resolved. The added
// slash keeps siblings out: for /d/restore, /d/restore/a.db is inside, /d/restore-old/a.db is not,
// and /d/restore/../media is cleaned to /d/media first.
bool RestoreLayout::isInsideRestore(const QString& path) const {
  const QString restore = QDir::cleanPath(QFileInfo(restoreDirectory()).absoluteFilePath());
  const QString candidate = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  return candidate == restore || candidate.startsWith(restore + QLatin1Char('/'));
}

// Any name without the exact "resource_images/" prefix, a bare file name included, falls to the
// product images.
QString RestoreLayout::mediaDirectoryFor(const QString& name) const {
  return name.startsWith(QLatin1String("resource_images/")) ? resourceImagesDirectory() : productImagesDirectory();
}

void renameToNewPath(const QString& source, const QString& target) {
  struct stat info {};
  // lstat sees a link itself, so even a dangling link at the target counts as existing.
  if (::lstat(target.toLocal8Bit().constData(), &info) == 0) throw BackupFileError("target already exists", target);
  const QByteArray from = source.toLocal8Bit();
  const QByteArray to = target.toLocal8Bit();
  int lastError = 0;
  for (int attempt = 1; attempt <= 8; ++attempt) {
    if (renameNoReplace(from, to) == 0) return;
    // Saved before the sleep, which may change errno.
    lastError = errno;
    // The wait grows from 40 ms to 320 ms and also follows the last attempt, so a lasting failure
    // blocks the caller for about 1.44 seconds before the throw.
    std::this_thread::sleep_for(std::chrono::milliseconds(40 * attempt));
  }
  throw BackupFileError(std::string("rename failed (") + std::strerror(lastError) + ")", target);
}

bool removeTree(const QString& path) {
  struct stat info {};
  const QByteArray native = path.toLocal8Bit();
  // A path that is already gone counts as removed, so repeating the call is harmless; any other
  // lstat error answers false.
  if (::lstat(native.constData(), &info) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return ::unlink(native.constData()) == 0;
  // QDir removes links it meets inside as links; it never descends through one.
  return QDir(path).removeRecursively();
}

}  // namespace orvanta
