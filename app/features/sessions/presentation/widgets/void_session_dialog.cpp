/*
 * A dialog that cancels a session with a written reason. render() derives the buttons' handlers,
 * the read-only state and the error line from voiding_, errorText_ and the text of the reason
 * field. voidSession() raises voiding_, sends the request and then either closes with true or
 * stores a message from failureMessage() and unlocks the dialog for another try. Code that changes
 * voiding_ or errorText_ has to call render() afterwards for the screen to follow.
 */
#include "features/sessions/presentation/widgets/void_session_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "features/sessions/presentation/cubit/sessions_cubit.h"
#include "features/sessions/presentation/widgets/session_dialog_support.h"
#include "features/sessions/presentation/widgets/session_dialogs.h"

#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Used for the button and for both setButtonBusy() calls, so the label after a failed request
// matches the first one.
const QString kConfirmLabel = QStringLiteral("تأكيد الإلغاء");

}  // namespace

VoidSessionDialog::VoidSessionDialog(std::shared_ptr<SessionsCubit> sessions, Session session,
                                     std::optional<User> currentUser, QWidget* parent)
    : AppDialog(QStringLiteral("إلغاء الجلسة وتسجيل السبب"), dialogColumn(10), AppDialogSize::sm, parent),
      sessions_(std::move(sessions)),
      session_(std::move(session)),
      currentUser_(std::move(currentUser)) {
  setObjectName(QStringLiteral("void-session-dialog"));
  // The cast is unchecked and relies on dialogColumn() giving the content a QVBoxLayout.
  auto* layout = static_cast<QVBoxLayout*>(content()->layout());
  auto* explain = new AppText(QStringLiteral("سيتم إلغاء الجلسة واحتساب قيمتها بصفر، مع الاحتفاظ بالسجل للمراجعة."),
                              AppTextStyles::body(), content());
  explain->setMaxLines(0);
  layout->addWidget(explain);
  auto* grace = new AppText(QStringLiteral("خلال مهلة الإلغاء يمكن لأي موظف تنفيذ الإلغاء. بعد انتهائها يلزم اعتماد المدير."),
                            AppTextStyles::captionMuted(), content());
  grace->setMaxLines(0);
  layout->addWidget(grace);

  layout->addWidget(new AppText(QStringLiteral("سبب الإلغاء"), AppTextStyles::label(), content()));
  reason_ = new QPlainTextEdit(content());
  reason_->setObjectName(QStringLiteral("void-session-reason"));
  reason_->setPlaceholderText(QStringLiteral("اكتب سبب إلغاء الجلسة"));
  reason_->setAccessibleName(QStringLiteral("سبب الإلغاء"));
  // Tab moves on to the next control instead of typing a tab character into the reason.
  reason_->setTabChangesFocus(true);
  // The height follows the font: a line spacing of 20 gives 20 * 3 + 18 = 78 pixels.
  const int line = reason_->fontMetrics().lineSpacing();
  reason_->setFixedHeight(line * 3 + 18);
  connect(reason_, &QPlainTextEdit::textChanged, this, [this] { render(); });
  layout->addWidget(reason_);

  error_ = new AppText(QString(), AppTextStyles::body().withColor(AppColors::danger), content());
  error_->setObjectName(QStringLiteral("void-session-error"));
  error_->setMaxLines(0);
  layout->addWidget(error_);

  confirm_ = new AppButton(kConfirmLabel, ButtonKind::filled, this);
  confirm_->setObjectName(QStringLiteral("void-session-confirm"));
  confirm_->setDestructive(true);
  back_ = new AppButton(QStringLiteral("رجوع"), ButtonKind::outlined, this);
  back_->setObjectName(QStringLiteral("void-session-back"));
  setActions({confirm_, back_});
  setOnClose([this] {
    if (!voiding_) closeWith(false);
  });
  render();
  // The zero delay puts off the focus until control is back in the event loop, after this
  // constructor has returned. With reason_ as the context, the call is dropped if the field is
  // destroyed first.
  QTimer::singleShot(0, reason_, [reason = reason_] { reason->setFocus(); });
}

// Buttons are switched by handing them a handler or an empty function: confirm needs a reason that
// isn't blank and no running request, while back needs only the latter.
void VoidSessionDialog::render() {
  const bool hasReason = !reason_->toPlainText().trimmed().isEmpty();
  confirm_->setOnPressed(!voiding_ && hasReason ? std::function<void()>([this] { voidSession(); })
                                                : std::function<void()>());
  back_->setOnPressed(voiding_ ? std::function<void()>() : std::function<void()>([this] { closeWith(false); }));
  reason_->setReadOnly(voiding_);
  error_->setText(errorText_.value_or(QString()));
  error_->setVisible(errorText_.has_value());
}

// The employee's refused permission is tested first, so its message wins over any error text in
// the state. Otherwise the state's error is used, and a missing or empty one falls back to the
// general failure text.
QString VoidSessionDialog::failureMessage() const {
  const SessionsState& state = sessions_->state();
  if (currentUser_ && currentUser_->role == UserRole::employee && state.isVoidPermissionDenied) {
    return QStringLiteral("تجاوزت مهلة الإلغاء. يجب أن يعتمد المدير هذا الإلغاء.");
  }
  const QString error = state.error.value_or(QString());
  return error.isEmpty() ? QStringLiteral("فشل إلغاء الجلسة") : error;
}

void VoidSessionDialog::voidSession() {
  const QString reason = reason_->toPlainText().trimmed();
  // The method is public, so it can't rely on the button's state. The user check also protects the
  // dereference of currentUser_ below.
  if (!currentUser_ || reason.isEmpty() || voiding_) return;
  // Set before the request goes out, so a second call returns at the guard and the render() below
  // removes both handlers.
  voiding_ = true;
  errorText_.reset();
  setButtonBusy(confirm_, true, kConfirmLabel);
  render();
  QPointer<VoidSessionDialog> self(this);
  sessions_->voidSession({session_.id, currentUser_->id, reason})
      .then(continuationContext(this), [self](bool voided) {
        if (!self) return;
        // On success voiding_ stays true, so nothing can be sent again while the dialog closes.
        if (voided) {
          self->closeWith(true);
          return;
        }
        // Cleared before render() so the buttons get their handlers back; the typed reason is
        // untouched and can be sent again.
        self->voiding_ = false;
        self->errorText_ = self->failureMessage();
        setButtonBusy(self->confirm_, false, kConfirmLabel);
        self->render();
      });
}

AppDialog* showVoidSessionDialog(QWidget* context, std::shared_ptr<SessionsCubit> cubit, Session session,
                                 std::optional<User> currentUser, std::function<void(bool)> done) {
  auto* dialog = new VoidSessionDialog(std::move(cubit), std::move(session), std::move(currentUser),
                                       context);
  // The dialog deletes itself on closing, so callers must not keep the returned pointer beyond
  // that.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->openModal(false, [done = std::move(done)](std::optional<QVariant> value) {
    if (done) done(value && value->toBool());
  });
  return dialog;
}

}  // namespace orvanta
