/*
 * Holds the sign-in state and changes it by copying the current AuthState, editing the copy and
 * emitting it. A login waits out the delay, authenticates, loads the user's overrides into
 * PermissionChecker and only then publishes the user. The users check runs separately and fills
 * hasUsers or usersCheckError. A logout, whether asked for or caused by a revoked account, drops
 * the remembered overrides and resets the whole state.
 */
#include "features/users/presentation/cubit/auth_cubit.h"

#include "core/security/actor_authorizer.h"
#include "core/utils/continuation_context.h"
#include "core/utils/logger.h"
#include "core/utils/permission_checker.h"
#include "features/users/domain/repositories/user_permission_grants_repository.h"
#include "features/users/domain/usecases/user_usecases.h"

#include <QPointer>
#include <QPromise>
#include <QTimer>

namespace orvanta {

namespace {

// The sign-in refusal of an inactive account; a deleted one is shown the same.
const QString kAccountInactive = QStringLiteral("الحساب غير نشط");
const QString kUsersCheckFailed = QStringLiteral("تعذّر التحقق من حسابات المستخدمين. أعد المحاولة");

}  // namespace

QString signInErrorText(const Failure& failure) {
  switch (failure.kind()) {
    case FailureKind::Authentication:
    case FailureKind::Validation:
      return failure.message();
    case FailureKind::Permission:
      return QStringLiteral("ليس لديك صلاحية للوصول");
    default:
      return QStringLiteral("حدث خطأ أثناء تسجيل الدخول. يرجى المحاولة لاحقاً");
  }
}

AuthCubit::AuthCubit(std::shared_ptr<AuthenticateUser> authenticateUser, std::shared_ptr<CheckHasUsers> checkHasUsers,
                     std::shared_ptr<UserPermissionGrantsRepository> grants, std::chrono::milliseconds signInDelay)
    : authenticateUser_(std::move(authenticateUser)),
      checkHasUsers_(std::move(checkHasUsers)),
      grants_(std::move(grants)),
      signInDelay_(signInDelay) {
  // A write refused because the signed-in account was deactivated or deleted meanwhile (from
  // another connection or by another administrator) ends the session here, with the reason.
  QObject::connect(&AccountRevocations::instance(), &AccountRevocations::revoked, this,
                   [this](const QString& userId, bool) {
                     // The signal is queued, so the comparison is made on delivery: a notice for
                     // another account, or one arriving when nobody is signed in, changes nothing.
                     if (currentUserId() != userId) return;
                     // The logout has to come first because it replaces the whole state and would
                     // wipe a message set before it. Listeners therefore see two changes, the
                     // plain signed-out state and then the one with the reason.
                     logout();
                     AuthState signedOut = state();
                     signedOut.errorMessage = kAccountInactive;
                     emitState(signedOut);
                   },
                   Qt::QueuedConnection);
}

// The answer travels two ways: through the returned future and through the emitted state. A false
// from the future can mean no accounts or a failed check; only hasUsers and usersCheckError in the
// state tell them apart.
QFuture<bool> AuthCubit::runUsersCheck() {
  AuthState checking = state();
  checking.isCheckingUsers = true;
  checking.usersCheckError.reset();
  emitState(checking);

  auto answer = std::make_shared<QPromise<bool>>();
  answer->start();
  auto future = answer->future();
  (void)watch(checkHasUsers_->call(NoParams{}), [this, answer](Result<bool> result) {
    AuthState next = state();
    next.isCheckingUsers = false;
    if (result.isOk()) {
      next.hasUsers = result.value();
      answer->addResult(result.value());
    } else {
      // Not knowing is not "no accounts": the first-administrator screen must never open over
      // a file that could not be read.
      Logger::error(QStringLiteral("Failed to check whether users exist"), result.failure().message());
      next.hasUsers.reset();
      next.usersCheckError = kUsersCheckFailed;
      answer->addResult(false);
    }
    emitState(next);
  }).then([answer] {
    // No result is present when the callback above did not run. Adding false here gives whoever
    // reads the future a value in that case too.
    if (answer->future().resultCount() == 0) answer->addResult(false);
    answer->finish();
  });
  return future;
}

QFuture<bool> AuthCubit::retryUsersCheck() { return runUsersCheck(); }

// The future is dropped because callers of this override learn the outcome from the state.
void AuthCubit::checkHasUsers() { (void)runUsersCheck(); }

SignInState AuthCubit::signInState() const {
  // The error is reduced to a flag; its text stays in AuthState.
  return SignInState{state().user, state().hasUsers, state().isCheckingUsers, state().usersCheckError.has_value()};
}

void AuthCubit::subscribe(QObject* context, std::function<void()> listener) {
  QObject::connect(this, &CubitSignals::stateChanged, context, std::move(listener));
}

QFuture<void> AuthCubit::login(const QString& username, const QString& password) {
  AuthState loading = state();
  loading.isLoading = true;
  loading.errorMessage.reset();
  emitState(loading);

  auto done = std::make_shared<QPromise<void>>();
  done->start();
  auto future = done->future();
  // The delay runs before the authentication and is added to its time: with 500 ms and a check
  // taking 200 ms, the attempt lasts about 700 ms. The cubit is the timer's context, so the timer
  // does not fire once the cubit is destroyed.
  QTimer::singleShot(signInDelay_, this, [this, done, username, password] {
    (void)watch(authenticateUser_->call(AuthenticateUserParams{username, password}), [this, done](Result<User> result) {
      if (result.isFailure()) {
        AuthState failed = state();
        failed.isLoading = false;
        failed.errorMessage = signInErrorText(result.failure());
        emitState(failed);
        done->finish();
        return;
      }
      const User user = result.value();
      // The overrides are remembered before the user is published, because listeners ask for
      // rights as soon as they see a signed-in user and would otherwise get answers that ignore
      // the overrides. The pointer is tested before the state is touched, since the cubit may be
      // gone by then.
      rememberOverrides(user).then(continuationContext(this), [this, done, user, alive = QPointer<QObject>(this)] {
        if (!alive) return;
        AuthState signedIn = state();
        signedIn.user = user;
        signedIn.isLoading = false;
        signedIn.errorMessage.reset();
        emitState(signedIn);
        done->finish();
      });
    });
  });
  return future;
}

QFuture<void> AuthCubit::rememberOverrides(const User& user) {
  const QString id = user.id;
  return watch(grants_->getGrantsForUser(id), [id](Result<std::vector<UserPermissionGrant>> result) {
    PermissionGrants grants;
    // A failed read does not stop the sign-in: it is logged and an empty set is remembered, which
    // leaves the user with the role's own rights.
    if (result.isOk()) {
      for (const auto& grant : result.value()) grants[grant.permission] = grant.granted;
    } else {
      Logger::warning(QStringLiteral("تعذر تحميل استثناءات صلاحيات المستخدم: ") + result.failure().message());
    }
    PermissionChecker::rememberGrants(id, grants);
  });
}

// Records that accounts exist without asking the database, and clears a failed check so that
// hasUsers and usersCheckError are not both set.
void AuthCubit::setHasUsers() {
  AuthState next = state();
  next.hasUsers = true;
  next.isCheckingUsers = false;
  next.usersCheckError.reset();
  emitState(next);
}

void AuthCubit::logout() {
  // The id is read from the state, so the grants must be forgotten before the state is reset. The
  // reset also makes hasUsers unknown again.
  if (state().user) PermissionChecker::forgetGrants(state().user->id);
  emitState(AuthState());
}

void AuthCubit::clearError() {
  AuthState next = state();
  next.errorMessage.reset();
  emitState(next);
}

std::optional<QString> AuthCubit::currentUserId() const {
  if (!state().user) return std::nullopt;
  return state().user->id;
}

}  // namespace orvanta
