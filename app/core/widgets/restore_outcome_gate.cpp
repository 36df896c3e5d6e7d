/*
 * Tells the user how a start-up restore ended. Showing the gate queues announce(), which runs from
 * the event loop, makes sure the gate is still visible and only then takes the outcome from the
 * shared inbox. The dialog is built by a separate function that needs just the outcome: its kind
 * sets the title, colour and icon, and the body adds a message or a backup date and, if there is
 * one, the path of the protective copy.
 */
#include "core/widgets/restore_outcome_gate.h"

#include "core/backup/backup_messages.h"
#include "core/backup/restore_outcome.h"
#include "core/di/service_registry.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/icon_view.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

struct KindLook {
  QString title;
  QColor tone;
  AppIcon icon;
};

KindLook lookOf(RestoreOutcomeKind kind) {
  switch (kind) {
    case RestoreOutcomeKind::succeeded:
      return {QStringLiteral("تمت استعادة النسخة الاحتياطية بنجاح"), AppColors::success, AppIcon{0xe86c}};
    case RestoreOutcomeKind::failed:
      return {QStringLiteral("تعذّرت استعادة النسخة الاحتياطية"), AppColors::warning, AppIcon{0xe002}};
    case RestoreOutcomeKind::rolledBackFailed:
      return {QStringLiteral("فشلت الاستعادة — تواصل مع الدعم"), AppColors::danger, AppIcon{0xe000}};
  }
  // Reached only by a value outside the enumerators; the title is then empty and the colour
  // invalid.
  return {};
}

// The label is made without a parent and gets one when its layout's widget takes it in. An empty
// key leaves it unnamed.
AppText* paragraph(const QString& key, const QString& text, const TextStyle& style = AppTextStyles::body()) {
  auto* label = new AppText(text, style);
  label->setObjectName(key);
  label->setMaxLines(0);
  return label;
}

}  // namespace

AppDialog* showRestoreOutcomeDialog(QWidget* parent, const RestoreOutcome& outcome) {
  const KindLook look = lookOf(outcome.kind);
  const bool succeeded = outcome.kind == RestoreOutcomeKind::succeeded;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // A failure always gets a message paragraph, while a success gets a date only if the outcome
  // carries one, so the body can still be empty after this step.
  if (!succeeded) {
    column->addWidget(paragraph(QStringLiteral("restore-outcome-message"),
                                backupProblemText(outcome.code, QStringLiteral("تعذّرت الاستعادة. تم الحفاظ على بياناتك السابقة."))));
  } else if (outcome.backupCreatedAt) {
    column->addWidget(paragraph(QStringLiteral("restore-outcome-date"), QStringLiteral("بياناتك الآن كما كانت في نسخة ") +
                                                                            backupDateText(*outcome.backupCreatedAt) +
                                                                            QStringLiteral(".")));
  }
  // The protective copy is named after success and failure alike, with different wording.
  if (outcome.recoveryArchive) {
    // The gap is added only below an earlier paragraph; a success without a date starts directly
    // with this text.
    if (column->count() > 0) column->addSpacing(12);
    column->addWidget(paragraph(QString(), succeeded ? QStringLiteral("بياناتك السابقة محفوظة كنسخة حماية في:")
                                                     : QStringLiteral("نسخة الحماية من بياناتك محفوظة في:")));
    column->addSpacing(4);
    auto* path = new QLabel(*outcome.recoveryArchive);
    path->setObjectName(QStringLiteral("restore-outcome-path"));
    // A path reads left to right even in a right-to-left window; the mirrored direction would
    // shuffle its separators and put it at the other edge.
    path->setLayoutDirection(Qt::LeftToRight);
    path->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    path->setWordWrap(true);
    // Lets the user select the path and copy it.
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setFont(AppTextStyles::captionMuted().font());
    QPalette palette = path->palette();
    palette.setColor(QPalette::WindowText, AppColors::textSecondary);
    path->setPalette(palette);
    column->addWidget(path);
  }

  auto* dialog = new AppDialog(look.title, body, AppDialogSize::sm, parent);
  dialog->setObjectName(QStringLiteral("restore-outcome-dialog"));
  // With this button hidden and outside clicks ignored, the OK button is the visible way to close
  // the dialog.
  dialog->closeButton()->hide();
  auto* icon = new AppIconView(look.icon, 32, look.tone);
  icon->setFixedSize(32, 32);
  auto* iconRow = new QWidget;
  auto* iconLayout = new QVBoxLayout(iconRow);
  iconLayout->setContentsMargins(20, 20, 20, 0);
  iconLayout->addWidget(icon, 0, Qt::AlignLeading);
  dialog->setTopAccessory(iconRow);
  auto* ok = new AppButton(QStringLiteral("حسنًا"), ButtonKind::filled);
  ok->setObjectName(QStringLiteral("restore-outcome-ok"));
  QObject::connect(ok, &QAbstractButton::clicked, dialog, &AppDialog::dismiss);
  dialog->setActions({ok});
  // The dialog deletes itself after closing, so the returned pointer must not be used past that
  // point. deleteLater lets the closing call finish first.
  dialog->openModal(false, [dialog](std::optional<QVariant>) { dialog->deleteLater(); });
  return dialog;
}

RestoreOutcomeGate::RestoreOutcomeGate(QWidget* child, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The gate becomes the child's parent, so the child is destroyed with it.
  child->setParent(this);
  layout->addWidget(child);
}

void RestoreOutcomeGate::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events repeat whenever the widget is hidden and shown again; the flag keeps it to one
  // queued call.
  if (scheduled_) return;
  scheduled_ = true;
  // After the first frame; a gate destroyed first never runs it and leaves the outcome waiting.
  QTimer::singleShot(0, this, &RestoreOutcomeGate::announce);
}

void RestoreOutcomeGate::announce() {
  if (!isVisible()) {
    // Taken away before its first frame: the next gate shown tries again.
    scheduled_ = false;
    return;
  }
  // Taken only after the visibility check: an outcome taken by a hidden gate would be gone from
  // the inbox without having been shown.
  const std::optional<RestoreOutcome> outcome = ServiceRegistry::instance().get<RestoreOutcomeInbox>()->take();
  if (outcome) showRestoreOutcomeDialog(this, *outcome);
}

}  // namespace orvanta
