#pragma once

#include "core/backup/restore_candidate.h"
#include "core/backup/restore_coordinator.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_dialog.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;

namespace orvanta {

class AppButton;
class AppText;
class AppTextField;
class BackupCubit;

// The fixed tones of the backup screens: the theme's own colours.
namespace BackupTones {
inline const QColor& warning = AppColors::warning;
inline const QColor& error = AppColors::danger;
inline const QColor& success = AppColors::success;
inline const QColor& muted = AppColors::textMuted;
}  // namespace BackupTones

namespace BackupIcons {
inline constexpr AppIcon warning{0xe002};
inline constexpr AppIcon error{0xe000};
inline constexpr AppIcon checkCircle{0xe86c};
inline constexpr AppIcon folder{0xe2c7};
inline constexpr AppIcon save{0xe161};
inline constexpr AppIcon restore{0xe8b3};
}  // namespace BackupIcons

// A notice box tinted with its tone: the icon, a bold title and muted lines under it.
class BackupNotice : public QWidget {
  Q_OBJECT
 public:
  BackupNotice(const QColor& color, AppIcon icon, const QString& title, const QStringList& lines,
               QWidget* parent = nullptr);
  [[nodiscard]] AppText* titleText() const { return title_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  AppText* title_;
};

// One detail line: the muted label, then the bold value to the end of the row (long values wrap).
class BackupDetailRow : public QWidget {
  Q_OBJECT
 public:
  BackupDetailRow(const QString& label, const QString& value, QWidget* parent = nullptr);
  [[nodiscard]] AppText* valueText() const { return value_; }

 private:
  AppText* value_;
};

// "هذه النسخة محمية بكلمة مرور": one masked field, focused at once; "متابعة" closes with the text
// exactly as typed, "إلغاء" and the close control without a result. Keys: "backup-passphrase-dialog",
// "backup-passphrase-field", "backup-passphrase-continue", "backup-passphrase-cancel".
class BackupPassphraseDialog : public AppDialog {
  Q_OBJECT
 public:
  BackupPassphraseDialog(bool wrongPassphrase, QWidget* parent = nullptr);
  [[nodiscard]] AppTextField* field() const { return field_; }
  [[nodiscard]] AppButton* continueButton() const { return continue_; }

 private:
  AppTextField* field_;
  AppButton* continue_;
};

// Opens the passphrase dialog over `context`'s window; `done` gets the passphrase or none.
BackupPassphraseDialog* showBackupPassphraseDialog(QWidget* context, bool wrongPassphrase,
                                                   std::function<void(std::optional<QString>)> done);

// "لا يمكن الاستعادة من هذه النسخة" with the message and "حسنًا"; a click outside closes it too.
// Keys: "backup-problem-dialog", "backup-problem-ok".
AppDialog* showBackupProblemDialog(QWidget* context, const QString& message, std::function<void()> done);

// "استعادة نسخة احتياطية": the archive's facts, the stale warning, the report addresses the
// archive would change (each kept unless the owner ticks their own approval), the replacement
// warning and the checkbox without which "استعادة النسخة" stays disabled. A click outside does
// not close it; the close control and "إلغاء" close it without a result. Keys:
// "restore-review-dialog", "restore-review-cafe-name", "restore-review-created-at",
// "restore-review-age", "restore-review-kind", "restore-review-app-version",
// "restore-review-schema-version", "restore-review-row-count", "restore-review-compatibility",
// "restore-review-stale-notice", "restore-review-delivery-notice", "restore-review-delivery-approve",
// "restore-review-replace-notice", "restore-review-understand", "restore-review-confirm",
// "restore-review-cancel".
class RestoreReviewDialog : public AppDialog {
  Q_OBJECT
 public:
  RestoreReviewDialog(const RestoreCandidate& candidate, bool candidateStale, QWidget* parent = nullptr);
  [[nodiscard]] QCheckBox* understandBox() const { return understand_; }
  // Null when the archive changes no report address.
  [[nodiscard]] QCheckBox* deliveryApproval() const { return delivery_; }
  [[nodiscard]] AppButton* confirmButton() const { return confirm_; }

 private:
  QCheckBox* understand_;
  QCheckBox* delivery_ = nullptr;
  AppButton* confirm_;
};

// Opens the review over `context`'s window; `done` gets what the owner confirmed, or none.
RestoreReviewDialog* showRestoreReviewDialog(QWidget* context, const RestoreCandidate& candidate, bool candidateStale,
                                             std::function<void(std::optional<RestoreConfirmation>)> done);

// The dialog after a prepared restore. Nothing closes it: it follows the holder's stages until
// the process ends. Keys: "restore-ready-dialog", "restore-ready-relaunch".
class RestoreReadyDialog : public AppDialog {
  Q_OBJECT
 public:
  RestoreReadyDialog(std::shared_ptr<BackupCubit> cubit, QWidget* parent = nullptr);
  [[nodiscard]] AppButton* relaunchButton() const { return relaunch_; }
  [[nodiscard]] AppText* messageText() const { return message_; }

 private:
  void render();
  std::shared_ptr<BackupCubit> cubit_;
  AppText* message_;
  AppButton* relaunch_;
};

RestoreReadyDialog* showRestoreReadyDialog(QWidget* context, std::shared_ptr<BackupCubit> cubit);

}  // namespace orvanta
