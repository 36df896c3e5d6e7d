#pragma once

#include <QString>

namespace orvanta {

// Every path that backup and restore use inside the data folder. A plain value: accessors
// compute paths and touch the disk only where said.
class RestoreLayout {
 public:
  RestoreLayout(QString dataDirectory, QString databaseFileName = QStringLiteral("velmora.db"));

  [[nodiscard]] const QString& dataDirectory() const { return dataDirectory_; }
  [[nodiscard]] const QString& databaseFileName() const { return databaseFileName_; }

  [[nodiscard]] QString databaseFile() const;
  [[nodiscard]] QString defaultBackupDirectory() const;  // D/backups, normalised
  [[nodiscard]] QString mediaDirectory() const;
  [[nodiscard]] QString productImagesDirectory() const;
  [[nodiscard]] QString resourceImagesDirectory() const;
  [[nodiscard]] QString restoreDirectory() const;
  [[nodiscard]] QString markerFile() const;
  [[nodiscard]] QString markerTemp(const QString& id) const;
  [[nodiscard]] QString readyMarker(const QString& id) const;
  [[nodiscard]] QString stagedFile(const QString& id) const;
  [[nodiscard]] QString stagedMediaDirectory(const QString& id) const;
  [[nodiscard]] QString asideFile(const QString& id) const;
  [[nodiscard]] QString failedFile(const QString& id) const;
  [[nodiscard]] QString promotedFlag(const QString& id) const;
  [[nodiscard]] QString preferenceSnapshot(const QString& id) const;
  [[nodiscard]] QString recoveryNote(const QString& id) const;
  [[nodiscard]] QString restoreLogFile() const;
  [[nodiscard]] QString verifyDirectory() const;  // R/.verify

  // The marker exists, or a file of the restore area ends in ".ready.json" (folders never count).
  [[nodiscard]] bool isPendingRestore() const;
  // `path` is the restore area or lies inside it (both made absolute and normalised).
  [[nodiscard]] bool isInsideRestore(const QString& path) const;
  // The live folder an archive image name belongs in.
  [[nodiscard]] QString mediaDirectoryFor(const QString& name) const;

 private:
  [[nodiscard]] QString restorePath(const QString& name) const;
  QString dataDirectory_;
  QString databaseFileName_;
};

// The one move of restore: refuses at once (BackupFileError "target already exists") when the
// target exists, then renames with renameat2(RENAME_NOREPLACE), up to 8 attempts 40 ms × n
// apart; after the eighth failure BackupFileError "rename failed" with the last error.
void renameToNewPath(const QString& source, const QString& target);

// Removes a folder with its content without following links: a link or file at `path` is
// removed itself. False when something stayed.
bool removeTree(const QString& path);

}  // namespace orvanta
