#pragma once

#include "features/settings/presentation/cubit/backup_state.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace orvanta {

class AppDialog;
class BackupCubit;

// The backup part of the settings screen: the state of the backups, the folder, the automatic
// backup switch (owned by the host), "create a backup now" and "restore from a backup", and the
// dialogs of the restore flow as the holder's restore stage moves on. It loads its holder at once
// and closes it when it goes away.
//
// Keys: "backup-section", "backup-stale-notice", "backup-last-backup-row", "backup-file-name-row",
// "backup-directory-row", "backup-directory-unavailable", "backup-change-directory",
// "backup-auto-switch", "backup-auto-subtitle", "backup-auto-failure", "backup-create",
// "backup-restore", "backup-progress-line", "backup-restore-progress", "backup-success-line",
// "backup-warning-line", "backup-failure-line".
class BackupSection : public QWidget {
  Q_OBJECT

 public:
  // A picker gets the folder to start in and answers the chosen path, or none.
  using Picker = std::function<QFuture<std::optional<QString>>(const QString& startIn)>;

  struct Inputs {
    bool autoBackupEnabled = true;
    std::function<void(bool)> onAutoBackupChanged;
    Picker pickBackupFile;  // the platform's file dialog when empty
    Picker pickDirectory;   // the platform's folder dialog when empty
    // The signed-in user's id, none when nobody is signed in; asked when a restore is confirmed.
    std::function<std::optional<QString>()> signedInUserId;
  };

  BackupSection(std::shared_ptr<BackupCubit> cubit, Inputs inputs, QWidget* parent = nullptr);
  ~BackupSection() override;

  [[nodiscard]] BackupCubit& cubit() const { return *cubit_; }
  // The dialog of the restore flow now open, or null.
  [[nodiscard]] AppDialog* openDialog() const;
  void setAutoBackupEnabled(bool enabled);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  void fitHeightToWidth();
  void onStateChanged();
  void onRestoreStageChanged();
  void pickFolder();
  void pickArchive();

  std::shared_ptr<BackupCubit> cubit_;
  Inputs inputs_;
  QVBoxLayout* layout_;
  QWidget* body_ = nullptr;
  RestoreStage lastStage_ = RestoreStage::idle;
  QPointer<AppDialog> dialog_;
};

// The platform's folder and archive pickers ("Orvanta": .qorb and .kwzel).
[[nodiscard]] QFuture<std::optional<QString>> pickBackupDirectoryWithPlatform(const QString& startIn);
[[nodiscard]] QFuture<std::optional<QString>> pickBackupFileWithPlatform(const QString& startIn);

}  // namespace orvanta
