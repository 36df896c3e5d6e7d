#include "features/settings/presentation/widgets/backup_dialogs.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/icon_view.h"
#include "features/settings/presentation/cubit/backup_cubit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace orvanta {

namespace {

QWidget* column(QWidget* parent = nullptr, int spacing = 8) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return box;
}

AppText* wrapping(const QString& text, const TextStyle& style) {
  auto* label = new AppText(text, style);
  label->setMaxLines(0);
  return label;
}

// A dialog that only its own buttons close: no close control, Escape and the window's close do
// nothing.
void makeUndismissable(AppDialog* dialog) {
  dialog->setOnClose([] {});
  dialog->closeButton()->hide();
}

}  // namespace

BackupNotice::BackupNotice(const QColor& color, AppIcon icon, const QString& title, const QStringList& lines,
                           QWidget* parent)
    : QWidget(parent), color_(color) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  auto* iconView = new AppIconView(icon, 20, color, this);
  iconView->setFixedSize(20, 20);
  row->addWidget(iconView, 0, Qt::AlignTop);
  QWidget* texts = column(this, 2);
  title_ = wrapping(title, AppTextStyles::bodyStrong());
  texts->layout()->addWidget(title_);
  for (const QString& line : lines) texts->layout()->addWidget(wrapping(line, AppTextStyles::captionMuted()));
  row->addWidget(texts, 1);
}

void BackupNotice::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::withOpacity(color_, 0.5), 1));
  painter.setBrush(AppColors::withOpacity(color_, 0.08));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

BackupDetailRow::BackupDetailRow(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(12);
  auto* name = new AppText(label, AppTextStyles::body().withColor(AppColors::textMuted));
  row->addWidget(name, 0, Qt::AlignTop);
  value_ = wrapping(value, AppTextStyles::bodyStrong());
  value_->setAlignment(Qt::AlignTrailing);
  row->addWidget(value_, 1);
}

BackupPassphraseDialog::BackupPassphraseDialog(bool wrongPassphrase, QWidget* parent)
    : AppDialog(QStringLiteral("هذه النسخة محمية بكلمة مرور"), column(), AppDialogSize::sm, parent) {
  setObjectName(QStringLiteral("backup-passphrase-dialog"));
  field_ = new AppTextField(QStringLiteral("backup-passphrase-field"), QStringLiteral("كلمة مرور النسخة الاحتياطية"));
  field_->setObscured(true);
  field_->lineEdit()->setStyleSheet(field_->lineEdit()->styleSheet() +
                                    QStringLiteral(" QLineEdit { lineedit-password-character: 8226; }"));
  if (wrongPassphrase) field_->setErrorText(QStringLiteral("كلمة المرور غير صحيحة"));
  content()->layout()->addWidget(field_);

  continue_ = new AppButton(QStringLiteral("متابعة"), ButtonKind::filled);
  continue_->setObjectName(QStringLiteral("backup-passphrase-continue"));
  continue_->setEnabled(false);
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::text);
  cancel->setObjectName(QStringLiteral("backup-passphrase-cancel"));
  setActions({continue_, cancel});

  QLineEdit* edit = field_->lineEdit();
  connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { continue_->setEnabled(!text.isEmpty()); });
  connect(continue_, &QAbstractButton::clicked, this, [this] {
    if (!field_->text().isEmpty()) closeWith(field_->text());
  });
  connect(field_, &AppTextField::submitted, continue_, &QAbstractButton::click);
  connect(cancel, &QAbstractButton::clicked, this, &AppDialog::dismiss);
}

BackupPassphraseDialog* showBackupPassphraseDialog(QWidget* context, bool wrongPassphrase,
                                                   std::function<void(std::optional<QString>)> done) {
  auto* dialog = new BackupPassphraseDialog(wrongPassphrase, context ? context->window() : nullptr);
  dialog->openModal(false, [dialog, done = std::move(done)](std::optional<QVariant> value) {
    dialog->deleteLater();
    if (done) done(value ? std::optional<QString>(value->toString()) : std::nullopt);
  });
  dialog->field()->lineEdit()->setFocus(Qt::OtherFocusReason);
  return dialog;
}

AppDialog* showBackupProblemDialog(QWidget* context, const QString& message, std::function<void()> done) {
  QWidget* body = column();
  body->layout()->addWidget(wrapping(message, AppTextStyles::body()));
  auto* dialog = new AppDialog(QStringLiteral("لا يمكن الاستعادة من هذه النسخة"), body, AppDialogSize::sm,
                               context ? context->window() : nullptr);
  dialog->setObjectName(QStringLiteral("backup-problem-dialog"));
  auto* ok = new AppButton(QStringLiteral("حسنًا"), ButtonKind::filled);
  ok->setObjectName(QStringLiteral("backup-problem-ok"));
  QObject::connect(ok, &QAbstractButton::clicked, dialog, &AppDialog::dismiss);
  dialog->setActions({ok});
  dialog->openModal(true, [dialog, done = std::move(done)](std::optional<QVariant>) {
    dialog->deleteLater();
    if (done) done();
  });
  return dialog;
}

RestoreReadyDialog::RestoreReadyDialog(std::shared_ptr<BackupCubit> cubit, QWidget* parent)
    : AppDialog(QString(), column(), AppDialogSize::sm, parent), cubit_(std::move(cubit)) {
  setObjectName(QStringLiteral("restore-ready-dialog"));
  makeUndismissable(this);
  message_ = wrapping(QString(), AppTextStyles::body());
  content()->layout()->addWidget(message_);
  relaunch_ = new AppButton(QString(), ButtonKind::filled);
  relaunch_->setObjectName(QStringLiteral("restore-ready-relaunch"));
  connect(relaunch_, &QAbstractButton::clicked, this, [this] { (void)cubit_->relaunch(); });
  setActions({relaunch_});
  connect(cubit_.get(), &CubitSignals::stateChanged, this, &RestoreReadyDialog::render);
  render();
}

void RestoreReadyDialog::render() {
  const RestoreStage stage = cubit_->state().restoreStage;
  if (stage == RestoreStage::restartManually) {
    titleText()->setText(QStringLiteral("أعد تشغيل Orvanta"));
    message_->setText(QStringLiteral(
        "تعذّرت إعادة التشغيل تلقائيًا. أغلق Orvanta ثم افتحه من جديد لإكمال الاستعادة. لم تُستبدل بياناتك بعد."));
    if (relaunch_) {
      // Not deleted at once: its own press may have led here.
      relaunch_->hide();
      relaunch_->setParent(nullptr);
      relaunch_->deleteLater();
      relaunch_ = nullptr;
    }
    setActions({});
    return;
  }
  titleText()->setText(QStringLiteral("النسخة جاهزة للاستعادة"));
  message_->setText(QStringLiteral(
      "لم تُستبدل بياناتك بعد. تكتمل الاستعادة عند إعادة تشغيل Orvanta، وستظهر لك النتيجة بعد فتحه."));
  if (!relaunch_) return;
  const bool relaunching = stage == RestoreStage::relaunching;
  relaunch_->setText(relaunching ? QStringLiteral("جاري إعادة التشغيل...") : QStringLiteral("إعادة تشغيل Orvanta الآن"));
  relaunch_->setEnabled(!relaunching);
}

RestoreReadyDialog* showRestoreReadyDialog(QWidget* context, std::shared_ptr<BackupCubit> cubit) {
  auto* dialog = new RestoreReadyDialog(std::move(cubit), context ? context->window() : nullptr);
  dialog->openModal(false, [dialog](std::optional<QVariant>) { dialog->deleteLater(); });
  return dialog;
}

}  // namespace orvanta
