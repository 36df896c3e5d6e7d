/*
 * Holds the state of the sessions board and runs the session commands against it. A board load
 * reads resources, running sessions and pricing plans in turn and publishes them together.
 * Commands share one path: a success refreshes the board before it answers true, a refusal puts
 * its message in the state and answers false. States are built from next(), which drops the
 * previous error and keeps the rest. Continuations hold a guarded pointer, since the cubit may be
 * gone when an answer arrives.
 */
#include "features/sessions/presentation/cubit/sessions_cubit.h"

#include "core/error/exceptions.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/sessions/domain/usecases/session_usecases.h"

#include <QPointer>
#include <QPromise>

#include <set>

namespace orvanta {

namespace {

// Collects the three answers of one load. Each is empty until its read has answered, and the board
// is shown after the last one, when all three are set.
struct LoadedBoard {
  std::optional<Result<std::vector<Resource>>> resources;
  std::optional<Result<std::vector<Session>>> sessions;
  std::optional<Result<std::vector<PricingPlan>>> plans;
};

// Resource id to the fixed price of its default option, for default options that are fixed
// with a price of at least one piastre.
std::map<QString, int64_t> fixedDefaultPricesOf(const std::vector<Resource>& resources,
                                                const std::vector<PricingPlan>& plans) {
  // Indexes the usable plans by id first, so that each resource needs one lookup. If plan A is
  // fixed at 5000 and a resource defaults to A, that resource maps to 5000; one that defaults to a
  // plan of another billing mode gets no entry.
  std::map<QString, int64_t> fixedPlans;
  for (const PricingPlan& plan : plans) {
    if (plan.billingMode == PricingBillingMode::Fixed && plan.fixedPrice && *plan.fixedPrice >= 1) {
      fixedPlans.emplace(plan.id, *plan.fixedPrice);
    }
  }
  std::map<QString, int64_t> prices;
  for (const Resource& resource : resources) {
    if (!resource.pricingPlanId) continue;
    const auto found = fixedPlans.find(*resource.pricingPlanId);
    if (found != fixedPlans.end()) prices.emplace(resource.id, found->second);
  }
  return prices;
}

}  // namespace

SessionsCubit::SessionsCubit(UseCases useCases, std::function<std::optional<QString>()> actorId)
    : useCases_(std::move(useCases)), actorId_(std::move(actorId)) {}

// The base for a new state: a copy without the last error and its code. Other flags survive, so
// isVoidPermissionDenied has to be reset separately.
SessionsState SessionsCubit::next() const {
  SessionsState copy = state();
  copy.error.reset();
  copy.errorCode.reset();
  return copy;
}

QFuture<void> SessionsCubit::loadSessionsData() {
  // Numbers the loads in the order they start; loadShown_ holds the number of the newest one whose
  // outcome was published.
  const int number = ++loadsStarted_;
  SessionsState loading = next();
  loading.isLoading = true;
  emitState(std::move(loading));

  auto board = std::make_shared<LoadedBoard>();
  auto sessions = useCases_.getActiveSessions;
  auto plans = useCases_.getPricingPlans;
  QPointer<SessionsCubit> self(this);
  QObject* context = continuationContext(this);
  // The load's own future, finished on this thread once the board (or its failure) is shown.
  // Each read's answer is taken on this thread and the next read started from there: no future
  // of a future is unwrapped, so no part of the load finishes on the database worker's thread.
  auto loaded = std::make_shared<QPromise<void>>();
  loaded->start();
  QFuture<void> answer = loaded->future();

  // Runs as a failure handler while the exception is being handled, which is what lets the bare
  // throw raise it again and sort it by type. Calling it outside a handler would terminate the
  // program.
  const auto fail = [self, number, loaded] {
    try {
      throw;
    } catch (const std::logic_error&) {
      // Logic errors go to whoever holds the future and are not shown on the board. Other
      // exceptions become an error text, and the future then finishes normally.
      loaded->setException(std::current_exception());
    } catch (...) {
      // Once load 2 was shown, load 1 fails this test (1 < 2) and changes nothing. If load 1
      // answers first it is shown, and load 2 replaces it later.
      if (self && !self->isClosed() && number >= self->loadShown_) {
        self->loadShown_ = number;
        SessionsState failed = self->next();
        failed.isLoading = false;
        failed.error = QStringLiteral("حدث خطأ: ") + errorText(std::current_exception());
        self->emitState(std::move(failed));
      }
    }
    loaded->finish();
  };
  const auto show = [self, number, board, loaded] {
    // An older load's answer after a newer one was shown would turn the clock back.
    if (self && !self->isClosed() && number >= self->loadShown_) {
      self->loadShown_ = number;
      SessionsState done = self->next();
      done.isLoading = false;
      // All three reads run even if an early one failed, and the first failure in this order gives
      // the message. The board's earlier lists and prices stay in place, since done is a copy of
      // the current state.
      if (board->resources->isFailure()) {
        done.error = QStringLiteral("فشل تحميل بيانات الأجهزة");
      } else if (board->sessions->isFailure()) {
        done.error = QStringLiteral("فشل تحميل بيانات الجلسات");
      } else if (board->plans->isFailure()) {
        done.error = QStringLiteral("فشل تحميل تعريفات الأسعار: ") + board->plans->failure().message();
      } else {
        done.resources = board->resources->value();
        done.activeSessions = board->sessions->value();
        // Uses the resources just stored in done, so the prices match the list published with
        // them.
        done.fixedDefaultPrices = fixedDefaultPricesOf(done.resources, board->plans->value());
      }
      self->emitState(std::move(done));
    }
    // Finishes even when nothing was published, so a caller waiting for an outdated load or a
    // closed cubit is not left hanging.
    loaded->finish();
  };

  // The reads run one after another; each continuation keeps only use cases, never the holder.
  useCases_.getAllResources->call()
      .then(context,
            [board, sessions, plans, context, show, fail](Result<std::vector<Resource>> resources) {
              board->resources = std::move(resources);
              // The inner future is not returned to the outer chain, so each level needs its own
              // failure handler. The outer one covers only its own read and an exception thrown
              // while starting the next.
              sessions->call()
                  .then(context,
                        [board, plans, context, show, fail](Result<std::vector<Session>> running) {
                          board->sessions = std::move(running);
                          plans->call(false)
                              .then(context,
                                    [board, show](Result<std::vector<PricingPlan>> read) {
                                      board->plans = std::move(read);
                                      show();
                                    })
                              .onFailed(context, fail);
                        })
                  .onFailed(context, fail);
            })
      .onFailed(context, fail);
  return answer;
}

// Saves the time of each session with status Active, one after another; sessions in another status
// are skipped. With none active, the returned future is already finished.
QFuture<void> SessionsCubit::snapshotAllSessionsTimes() {
  // The ids are copied up front, so state changes during the chain do not affect which sessions
  // are saved.
  std::vector<QString> active;
  for (const Session& session : state().activeSessions) {
    if (session.status == SessionStatus::Active) active.push_back(session.id);
  }
  QFuture<void> chain = QtFuture::makeReadyFuture();
  auto repository = useCases_.repository;
  for (const QString& id : active) {
    // Each step waits for the one before it. The bool answer is dropped, so a false does not stop
    // the chain, but an exception skips the remaining sessions and reaches the caller. The steps
    // hold the repository, not this cubit, and can finish after it is gone.
    chain = chain.then(QtFuture::Launch::Sync, [repository, id] { return repository->snapshotSessionTime(id); })
                .unwrap()
                .then(QtFuture::Launch::Sync, [](bool) {});
  }
  return chain;
}

// Reads one session's bill, stores it in the state under the session id and also returns it. After
// a failure the answer is empty and the state gets the message, while a bill stored earlier for
// that session stays.
QFuture<std::optional<SessionBill>> SessionsCubit::loadSessionBill(const QString& sessionId) {
  SessionsState loading = next();
  loading.isBillLoading = true;
  emitState(std::move(loading));
  QPointer<SessionsCubit> self(this);
  return useCases_.getSessionBill->call(sessionId).then(
      continuationContext(this), [self, sessionId](Result<SessionBill> result) -> std::optional<SessionBill> {
        // With the cubit gone there is no state to update, but the caller still gets the bill.
        if (!self) return result.isOk() ? std::optional<SessionBill>(result.value()) : std::nullopt;
        SessionsState done = self->next();
        done.isBillLoading = false;
        std::optional<SessionBill> bill;
        if (result.isOk()) {
          bill = result.value();
          done.bills.insert_or_assign(sessionId, result.value());
        } else {
          done.error = QStringLiteral("فشل تحميل فاتورة الجلسة: ") + result.failure().message();
        }
        self->emitState(std::move(done));
        return bill;
      });
}

// Common end of the commands, whose call has already been started by the caller. The prefix goes
// before the failure's message, keepCode also stores its code, and isVoid records whether
// permission was the reason.
template <class T>
QFuture<bool> SessionsCubit::command(Future<T> call, const QString& prefix, bool keepCode, bool isVoid) {
  QPointer<SessionsCubit> self(this);
  QObject* context = continuationContext(this);
  return call
      .then(context,
            [self, prefix, keepCode, isVoid](Result<T> result) -> QFuture<bool> {
              if (result.isOk()) {
                if (!self) return QtFuture::makeReadyFuture(true);
                // True is given only after the refresh has completed, so a caller that reacts to
                // it does so after the board was reloaded. Without the cubit the command still
                // counts as done.
                return self->refresh().then(QtFuture::Launch::Sync, [] { return true; });
              }
              if (self) {
                SessionsState failed = self->next();
                failed.error = prefix + result.failure().message();
                if (keepCode) failed.errorCode = result.failure().code();
                // Set either way, so a void refused for another reason turns the flag off.
                if (isVoid) failed.isVoidPermissionDenied = result.failure().kind() == FailureKind::Permission;
                self->emitState(std::move(failed));
              }
              return QtFuture::makeReadyFuture(false);
            })
      .unwrap();
}

QFuture<bool> SessionsCubit::startSession(const StartSessionParams& params) {
  return command(useCases_.startSession->call(params), QStringLiteral("فشل بدء الجلسة: "), false, false);
}

QFuture<bool> SessionsCubit::endSession(const EndSessionParams& params) {
  // The one command that keeps the failure's code, which lets the state's readers tell refusals
  // apart by more than their text.
  return command(useCases_.endSession->call(params), QStringLiteral("فشل إنهاء الجلسة: "), true, false);
}

QFuture<bool> SessionsCubit::pauseSession(const QString& sessionId) {
  // The actor is asked for at the moment of the call. Without a provider, or when it knows no
  // user, an empty id is passed on.
  return command(useCases_.pauseSession->call({sessionId, actorId_ ? actorId_().value_or(QString()) : QString()}),
                 QStringLiteral("فشل إيقاف الجلسة مؤقتاً: "), false, false);
}

QFuture<bool> SessionsCubit::resumeSession(const QString& sessionId) {
  return command(useCases_.resumeSession->call({sessionId, actorId_ ? actorId_().value_or(QString()) : QString()}),
                 QStringLiteral("فشل استئناف الجلسة: "), false, false);
}

QFuture<bool> SessionsCubit::voidSession(const VoidSessionParams& params) {
  // next() does not touch the permission flag, so it is cleared here; otherwise an earlier denial
  // would still show while this void runs.
  SessionsState cleared = next();
  cleared.isVoidPermissionDenied = false;
  emitState(std::move(cleared));
  return command(useCases_.voidSession->call(params), QStringLiteral("فشل إلغاء الجلسة: "), false, true);
}

}  // namespace orvanta
