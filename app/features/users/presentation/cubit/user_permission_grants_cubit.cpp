/*
 * Loads one user's stored overrides into the cubit's state and saves edits to them. A save checks
 * the actor's right, reduces the edits to those that differ from the state, writes them, and loads
 * again so that the state and PermissionChecker follow what is stored. The state does not say
 * whose overrides it holds, so load() must have succeeded for the same user before save() is
 * called.
 */
#include "features/users/presentation/cubit/user_permission_grants_cubit.h"

#include "core/error/future_result.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/continuation_context.h"
#include "core/utils/permission_checker.h"
#include "features/users/domain/repositories/user_permission_grants_repository.h"

#include <QPointer>
#include <QPromise>

namespace orvanta {

namespace {

// A promise that answers a result future once, and ok() if nothing answered it.
struct GrantsAnswer {
  // Shared, so the copies captured by nested callbacks all answer the same future.
  std::shared_ptr<QPromise<Result<void>>> promise = std::make_shared<QPromise<Result<void>>>();

  GrantsAnswer() { promise->start(); }
  void finish(Result<void> result) const {
    // The first answer wins. load() relies on this: its closing continuation calls finish() every
    // time, and its failure counts only if the callback gave no answer.
    if (promise->future().isFinished()) return;
    promise->addResult(std::move(result));
    promise->finish();
  }
};

}  // namespace

UserPermissionGrantsCubit::UserPermissionGrantsCubit(std::shared_ptr<UserPermissionGrantsRepository> repository,
                                                     std::shared_ptr<ActorAuthorizer> authorizer)
    : repository_(std::move(repository)), authorizer_(std::move(authorizer)) {}

QFuture<Result<void>> UserPermissionGrantsCubit::load(const QString& userId) {
  GrantsAnswer answer;
  (void)watch(repository_->getGrantsForUser(userId), [this, answer](Result<std::vector<UserPermissionGrant>> result) {
    // The state keeps its earlier overrides when the read fails.
    if (result.isFailure()) return answer.finish(result.failure());
    PermissionGrants stored;
    for (const auto& grant : result.value()) stored[grant.permission] = grant.granted;
    emitState(stored);
    answer.finish(Result<void>::ok());
  }).then([answer] { answer.finish(UnexpectedFailure(QStringLiteral("أُغلقت الشاشة قبل اكتمال العملية"))); });
  return answer.promise->future();
}

QFuture<Result<void>> UserPermissionGrantsCubit::save(const std::optional<QString>& actorUserId,
                                                      const PermissionOverrideEdits& overrides,
                                                      const QString& userId) {
  GrantsAnswer answer;
  // The right is required before any edit is compared or written, and a refusal is answered as it
  // came.
  auto allowed = resultFromFuture(authorizer_->require(actorUserId, Permission::updateUser),
                                  QStringLiteral("فشل التحقق من الصلاحية"));
  (void)watch(allowed, [this, answer, overrides, userId](Result<void> check) {
    if (check.isFailure()) return answer.finish(check.failure());
    PermissionOverrideEdits changes;
    for (const auto& [permission, flag] : overrides) {
      const auto stored = state().find(permission);
      const std::optional<bool> current =
          stored == state().end() ? std::nullopt : std::optional<bool>(stored->second);
      // An absent override compares as none. With true stored, an edit to true is dropped, while
      // false or none is kept; with nothing stored, none is dropped and either flag is kept.
      if (flag != current) changes[permission] = flag;
    }
    (void)watch(repository_->saveOverrides(changes, userId), [this, answer, userId](Result<void> saved) {
      if (saved.isFailure()) return answer.finish(saved.failure());
      (void)load(userId).then(continuationContext(this), [this, answer, userId, alive = QPointer<QObject>(this)](Result<void> reloaded) {
        if (!alive) return;
        // load() has just emitted the stored set, so state() is what the checker should remember.
        // If the reload fails, the remembered grants are left alone and the caller gets that
        // failure, although the edits are already stored.
        if (reloaded.isOk()) PermissionChecker::rememberGrants(userId, state());
        answer.finish(reloaded);
      });
    });
  });
  return answer.promise->future();
}

}  // namespace orvanta
