/*
 * Shows the sign-in form and mirrors the shared sign-in state in its banner and button. A submit
 * validates the fields and asks the cubit to log in; the cubit's state changes then drive the
 * redraw. Errors reach the user through that redraw, while a successful sign-in is passed to the
 * callback given at construction.
 */
#include "features/users/presentation/screens/login_screen.h"

#include "core/utils/continuation_context.h"
#include "core/widgets/app_text_field.h"
#include "features/users/presentation/cubit/auth_cubit.h"
#include "features/users/presentation/widgets/auth_panel.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

const QString kRequired = QStringLiteral("مطلوب");

}  // namespace

LoginScreen::LoginScreen(AuthCubit& auth, bool retail, std::function<void(const User&)> onSignedIn, QWidget* parent)
    : QWidget(parent), auth_(auth), onSignedIn_(std::move(onSignedIn)) {
  setObjectName(QStringLiteral("login-screen"));
  setLayoutDirection(Qt::RightToLeft);

  auto* form = new QWidget;
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // Closing the banner clears the error in the cubit, not just on screen, so the next redraw
  // doesn't bring it back.
  banner_ = new AuthErrorBanner([this] { auth_.clearError(); }, form);
  layout->addWidget(banner_);
  username_ = new AppTextField(QStringLiteral("login-username"), QStringLiteral("اسم المستخدم"), form);
  layout->addWidget(username_);
  password_ = new AppTextField(QStringLiteral("login-password"), QStringLiteral("كلمة المرور"), form);
  password_->setObscured(true);
  layout->addWidget(password_);
  layout->addSpacing(4);
  submit_ = new AuthButton(QStringLiteral("login-submit"), QStringLiteral("دخول النظام"), [this] { submit(); }, form);
  layout->addWidget(submit_);

  panel_ = new AuthPanel(QStringLiteral("تسجيل الدخول"),
                         retail ? QStringLiteral("Orvanta لإدارة المتاجر ونقاط البيع")
                                : QStringLiteral("Orvanta لإدارة صالات الألعاب"),
                         QStringLiteral("الدخول مخصص للمستخدمين المصرح لهم فقط"), form, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel_);

  QObject::connect(&auth_, &CubitSignals::stateChanged, this, [this] { render(); });
  // The signal reports later changes only, so this first call shows whatever the cubit already
  // holds, such as a failed account check.
  render();
}

// A sign-in error takes precedence over a failed account check. Only the latter gets a retry
// action, because a refused sign-in is repeated through the form.
void LoginScreen::render() {
  const AuthState& state = auth_.state();
  if (state.errorMessage) {
    banner_->showMessage(*state.errorMessage);
  } else if (state.usersCheckError) {
    banner_->showMessage(*state.usersCheckError, [this] { (void)auth_.retryUsersCheck(); });
  } else {
    banner_->showMessage(QString());
  }
  submit_->setBusy(state.isLoading);
}

// Sets both texts on every run, so a filled field loses its earlier message.
bool LoginScreen::validate() {
  username_->setErrorText(username_->text().isEmpty() ? kRequired : QString());
  password_->setErrorText(password_->text().isEmpty() ? kRequired : QString());
  return username_->errorText().isEmpty() && password_->errorText().isEmpty();
}

void LoginScreen::submit() {
  // The busy flag belongs to the shared cubit, so a submit is also ignored while a request started
  // elsewhere keeps that state loading.
  if (auth_.state().isLoading || !validate()) return;
  QPointer<LoginScreen> self(this);
  auth_.login(username_->text().trimmed(), password_->text()).then(continuationContext(this), [self] {
    if (!self || !self->isVisible()) return;
    // The login future carries no result, so success is read from the state: a user is present.
    // After a refusal there is none, and render() shows the error.
    if (const auto& user = self->auth_.state().user; user && self->onSignedIn_) self->onSignedIn_(*user);
  });
}

}  // namespace orvanta
