#pragma once

#include "core/backup/backup_archive.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace orvanta {

class RestoreLayout;

// The archive name of a managed reference: "resource_images/<file>" for a resource image, the
// file name alone otherwise.
[[nodiscard]] QString backupMediaEntryName(const QString& reference);

// The device's images for a new archive: product images, then resource images, each folder in
// path order, within the archive limits. A single bad image (wrong size, name not the hash of
// its content, unreadable) is left out; links are never followed. Blocking.
[[nodiscard]] BackupMedia collectBackupMedia(const RestoreLayout& layout);

// The managed references the database names (products.image_url, resources.image_path) whose
// archive name is not among `collectedNames`, sorted ascending.
[[nodiscard]] QStringList missingBackupMedia(const QString& databaseFile, const QStringList& collectedNames);

// Writes the images under the restore's staging folder by their archive names. Refuses
// (MEDIA_INVALID) a staging folder or subfolder that is a link or a file, and creates every file
// new (O_EXCL | O_NOFOLLOW), so nothing is written through a planted link.
void stageBackupMedia(const RestoreLayout& layout, const QString& restoreId, const BackupMedia& media);

// Checks the staged (or, with `allowInstalled`, an already installed) copy of every entry:
// MEDIA_INVALID for a bad list or a folder that is not a real folder, STAGED_TAMPERED for a
// missing file, a link, or another length or hash.
void verifyStagedMedia(const RestoreLayout& layout, const QString& restoreId, const std::vector<BackupMediaEntry>& entries,
                       bool allowInstalled = false);

// Verifies, then moves each staged image into its live folder with the move that never
// overwrites; an image already installed stays.
void installBackupMedia(const RestoreLayout& layout, const QString& restoreId, const std::vector<BackupMediaEntry>& entries);

}  // namespace orvanta
