/*
 * Runs the setup operations one at a time against the service and publishes their outcome as whole
 * new states. refresh, skip and finish check the busy flag and go straight to run, which marks the
 * state busy, starts the operation and later emits either the snapshot it brought or the earlier
 * one with an error. saveName goes busy by itself first, because it must ask for permission before
 * it may enter run. The service is captured by shared pointer in the operations, so a chain
 * already started doesn't depend on this object staying alive.
 */
#include "features/settings/presentation/cubit/setup_progress_cubit.h"

#include "core/utils/continuation_context.h"

#include <QPointer>

namespace orvanta {

const QString SetupProgressCubit::kRunFailed = QStringLiteral("تعذر تحديث الإعداد. تحقق من البيانات وحاول مرة أخرى.");

SetupProgressCubit::SetupProgressCubit(std::shared_ptr<SetupProgressService> service,
                                       std::function<QFuture<bool>()> mayRenameVenue)
    : service_(std::move(service)), mayRenameVenue_(std::move(mayRenameVenue)) {}

// The operation yields a pair: the snapshot to show and the answer for the caller. run does not
// look at the busy flag itself; callers do so beforehand, and saveName relies on this, since it
// calls run while the state is already busy.
template <class Answer>
QFuture<Answer> SetupProgressCubit::run(
    std::function<QFuture<std::pair<std::optional<SetupProgressSnapshot>, Answer>>()> operation, Answer onFailure) {
  // Kept from before the start, so a failure can put back what was on show.
  const std::optional<SetupProgressSnapshot> before = state().snapshot;
  emitState({before, true, std::nullopt});
  QFuture<std::pair<std::optional<SetupProgressSnapshot>, Answer>> started;
  try {
    started = operation();
  } catch (const std::logic_error&) {
    // A logic error is passed on rather than turned into the general error text.
    throw;
  } catch (...) {
    // An operation that throws before returning a future is turned into a failed future, so both
    // kinds of failure end in the one continuation below.
    started = QtFuture::makeExceptionalFuture<std::pair<std::optional<SetupProgressSnapshot>, Answer>>(std::current_exception());
  }
  QPointer<SetupProgressCubit> self(this);
  // The continuation takes the future, not its value, so it also runs after a failure; result()
  // then rethrows the stored exception into the catch blocks.
  return started.then(continuationContext(this),
                      [this, self, before, onFailure](QFuture<std::pair<std::optional<SetupProgressSnapshot>, Answer>> done) {
                        try {
                          std::pair<std::optional<SetupProgressSnapshot>, Answer> answer = done.result();
                          // The emit is skipped once the cubit is gone, but the caller's future
                          // still gets its answer.
                          if (self) emitState({std::move(answer.first), false, std::nullopt});
                          return answer.second;
                        } catch (const std::logic_error&) {
                          throw;
                        } catch (const std::exception&) {
                          if (self) emitState({before, false, kRunFailed});
                          return onFailure;
                        }
                      });
}

QFuture<void> SetupProgressCubit::refresh() {
  if (state().isBusy) return QtFuture::makeReadyFuture();
  auto service = service_;
  return run<bool>(
             [service] {
               return service->read().then(QtFuture::Launch::Sync, [](SetupProgressSnapshot snapshot) {
                 // The answer is unused here; the true only fills the pair that run expects, and
                 // refresh drops it at the end.
                 return std::pair(std::optional(std::move(snapshot)), true);
               });
             },
             false)
      .then(QtFuture::Launch::Sync, [](bool) {});
}

QFuture<void> SetupProgressCubit::saveName(const QString& name) {
  if (state().isBusy) return QtFuture::makeReadyFuture();
  // Busy is set before the permission is asked, so a second save during the question is dropped by
  // the check above.
  emitState({state().snapshot, true, std::nullopt});
  // Refusal is the starting value: with no permission callback, or one that throws outright, this
  // ready false stays in place.
  QFuture<bool> allowed = QtFuture::makeReadyFuture(false);
  if (mayRenameVenue_) {
    try {
      // A permission check that fails later also counts as a refusal.
      allowed = mayRenameVenue_().onFailed([] { return false; });
    } catch (const std::logic_error&) {
      throw;
    } catch (...) {
    }
  }
  QPointer<SetupProgressCubit> self(this);
  return allowed
      .then(continuationContext(this),
            [this, self, name](bool may) -> QFuture<void> {
              if (!self) return QtFuture::makeReadyFuture();
              if (!may) {
                // The refusal must clear the busy flag itself, since run is not reached on this
                // path.
                emitState({state().snapshot, false, QStringLiteral("ليس لديك صلاحية تعديل اسم الصالة")});
                return QtFuture::makeReadyFuture();
              }
              auto service = service_;
              return run<bool>(
                         [service, name] {
                           // Saving is followed by a read, so the new state shows what the service
                           // reports, not the text passed in.
                           return service->saveName(name)
                               .then(QtFuture::Launch::Sync, [service] { return service->read(); })
                               .unwrap()
                               .then(QtFuture::Launch::Sync, [](SetupProgressSnapshot snapshot) {
                                 return std::pair(std::optional(std::move(snapshot)), true);
                               });
                         },
                         false)
                  .then(QtFuture::Launch::Sync, [](bool) {});
            })
      .unwrap();
}

QFuture<bool> SetupProgressCubit::skip() {
  if (state().isBusy) return QtFuture::makeReadyFuture(false);
  auto service = service_;
  // Dismissing brings no snapshot, so the current one is handed through; otherwise run would
  // replace it with none.
  const std::optional<SetupProgressSnapshot> current = state().snapshot;
  return run<bool>(
      [service, current] {
        return service->dismiss().then(QtFuture::Launch::Sync, [current] {
          return std::pair(current, true);
        });
      },
      false);
}

QFuture<bool> SetupProgressCubit::finish() {
  if (state().isBusy) return QtFuture::makeReadyFuture(false);
  auto service = service_;
  return run<bool>(
      [service] {
        return service->read()
            .then(QtFuture::Launch::Sync,
                  [service](SetupProgressSnapshot fresh) -> QFuture<std::pair<std::optional<SetupProgressSnapshot>, bool>> {
                    // An incomplete setup is an ordinary outcome, not an error: the fresh snapshot
                    // is shown, the answer is false and nothing is dismissed.
                    if (!fresh.requiredComplete()) return QtFuture::makeReadyFuture(std::pair(std::optional(std::move(fresh)), false));
                    return service->dismiss().then(QtFuture::Launch::Sync,
                                                   [fresh] { return std::pair(std::optional(fresh), true); });
                  })
            .unwrap();
      },
      false);
}

}  // namespace orvanta
