/*
 * Builds the form that creates the first administrator and carries a successful creation on to the
 * login page. Enter walks from the name to the password to its confirmation, where it submits just
 * as the button does. A submit validates the fields, sets the submitting flag, calls the use case
 * and handles the answer in this widget's context. A failure brings the form back with a message
 * in the banner, while a success marks the setup wizard, updates the shared sign-in state and
 * navigates away.
 */
#include "features/users/presentation/screens/first_admin_setup_screen.h"

#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "features/users/domain/usecases/user_usecases.h"
#include "features/users/presentation/cubit/auth_cubit.h"
#include "features/users/presentation/widgets/auth_panel.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr AppIcon kVisibility{0xe8f4};
constexpr AppIcon kVisibilityOff{0xe8f5};

}  // namespace

FirstAdminSetupScreen::FirstAdminSetupScreen(AuthCubit& auth, Actions actions, QWidget* parent)
    : QWidget(parent), auth_(auth), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("first-admin-setup-screen"));
  setLayoutDirection(Qt::RightToLeft);

  auto* form = new QWidget;
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  auto* note = new AppText(QStringLiteral("أنشئ حساب مسؤول محلي لإدارة التطبيق على هذا الجهاز"), AppTextStyles::body(), form);
  note->setAlignment(Qt::AlignHCenter);
  note->setMaxLines(0);
  layout->addWidget(note);
  // Closing the banner clears it the same way a new submit does, with an empty message.
  banner_ = new AuthErrorBanner([this] { showError(QString()); }, form);
  layout->addWidget(banner_);
  username_ = new AppTextField(QStringLiteral("first-admin-username"), QStringLiteral("اسم المستخدم"), form);
  username_->lineEdit()->setPlaceholderText(QStringLiteral("admin"));
  layout->addWidget(username_);
  // passwordField returns a field without a parent, so the form has to take ownership here.
  password_ = passwordField(QStringLiteral("first-admin-password"), QStringLiteral("كلمة المرور"));
  password_->setParent(form);
  layout->addWidget(password_);
  confirm_ = passwordField(QStringLiteral("first-admin-confirm"), QStringLiteral("تأكيد كلمة المرور"));
  confirm_->setParent(form);
  layout->addWidget(confirm_);
  layout->addSpacing(4);
  submit_ = new AuthButton(QStringLiteral("first-admin-submit"), QStringLiteral("إنشاء الحساب"), [this] { submit(); }, form);
  layout->addWidget(submit_);

  QObject::connect(username_->lineEdit(), &QLineEdit::returnPressed, this, [this] { password_->lineEdit()->setFocus(); });
  QObject::connect(password_->lineEdit(), &QLineEdit::returnPressed, this, [this] { confirm_->lineEdit()->setFocus(); });
  // Goes through the same submit() as the button, so the busy check and the validation cover both
  // ways in.
  QObject::connect(confirm_->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });

  auto* panel = new AuthPanel(QStringLiteral("إعداد حساب المسؤول"), QStringLiteral("حساب محلي لإدارة النظام"),
                              QStringLiteral("إعداد أول تشغيل للتطبيق"), form, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);
}

// Builds a hidden-text field with two eye buttons, of which one is visible at a time. The button
// names derive from the key: "first-admin-password" gives "first-admin-password-show" and
// "first-admin-password-hide".
AppTextField* FirstAdminSetupScreen::passwordField(const QString& key, const QString& label) {
  auto* field = new AppTextField(key, label);
  field->setObscured(true);
  // The open eye shows while the text is hidden, the crossed-out one while it is shown.
  auto* show = new AppIconButton(kVisibility, QStringLiteral("إظهار"), field, 18);
  show->setObjectName(key + QStringLiteral("-show"));
  auto* hide = new AppIconButton(kVisibilityOff, QStringLiteral("إخفاء"), field, 18);
  hide->setObjectName(key + QStringLiteral("-hide"));
  // The field starts obscured, so only the button that reveals the text may be visible at first.
  hide->hide();
  field->addTrailing(show);
  field->addTrailing(hide);
  // The field is the context of both connections, so they end with it and the captured pointer
  // isn't used after its destruction.
  QObject::connect(show, &QAbstractButton::clicked, field, [field, show, hide] {
    field->setObscured(false);
    show->hide();
    hide->show();
  });
  QObject::connect(hide, &QAbstractButton::clicked, field, [field, show, hide] {
    field->setObscured(true);
    hide->hide();
    show->show();
  });
  return field;
}

// Sets all three error texts on each run, so every problem shows at once and a corrected field
// loses its old message. The verdict is then read back from those texts. Entering "abc" in both
// password fields fails on length alone, since the two match.
bool FirstAdminSetupScreen::validate() {
  username_->setErrorText(username_->text().isEmpty() ? QStringLiteral("مطلوب") : QString());
  password_->setErrorText(password_->text().size() < kMinPasswordLength ? QStringLiteral("8 أحرف على الأقل") : QString());
  confirm_->setErrorText(confirm_->text() != password_->text() ? QStringLiteral("كلمة المرور غير متطابقة") : QString());
  return username_->errorText().isEmpty() && password_->errorText().isEmpty() && confirm_->errorText().isEmpty();
}

// The flag is what submit() tests and the button only shows it, so change them together through
// here.
void FirstAdminSetupScreen::setSubmitting(bool submitting) {
  submitting_ = submitting;
  submit_->setBusy(submitting);
}

void FirstAdminSetupScreen::showError(const QString& message) { banner_->showMessage(message); }

void FirstAdminSetupScreen::submit() {
  // The flag is tested first, so pressing Enter again during a pending creation neither validates
  // again nor sends a second request.
  if (submitting_ || !validate()) return;
  setSubmitting(true);
  showError(QString());
  // The answer may arrive after the screen is destroyed; the guarded pointer turns null then and
  // the handlers return early.
  QPointer<FirstAdminSetupScreen> self(this);
  actions_.createFirstAdmin->call(CreateFirstAdminParams{username_->text().trimmed(), password_->text()})
      .then(continuationContext(this), [self](Result<User> result) {
        if (!self) return;
        if (result.isFailure()) {
          self->setSubmitting(false);
          self->showError(result.failure().message());
          return;
        }
        // Stays in its submitting look until the login screen replaces it.
        if (self->actions_.markSetupWizardPending) self->actions_.markSetupWizardPending();
        // Comes after the wizard mark on purpose: the account exists even if the user has left
        // this page, so the mark must be set, but a hidden screen must not navigate.
        if (!self->isVisible()) return;
        // The shared sign-in state learns that accounts exist before the login page is requested.
        self->auth_.setHasUsers();
        if (self->actions_.goToLogin) self->actions_.goToLogin();
      })
      .onFailed(continuationContext(this), [self] {
        // Reached when the call or the handler above throws. Without resetting the flag here,
        // submit() would refuse every later try.
        if (!self) return;
        self->setSubmitting(false);
        self->showError(QStringLiteral("حدث خطأ غير متوقع. حاول مرة أخرى"));
      });
}

}  // namespace orvanta
