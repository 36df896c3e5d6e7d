/*
 * Draws the backup part of the settings from the cubit's state and turns presses into cubit calls.
 * Each state change rebuilds the rows from scratch, and a change of restore stage may also open
 * the dialog for it, whose answer goes back to the cubit and leads to the next stage. `lastStage_`
 * tells a new stage from a mere redraw. Pickers and dialogs answer later, so their callbacks hold
 * a QPointer and do nothing once the section is gone. The automatic backup setting is not the
 * cubit's: it comes in through `inputs_` and setAutoBackupEnabled().
 */
#include "features/settings/presentation/widgets/backup_section.h"

#include "core/backup/backup_messages.h"
#include "core/platform/platform_channels.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layout_helpers.h"
#include "features/settings/presentation/cubit/backup_cubit.h"
#include "features/settings/presentation/widgets/backup_dialogs.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace orvanta {

namespace {

const QString kPickerTitle = QStringLiteral("اختيار");

// The line may wrap, so its height depends on the width it gets; fitHeightToWidth() exists for
// lines like this.
AppText* sectionLine(const QString& key, const QString& text, const QColor& tone, bool bold = false) {
  auto* label = new AppText(text, (bold ? AppTextStyles::label() : AppTextStyles::body()).withColor(tone));
  label->setObjectName(key);
  label->setMaxLines(0);
  return label;
}

// A status line under the buttons: small bold text in its tone.
AppText* statusLine(const QString& key, const QString& text, const QColor& tone) {
  auto* label = new AppText(text, AppTextStyles::label().withWeight(700).withColor(tone));
  label->setObjectName(key);
  label->setMaxLines(0);
  return label;
}

// A running backup comes before the restore stages, so one line at most is shown. No value means
// render() leaves the progress line out.
std::optional<QString> progressText(const BackupState& state) {
  if (state.backupStatus == BackupRunStatus::running) {
    return QStringLiteral("جاري إنشاء النسخة الاحتياطية والتأكد من سلامتها...");
  }
  if (state.restoreStage == RestoreStage::validating) return QStringLiteral("جاري فحص النسخة الاحتياطية...");
  if (state.restoreStage == RestoreStage::preparing) return QStringLiteral("جاري تجهيز الاستعادة...");
  return std::nullopt;
}

// A path reads left to right, still at the row's end.
void showAsPath(BackupDetailRow* row) {
  row->valueText()->setTextDirection(AppText::Direction::leftToRight);
  // This section lays out right to left, where Qt would mirror a plain AlignLeft; AlignAbsolute
  // keeps the path at the physical left.
  row->valueText()->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

// Being switched off comes first: with the setting off, the folder's availability makes no
// difference to the text.
QString autoSubtitle(bool enabled, bool available) {
  if (!enabled) return QStringLiteral("متوقف — لن تُنشأ نسخ تلقائية");
  return available ? QStringLiteral("نسخة تلقائية كل يوم في مجلد النسخ")
                   : QStringLiteral("مفعّل، لكن مجلد النسخ غير متاح فلن تُحفظ نسخ تلقائية");
}

}  // namespace

QFuture<std::optional<QString>> pickBackupDirectoryWithPlatform(const QString& startIn) {
  return PlatformChannels::instance().get<FileSelectionChannel>()->pickDirectory(kPickerTitle, startIn);
}

// The extensions go to the picker alone. pickArchive() does not test the chosen name, but hands
// the path to the cubit for inspection.
QFuture<std::optional<QString>> pickBackupFileWithPlatform(const QString& startIn) {
  return PlatformChannels::instance().get<FileSelectionChannel>()->pickFile(
      kPickerTitle, QStringLiteral("Orvanta"), {QStringLiteral("qorb"), QStringLiteral("kwzel")}, startIn, kPickerTitle);
}

BackupSection::BackupSection(std::shared_ptr<BackupCubit> cubit, Inputs inputs, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("backup-section"));
  setLayoutDirection(Qt::RightToLeft);
  // Filling in the platform pickers here lets pickFolder() and pickArchive() call them without a
  // null test.
  if (!inputs_.pickBackupFile) inputs_.pickBackupFile = pickBackupFileWithPlatform;
  if (!inputs_.pickDirectory) inputs_.pickDirectory = pickBackupDirectoryWithPlatform;
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  // Loaded before the signal is connected, so a state set during the call is drawn once by the
  // render() below and does not pass through onStateChanged().
  cubit_->load();
  // The stage the first load finds is where the section starts, not a change.
  lastStage_ = cubit_->state().restoreStage;
  connect(cubit_.get(), &CubitSignals::stateChanged, this, &BackupSection::onStateChanged);
  render();
}

BackupSection::~BackupSection() {
  // The cubit is closed before the dialog is dismissed. `self` is not null yet in this destructor
  // body, so a dialog callback that runs now still reaches `cubit_`, which lives until the body
  // ends.
  cubit_->close();
  if (dialog_) dialog_->dismiss();  // its close handler deletes it
}

AppDialog* BackupSection::openDialog() const { return dialog_; }

void BackupSection::setAutoBackupEnabled(bool enabled) {
  // An unchanged value returns before the rebuild, so the owner can pass the setting in repeatedly
  // at no cost.
  if (inputs_.autoBackupEnabled == enabled) return;
  inputs_.autoBackupEnabled = enabled;
  render();
}

void BackupSection::onStateChanged() {
  render();
  const RestoreStage stage = cubit_->state().restoreStage;
  // State changes also come for other reasons, such as progress during validating. Without this
  // test each of them would open the stage's dialog again. It also means that a second wrong
  // passphrase brings up a new dialog only if the stage left passphraseNeeded in between.
  if (stage == lastStage_) return;
  // Stored before the dialog is opened, so a state change arriving meanwhile is compared with the
  // new stage and not handled twice.
  lastStage_ = stage;
  onRestoreStageChanged();
}

// Opens the dialog a stage asks for. Each way out of the first three leads back to the cubit, with
// cancelRestore() for backing out, so the restore is not left waiting for an answer.
void BackupSection::onRestoreStageChanged() {
  const BackupState& state = cubit_->state();
  QPointer<BackupSection> self(this);
  switch (state.restoreStage) {
    case RestoreStage::passphraseNeeded:
      // The same stage covers the first request and a repeat; the error code tells them apart and
      // makes the new dialog show its error.
      dialog_ = showBackupPassphraseDialog(
          this, state.restoreErrorCode == QLatin1String("PASSPHRASE_WRONG"), [self](std::optional<QString> passphrase) {
            if (!self) return;
            if (passphrase) {
              (void)self->cubit_->submitPassphrase(*passphrase);
            } else {
              (void)self->cubit_->cancelRestore();
            }
          });
      break;
    case RestoreStage::reviewing:
      // The review is built from the candidate, so without one nothing is opened.
      if (!state.candidate) break;
      dialog_ = showRestoreReviewDialog(this, *state.candidate, state.candidateStale,
                                        [self](std::optional<RestoreConfirmation> confirmation) {
                                          if (!self) return;
                                          if (!confirmation) {
                                            (void)self->cubit_->cancelRestore();
                                            return;
                                          }
                                          // The user is asked for at the moment of confirming, not
                                          // when the dialog opens. Without the callback the
                                          // restore is confirmed with no actor.
                                          const std::optional<QString> actor =
                                              self->inputs_.signedInUserId ? self->inputs_.signedInUserId() : std::nullopt;
                                          (void)self->cubit_->confirmRestore(actor, *confirmation);
                                        });
      break;
    case RestoreStage::rejected:
      // Putting the message away, by its button or a click outside, cancels the rejected restore.
      dialog_ = showBackupProblemDialog(this, backupProblemText(state.restoreErrorCode), [self] {
        if (self) (void)self->cubit_->cancelRestore();
      });
      break;
    case RestoreStage::readyToRestart:
      // Not opened over a dialog still held. Once open, it listens to the cubit itself and covers
      // relaunching and restartManually, which is why those stages fall to the default below.
      if (!dialog_) dialog_ = showRestoreReadyDialog(this, cubit_);
      break;
    default:
      break;
  }
}

// The picker opens at the current folder and answers through a future, so the section stays usable
// meanwhile and may even be destroyed before the answer comes.
void BackupSection::pickFolder() {
  QPointer<BackupSection> self(this);
  inputs_.pickDirectory(cubit_->state().directoryPath)
      .then(continuationContext(this), [self](const std::optional<QString>& chosen) {
        // No path means the picker was cancelled; the folder then stays as it was.
        if (!self || !chosen) return;
        (void)self->cubit_->chooseDirectory(*chosen);
      });
}

// Starts in the backup folder, where archives are expected. Nothing is opened from here: the
// dialogs follow from the stage changes that onStateChanged() sees.
void BackupSection::pickArchive() {
  QPointer<BackupSection> self(this);
  inputs_.pickBackupFile(cubit_->state().directoryPath)
      .then(continuationContext(this), [self](const std::optional<QString>& chosen) {
        if (!self || !chosen) return;
        (void)self->cubit_->inspectBackup(*chosen);
      });
}

// Builds a new body for the current state instead of updating widgets in place. Nothing held in a
// row survives a state change, so whatever must last belongs in the cubit's state or in `inputs_`.
void BackupSection::render() {
  const BackupState& state = cubit_->state();
  const bool busy = state.isBusy();
  if (body_) {
    // Not deleted at once: the press that led here may still be running in one of its buttons.
    layout_->removeWidget(body_);
    // Hidden and detached, the old rows neither show beside the new ones nor count in the height
    // while they wait to be deleted.
    body_->hide();
    body_->setParent(nullptr);
    body_->deleteLater();
  }
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  if (state.lastBackupStale) {
    // Stale covers two cases, told apart by `lastBackupAt`: a backup that is too old, and none
    // made so far.
    auto* notice = new BackupNotice(
        BackupTones::warning, BackupIcons::warning,
        state.lastBackupAt ? QStringLiteral("آخر نسخة احتياطية قديمة") : QStringLiteral("لم تُنشأ أي نسخة احتياطية حتى الآن"),
        {QStringLiteral("أنشئ نسخة جديدة الآن حتى لا تفقد بيانات الأيام الأخيرة إذا تعطل الجهاز.")});
    notice->setObjectName(QStringLiteral("backup-stale-notice"));
    column->addWidget(notice);
    column->addSpacing(4);
  }

  QString last = QStringLiteral("لا توجد");
  if (state.lastBackupAt) {
    const DateTime now = cubit_->now();
    // Shows the date with the age in brackets. The age is the cubit's current time minus the
    // backup's, so three hours come to 10,800,000,000 microseconds. It is worked out on each
    // rebuild and does not tick on in between.
    last = backupDateText(*state.lastBackupAt) + QStringLiteral(" (") +
           backupAgeText(std::chrono::microseconds(now.microsecondsSinceEpoch() -
                                                   state.lastBackupAt->microsecondsSinceEpoch())) +
           QStringLiteral(")");
  }
  auto* lastRow = new BackupDetailRow(QStringLiteral("آخر نسخة احتياطية"), last);
  lastRow->setObjectName(QStringLiteral("backup-last-backup-row"));
  column->addWidget(lastRow);
  if (state.lastBackupPath) {
    // Shows just the name, as the folder has a row of its own: "/backups/a.qorb" gives "a.qorb".
    auto* nameRow = new BackupDetailRow(QStringLiteral("اسم الملف"), QFileInfo(*state.lastBackupPath).fileName());
    nameRow->setObjectName(QStringLiteral("backup-file-name-row"));
    showAsPath(nameRow);
    column->addWidget(nameRow);
  }
  auto* folderRow = new BackupDetailRow(QStringLiteral("مجلد النسخ"), state.directoryPath);
  folderRow->setObjectName(QStringLiteral("backup-directory-row"));
  showAsPath(folderRow);
  column->addWidget(folderRow);
  if (!state.directoryAvailable) {
    column->addWidget(sectionLine(QStringLiteral("backup-directory-unavailable"),
                                  QStringLiteral("هذا المجلد غير متاح الآن. وصّل وحدة التخزين أو اختر مجلدًا آخر."),
                                  BackupTones::error));
  }
  auto* changeFolder = new AppButton(QStringLiteral("تغيير مجلد النسخ"), ButtonKind::text);
  changeFolder->setObjectName(QStringLiteral("backup-change-directory"));
  changeFolder->setAppIcon(BackupIcons::folder);
  changeFolder->setEnabled(!busy);
  connect(changeFolder, &QAbstractButton::clicked, this, &BackupSection::pickFolder);
  column->addWidget(changeFolder, 0, Qt::AlignLeading);
  column->addWidget(makeDivider());

  auto* autoRow = new QWidget;
  auto* autoLayout = new QHBoxLayout(autoRow);
  autoLayout->setContentsMargins(0, 0, 0, 0);
  auto* autoTexts = new QWidget;
  auto* autoColumn = new QVBoxLayout(autoTexts);
  autoColumn->setContentsMargins(0, 0, 0, 0);
  autoColumn->setSpacing(0);
  autoColumn->addWidget(new AppText(QStringLiteral("النسخ الاحتياطي التلقائي"), AppTextStyles::bodyStrong()));
  autoColumn->addWidget(sectionLine(QStringLiteral("backup-auto-subtitle"),
                                    autoSubtitle(inputs_.autoBackupEnabled, state.directoryAvailable),
                                    AppColors::textMuted));
  autoLayout->addWidget(autoTexts, 1);
  auto* autoSwitch = new AppSwitch;
  autoSwitch->setObjectName(QStringLiteral("backup-auto-switch"));
  autoSwitch->setAccessibleName(QStringLiteral("النسخ الاحتياطي التلقائي"));
  // Set before the signal is connected. The other way round, each rebuild with the setting on
  // would fire toggled and report a change the owner did not make.
  autoSwitch->setChecked(inputs_.autoBackupEnabled);
  connect(autoSwitch, &QAbstractButton::toggled, this, [this](bool on) {
    // The press is only reported. `autoBackupEnabled` changes when the new value comes back
    // through setAutoBackupEnabled(), which also refreshes the subtitle.
    if (inputs_.onAutoBackupChanged) inputs_.onAutoBackupChanged(on);
  });
  autoLayout->addWidget(autoSwitch, 0, Qt::AlignVCenter);
  column->addWidget(autoRow);
  // Depends on the recorded failure time alone, so the line shows even while automatic backup is
  // switched off.
  if (state.lastAutoFailureAt) {
    column->addWidget(sectionLine(QStringLiteral("backup-auto-failure"),
                                  QStringLiteral("آخر محاولة نسخ تلقائي لم تنجح (") +
                                      backupDateText(*state.lastAutoFailureAt) + QStringLiteral(")."),
                                  BackupTones::error));
  }
  column->addWidget(makeDivider());

  auto* buttons = new QWidget;
  auto* flow = new FlowLayout(buttons, 8);
  auto* create = new AppButton(QStringLiteral("إنشاء نسخة احتياطية الآن"), ButtonKind::filled);
  create->setObjectName(QStringLiteral("backup-create"));
  create->setEnabled(!busy);
  if (state.backupStatus == BackupRunStatus::running) {
    // The spinner takes the icon's place at the button's start.
    create->setAppIcon(AppIcon{0x2003});  // a blank of the icon's width
    auto* spinner = new Spinner(16, 2, create);
    const int start = 16;
    // The button has not been laid out yet, so its size hint stands in for its size; the blank
    // icon is set first because it counts in that hint. Right to left with a hint of 200 by 40, x
    // is 200 - 16 - 16 = 168 and y is (40 - 16) / 2 = 12, which leaves 16 pixels to the right
    // edge.
    spinner->setGeometry(layoutDirection() == Qt::RightToLeft ? create->sizeHint().width() - start - 16 : start,
                         (create->sizeHint().height() - 16) / 2, 16, 16);
  } else {
    create->setAppIcon(BackupIcons::save);
  }
  connect(create, &QAbstractButton::clicked, this, [this] { (void)cubit_->createBackup(); });
  auto* restore = new AppButton(QStringLiteral("استعادة نسخة احتياطية"), ButtonKind::outlined);
  restore->setObjectName(QStringLiteral("backup-restore"));
  restore->setAppIcon(BackupIcons::restore);
  restore->setEnabled(!busy);
  connect(restore, &QAbstractButton::clicked, this, &BackupSection::pickArchive);
  flow->addWidget(create);
  flow->addWidget(restore);
  column->addWidget(buttons);

  if (const auto progress = progressText(state)) {
    column->addWidget(statusLine(QStringLiteral("backup-progress-line"), *progress, BackupTones::muted));
    if (state.restoreStage == RestoreStage::validating) {
      // A large archive takes a while to check: show how far it has come.
      auto* track = new LinearProgress;
      track->setObjectName(QStringLiteral("backup-restore-progress"));
      track->setValue(state.restoreProgress);
      track->setMaximumWidth(320);
      column->addWidget(track, 0, Qt::AlignLeading);
    }
  }
  if (state.backupStatus == BackupRunStatus::succeeded) {
    column->addWidget(statusLine(QStringLiteral("backup-success-line"), QStringLiteral("تم إنشاء النسخة الاحتياطية بنجاح"),
                                 BackupTones::success));
    // A warning accompanies a backup that succeeded; after a failure just the failure line is
    // shown.
    if (state.backupWarningText) {
      column->addWidget(statusLine(QStringLiteral("backup-warning-line"), *state.backupWarningText, BackupTones::warning));
    }
  }
  if (state.backupStatus == BackupRunStatus::failed) {
    column->addWidget(statusLine(QStringLiteral("backup-failure-line"), backupProblemText(state.backupErrorCode),
                                 BackupTones::error));
  }
  // Spare height collects under the last row instead of spreading the rows apart.
  column->addStretch(1);
  layout_->addWidget(body_);
  body_->show();  // counted by the layout at once, not when the queued show comes
  fitHeightToWidth();
}

// A narrower section wraps into more lines, so the needed height is worked out again for each new
// size.
void BackupSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitHeightToWidth();
}

// Lines wrap, and a parent may measure the section at another width than the one it gives it (a
// card aligned to its start measures at its widest): the section asks for at least the height its
// rows take at its own width, so a status line that appears pushes the card down instead of
// squeezing the rows above it.
void BackupSection::fitHeightToWidth() {
  if (width() <= 0) return;
  const int needed = layout_->totalHeightForWidth(width());
  // Setting the minimum can cause another resize, which leads back here; the comparison ends that
  // round once the height has settled. The minimum goes down as well as up: if the rows need 480
  // at width 400 and 420 at width 600, widening the section brings it back to 420. A result that
  // is not positive is ignored, as the layout then has no height to offer for that width.
  if (needed > 0 && needed != minimumHeight()) setMinimumHeight(needed);
}

}  // namespace orvanta
