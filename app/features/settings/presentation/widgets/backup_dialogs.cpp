/*
 * Builds the modal dialogs of the restore flow, along with the notice box and detail row they are
 * made of. A show function creates its dialog, opens it, and passes a close handler that schedules
 * the dialog's deletion. The passphrase and review dialogs close with a QVariant, which their
 * handlers turn into a typed answer for the caller's `done`; closing without a value means the
 * owner backed out. The ready dialog reports nothing: it holds the shared cubit and redraws itself
 * on each state change. Nothing here changes stored data; decisions go back through `done` or, for
 * the relaunch, straight to the cubit.
 */
#include "features/settings/presentation/widgets/backup_dialogs.h"

#include "core/backup/backup_messages.h"
#include "core/backup/delivery_preference_changes.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/utils/arabic_format.h"
#include "core/widgets/icon_view.h"
#include "features/settings/presentation/cubit/backup_cubit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The caller adds its rows through `layout()`. Without a parent the box has no owner until it is
// put in a layout or handed to a dialog as content.
QWidget* backupColumn(QWidget* parent = nullptr, int spacing = 8) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return box;
}

// Zero lifts the line limit, so long Arabic sentences and long values wrap instead of being cut.
AppText* backupWrapping(const QString& text, const TextStyle& style) {
  auto* label = new AppText(text, style);
  label->setMaxLines(0);
  return label;
}

// A dialog that only its own buttons close: no close control, Escape and the window's close do
// nothing.
void makeUndismissable(AppDialog* dialog) {
  // Hiding the control removes just the button; the empty handler is what makes the other ways of
  // closing do nothing.
  dialog->setOnClose([] {});
  dialog->closeButton()->hide();
}

// The key becomes the object name, by which a row can be found without relying on its Arabic text.
BackupDetailRow* detailRow(const QString& key, const QString& label, const QString& value) {
  auto* row = new BackupDetailRow(label, value);
  row->setObjectName(key);
  return row;
}

// Addresses, numbers and versions read left to right, still at the row's end.
void leftToRight(BackupDetailRow* row) {
  // In a right-to-left layout Qt mirrors AlignLeft to the right. AlignAbsolute stops that, so the
  // value stays at the physical left, which is the row's end there.
  row->valueText()->setTextDirection(AppText::Direction::leftToRight);
  row->valueText()->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

QString kindText(BackupKind kind) {
  switch (kind) {
    case BackupKind::manual:
      return QStringLiteral("يدوية");
    case BackupKind::scheduled:
      return QStringLiteral("تلقائية");
    case BackupKind::preRestore:
      return QStringLiteral("نسخة حماية أُخذت قبل استعادة سابقة");
  }
  // Reached just for a value outside the three kinds; the row then shows its label with an empty
  // value.
  return {};
}

// The first "cafeName" entry decides. A value that is not a string, or holds nothing but spaces,
// counts as no name, and the review then leaves the row out. Trimming serves the test alone: "
// Nour " is returned with its spaces.
std::optional<QString> cafeNameOf(const RestoreCandidate& candidate) {
  for (const auto& [key, value] : candidate.preferences) {
    if (key != QLatin1String("cafeName")) continue;
    // get_if gives null when the preference holds another type, so a mistyped entry ends in "no
    // name" rather than an exception.
    const auto* name = std::get_if<QString>(&value);
    if (name && !name->trimmed().isEmpty()) return *name;
    return std::nullopt;
  }
  return std::nullopt;
}

QCheckBox* checkBox(const QString& key, const QString& text) {
  auto* box = new QCheckBox(text);
  box->setObjectName(key);
  box->setFont(AppTextStyles::body().font());
  // Set on the box itself, so the tick mark stands to the right of the Arabic text whatever
  // direction the parent has.
  box->setLayoutDirection(Qt::RightToLeft);
  return box;
}

}  // namespace

// The one colour serves twice: at full strength for the icon, and kept in `color_` for paintEvent,
// which thins it for the border and the fill.
BackupNotice::BackupNotice(const QColor& color, AppIcon icon, const QString& title, const QStringList& lines,
                           QWidget* parent)
    : QWidget(parent), color_(color) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  auto* iconView = new AppIconView(icon, 20, color, this);
  iconView->setFixedSize(20, 20);
  row->addWidget(iconView, 0, Qt::AlignTop);
  QWidget* texts = backupColumn(this, 2);
  title_ = backupWrapping(title, AppTextStyles::bodyStrong());
  texts->layout()->addWidget(title_);
  for (const QString& line : lines) texts->layout()->addWidget(backupWrapping(line, AppTextStyles::captionMuted()));
  // The stretch gives the texts all the width the icon leaves, which is the width their lines wrap
  // at.
  row->addWidget(texts, 1);
}

void BackupNotice::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::withOpacity(color_, 0.5), 1));
  painter.setBrush(AppColors::withOpacity(color_, 0.08));
  // A one-pixel pen is centred on its path, so the rectangle is pulled in by half a pixel. For a
  // 200 by 60 box the path runs from 0.5 to 199.5 across, and the stroke fills whole pixels inside
  // the widget instead of being clipped at the edge.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

BackupDetailRow::BackupDetailRow(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(12);
  auto* name = new AppText(label, AppTextStyles::body().withColor(AppColors::textMuted));
  row->addWidget(name, 0, Qt::AlignTop);
  value_ = backupWrapping(value, AppTextStyles::bodyStrong());
  // Trailing follows the layout direction, unlike the absolute alignment that leftToRight() sets
  // afterwards for values such as addresses.
  value_->setAlignment(Qt::AlignTrailing);
  row->addWidget(value_, 1);
}

// A wrong passphrase is not corrected in an open dialog: a new one is built with `wrongPassphrase`
// set and shows the error from the start, with an empty field.
BackupPassphraseDialog::BackupPassphraseDialog(bool wrongPassphrase, QWidget* parent)
    : AppDialog(QStringLiteral("هذه النسخة محمية بكلمة مرور"), backupColumn(), AppDialogSize::sm, parent) {
  setObjectName(QStringLiteral("backup-passphrase-dialog"));
  field_ = new AppTextField(QStringLiteral("backup-passphrase-field"), QStringLiteral("كلمة مرور النسخة الاحتياطية"));
  field_->setObscured(true);
  // setStyleSheet replaces the whole sheet, so the mask character is appended to the field's
  // present style to keep its look.
  field_->lineEdit()->setStyleSheet(field_->lineEdit()->styleSheet() +
                                    QStringLiteral(" QLineEdit { lineedit-password-character: 8226; }"));
  if (wrongPassphrase) field_->setErrorText(QStringLiteral("كلمة المرور غير صحيحة"));
  content()->layout()->addWidget(field_);

  continue_ = new AppButton(QStringLiteral("متابعة"), ButtonKind::filled);
  continue_->setObjectName(QStringLiteral("backup-passphrase-continue"));
  // The field starts empty and textChanged has not fired yet, so the disabled state has to be set
  // by hand.
  continue_->setEnabled(false);
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::text);
  cancel->setObjectName(QStringLiteral("backup-passphrase-cancel"));
  setActions({continue_, cancel});

  QLineEdit* edit = field_->lineEdit();
  // The text is not trimmed, here or on closing: a passphrase made of one space enables the button
  // and is passed on as it is.
  connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { continue_->setEnabled(!text.isEmpty()); });
  connect(continue_, &QAbstractButton::clicked, this, [this] {
    if (!field_->text().isEmpty()) closeWith(field_->text());
  });
  // Enter goes through the button's click(), which does nothing while the button is disabled, so
  // an empty field cannot be submitted from the keyboard.
  connect(field_, &AppTextField::submitted, continue_, &QAbstractButton::click);
  connect(cancel, &QAbstractButton::clicked, this, &AppDialog::dismiss);
}

BackupPassphraseDialog* showBackupPassphraseDialog(QWidget* context, bool wrongPassphrase,
                                                   std::function<void(std::optional<QString>)> done) {
  auto* dialog = new BackupPassphraseDialog(wrongPassphrase, context);
  // The false keeps a click outside from closing the dialog, so a half-typed passphrase is not
  // lost by a stray press.
  dialog->openModal(false, [dialog, done = std::move(done)](std::optional<QVariant> value) {
    // deleteLater waits for the event loop, so the dialog stays valid while `done` runs and while
    // the press that closed it unwinds.
    dialog->deleteLater();
    if (done) done(value ? std::optional<QString>(value->toString()) : std::nullopt);
  });
  dialog->field()->lineEdit()->setFocus(Qt::OtherFocusReason);
  return dialog;
}

// The button and a click outside both end in the same handler, which ignores the result: `done`
// just learns that the message was put away.
AppDialog* showBackupProblemDialog(QWidget* context, const QString& message, std::function<void()> done) {
  QWidget* body = backupColumn();
  body->layout()->addWidget(backupWrapping(message, AppTextStyles::body()));
  auto* dialog = new AppDialog(QStringLiteral("لا يمكن الاستعادة من هذه النسخة"), body, AppDialogSize::sm,
                               context);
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

// The candidate is read while the dialog is being built and no reference to it is kept, so it
// needs to live no longer than this constructor.
RestoreReviewDialog::RestoreReviewDialog(const RestoreCandidate& candidate, bool candidateStale, QWidget* parent)
    : AppDialog(QStringLiteral("استعادة نسخة احتياطية"), backupColumn(nullptr, 12), AppDialogSize::md, parent) {
  setObjectName(QStringLiteral("restore-review-dialog"));
  QLayout* body = content()->layout();
  const BackupManifest& manifest = candidate.manifest;

  QWidget* facts = backupColumn(nullptr, 2);
  if (const auto name = cafeNameOf(candidate)) {
    facts->layout()->addWidget(detailRow(QStringLiteral("restore-review-cafe-name"), QStringLiteral("اسم المحل"), *name));
  }
  facts->layout()->addWidget(detailRow(QStringLiteral("restore-review-created-at"), QStringLiteral("تاريخ إنشاء النسخة"),
                                       backupDateText(manifest.createdAt)));
  facts->layout()->addWidget(
      detailRow(QStringLiteral("restore-review-age"), QStringLiteral("عمر النسخة"), backupAgeText(candidate.age)));
  facts->layout()->addWidget(
      detailRow(QStringLiteral("restore-review-kind"), QStringLiteral("نوع النسخة"), kindText(manifest.kind)));
  BackupDetailRow* appVersion =
      detailRow(QStringLiteral("restore-review-app-version"), QStringLiteral("إصدار التطبيق"), manifest.appVersion);
  leftToRight(appVersion);
  facts->layout()->addWidget(appVersion);
  facts->layout()->addWidget(detailRow(QStringLiteral("restore-review-schema-version"),
                                       QStringLiteral("إصدار قاعدة البيانات"),
                                       formatNumber(static_cast<double>(manifest.schemaVersion))));
  // Sums the per-table counts into one figure, in 64 bits: tables with 120 and 30 rows show as
  // 150. The double that formatNumber takes holds whole numbers exactly up to 2^53.
  int64_t rows = 0;
  for (const auto& [table, count] : candidate.businessRowCounts()) rows += count;
  facts->layout()->addWidget(detailRow(QStringLiteral("restore-review-row-count"), QStringLiteral("عدد السجلات"),
                                       formatNumber(static_cast<double>(rows))));
  // Both texts say the archive is compatible; `migrated` just chooses whether the owner is told it
  // will be updated.
  facts->layout()->addWidget(detailRow(QStringLiteral("restore-review-compatibility"), QStringLiteral("التوافق"),
                                       candidate.migrated ? QStringLiteral("متوافقة، وستُحدَّث لتناسب هذا الإصدار")
                                                          : QStringLiteral("متوافقة مع هذا الإصدار")));
  body->addWidget(facts);

  if (candidateStale) {
    auto* stale = new BackupNotice(BackupTones::warning, BackupIcons::warning, QStringLiteral("هذه النسخة قديمة"),
                                   {QStringLiteral("أي بيانات أُضيفت بعد تاريخ هذه النسخة لن تكون موجودة بعد الاستعادة.")});
    stale->setObjectName(QStringLiteral("restore-review-stale-notice"));
    body->addWidget(stale);
  }

  // The report addresses travel with the archive while the delivery credentials stay here: a
  // foreign archive could send the owner's reports elsewhere, so each change needs its own yes.
  const std::vector<DeliveryPreferenceChange> changes = deliveryPreferenceChanges(candidate.deliveryChanges);
  // With no changes this block is skipped and `delivery_` stays null, which the confirm handler
  // and users of deliveryApproval() must allow for.
  if (!changes.empty()) {
    auto* notice = new BackupNotice(
        BackupTones::warning, BackupIcons::warning, QStringLiteral("هذه النسخة تغيّر وجهة تقارير المالك"),
        {QStringLiteral("تبقى العناوين الحالية على هذا الجهاز كما هي ما لم توافق على استخدام عناوين النسخة.")});
    notice->setObjectName(QStringLiteral("restore-review-delivery-notice"));
    body->addWidget(notice);
    QWidget* list = backupColumn(nullptr, 2);
    for (const DeliveryPreferenceChange& change : changes) {
      // An empty incoming address is spelled out as "(فارغ)", so the owner sees that approving
      // would blank it rather than meeting an empty row.
      BackupDetailRow* row = detailRow(QStringLiteral("restore-review-delivery-") + change.key, change.label,
                                       change.incoming.isEmpty() ? QStringLiteral("(فارغ)") : change.incoming);
      leftToRight(row);
      list->layout()->addWidget(row);
      // Puts the device's present address under the incoming one for comparison. A missing current
      // value and an empty one read the same.
      auto* now = backupWrapping(
          QStringLiteral("الحالي على هذا الجهاز: ") +
              (change.current && !change.current->isEmpty() ? *change.current : QStringLiteral("غير محدد")),
          AppTextStyles::captionMuted());
      now->setObjectName(QStringLiteral("restore-review-delivery-current-") + change.key);
      list->layout()->addWidget(now);
    }
    body->addWidget(list);
    // One box answers for all the addresses listed above. It starts unticked, so leaving it alone
    // keeps the device's own.
    delivery_ = checkBox(QStringLiteral("restore-review-delivery-approve"),
                         QStringLiteral("استخدم عناوين إرسال التقارير الموجودة في النسخة"));
    body->addWidget(delivery_);
  }

  auto* replace = new BackupNotice(
      BackupTones::error, BackupIcons::error,
      QStringLiteral("سيتم استبدال البيانات الحالية على هذا الجهاز بالبيانات الموجودة في النسخة الاحتياطية."),
      {QStringLiteral("قبل الاستبدال يحفظ Orvanta نسخة حماية من بياناتك الحالية."),
       QStringLiteral("سيُعاد تشغيل Orvanta، وتكتمل الاستعادة عند فتحه من جديد.")});
  replace->setObjectName(QStringLiteral("restore-review-replace-notice"));
  body->addWidget(replace);

  understand_ = checkBox(QStringLiteral("restore-review-understand"), QStringLiteral("أفهم أن البيانات الحالية سيتم استبدالها"));
  body->addWidget(understand_);

  confirm_ = new AppButton(QStringLiteral("استعادة النسخة"), ButtonKind::filled);
  confirm_->setObjectName(QStringLiteral("restore-review-confirm"));
  confirm_->setDestructive(true);
  confirm_->setEnabled(false);
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::text);
  cancel->setObjectName(QStringLiteral("restore-review-cancel"));
  setActions({confirm_, cancel});
  // The tick drives the button both ways: clearing the box disables confirming again.
  connect(understand_, &QCheckBox::toggled, confirm_, &QWidget::setEnabled);
  connect(confirm_, &QAbstractButton::clicked, this, [this] {
    // The result says whether the address changes were approved, not whether to restore; closing
    // with any value is the confirmation. With changes listed and the box unticked it closes with
    // false, and the restore goes on with the addresses kept. The null test comes first because
    // the box may not exist.
    if (understand_->isChecked()) closeWith(delivery_ != nullptr && delivery_->isChecked());
  });
  connect(cancel, &QAbstractButton::clicked, this, &AppDialog::dismiss);
}

RestoreReviewDialog* showRestoreReviewDialog(QWidget* context, const RestoreCandidate& candidate, bool candidateStale,
                                             std::function<void(std::optional<RestoreConfirmation>)> done) {
  auto* dialog = new RestoreReviewDialog(candidate, candidateStale, context);
  dialog->openModal(false, [dialog, done = std::move(done)](std::optional<QVariant> value) {
    dialog->deleteLater();
    if (!done) return;
    // A missing value and a value of false must stay apart: the first is a cancel, the second a
    // confirmed restore without the address changes.
    if (!value) {
      done(std::nullopt);
      return;
    }
    done(RestoreConfirmation{.deliveryChangesApproved = value->toBool()});
  });
  return dialog;
}

// Holds a share of the cubit, so the state render() reads stays alive as long as the dialog. The
// title and button start empty because render() writes them.
RestoreReadyDialog::RestoreReadyDialog(std::shared_ptr<BackupCubit> cubit, QWidget* parent)
    : AppDialog(QString(), backupColumn(), AppDialogSize::sm, parent), cubit_(std::move(cubit)) {
  setObjectName(QStringLiteral("restore-ready-dialog"));
  makeUndismissable(this);
  message_ = backupWrapping(QString(), AppTextStyles::body());
  content()->layout()->addWidget(message_);
  relaunch_ = new AppButton(QString(), ButtonKind::filled);
  relaunch_->setObjectName(QStringLiteral("restore-ready-relaunch"));
  connect(relaunch_, &QAbstractButton::clicked, this, [this] { (void)cubit_->relaunch(); });
  setActions({relaunch_});
  connect(cubit_.get(), &CubitSignals::stateChanged, this, &RestoreReadyDialog::render);
  // Comes after `message_` and `relaunch_` are set, since render() uses both and neither has a
  // default value in the class.
  render();
}

void RestoreReadyDialog::render() {
  const RestoreStage stage = cubit_->state().restoreStage;
  if (stage == RestoreStage::restartManually) {
    titleText()->setText(QStringLiteral("أعد تشغيل Orvanta"));
    message_->setText(QStringLiteral(
        "تعذّرت إعادة التشغيل تلقائيًا. أغلق Orvanta ثم افتحه من جديد لإكمال الاستعادة. لم تُستبدل بياناتك بعد."));
    // Null when a later state change draws this stage again, as the button has been removed by
    // then.
    if (relaunch_) {
      // Not deleted at once: its own press may have led here.
      relaunch_->hide();
      // Taken out of the dialog before the empty action list is set. With no parent left to free
      // it, deleteLater does so.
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
  // Once removed, the button is not built again, so from then on just the texts can change.
  if (!relaunch_) return;
  // Any stage other than restartManually and relaunching gets the ready wording and an enabled
  // button. While relaunching, the disabled button blocks a second press.
  const bool relaunching = stage == RestoreStage::relaunching;
  relaunch_->setText(relaunching ? QStringLiteral("جاري إعادة التشغيل...") : QStringLiteral("إعادة تشغيل Orvanta الآن"));
  relaunch_->setEnabled(!relaunching);
}

RestoreReadyDialog* showRestoreReadyDialog(QWidget* context, std::shared_ptr<BackupCubit> cubit) {
  auto* dialog = new RestoreReadyDialog(std::move(cubit), context);
  // There is no answer to pass on; the handler just frees the dialog if it is dismissed from code.
  dialog->openModal(false, [dialog](std::optional<QVariant>) { dialog->deleteLater(); });
  return dialog;
}

}  // namespace orvanta
