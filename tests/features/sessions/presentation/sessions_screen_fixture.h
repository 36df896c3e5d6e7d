/*
 * Gives the sessions screens' tests a registry filled by the application's own registration
 * functions, over a test database and a clock that the tests move. Requests pass through a
 * repository that records them and hands them to the real one, unless a test has queued a failure
 * or is holding reads back. SetUp builds this in order, and tests then take cubits and dialog
 * sources from the registry. What a test steers or checks is reached through the shared `steered`
 * and `signIn` objects.
 */
#pragma once

#include "core/di/service_registry.h"
#include "core/error/future_result.h"
#include "features/customers/data/customers_data_registration.h"
#include "features/inventory/data/inventory_data_registration.h"
#include "features/resources/data/resources_data_registration.h"
#include "features/resources/presentation/resources_presentation_registration.h"
#include "features/sessions/data/sessions_data_registration.h"
#include "features/sessions/domain/usecases/session_usecases.h"
#include "features/sessions/presentation/cubit/sessions_cubit.h"
#include "features/sessions/presentation/screens/sessions_screen.h"
#include "features/sessions/presentation/sessions_presentation_registration.h"

#include "features/sessions/data/session_fixture.h"
#include "support/await_future.h"
#include "support/fake_sign_in.h"
#include "support/registry_scope.h"
#include "support/settled.h"

#include <QPromise>

#include <optional>

#include <deque>

namespace orvanta::testing {

// The real session repository, with two seams for the screens' tests: the end request can be
// answered with a chosen failure (and every end request is kept), and the answers of the running
// sessions' read can be held back to arrive in an order the test picks.
class SteeredSessionRepository : public SessionRepository {
 public:
  explicit SteeredSessionRepository(std::shared_ptr<SessionRepository> real) : real_(std::move(real)) {}

  // Recorded before it is passed on, so a start that the store refuses is kept as well.
  Future<Session> startSession(const StartSessionParams& p) override {
    starts.push_back(p);
    return real_->startSession(p);
  }
  Future<Session> pauseSession(const QString& id, const QString& actor) override {
    pauseActors.push_back(actor);
    return real_->pauseSession(id, actor);
  }
  Future<Session> resumeSession(const QString& id, const QString& actor) override {
    return real_->resumeSession(id, actor);
  }
  Future<Session> voidSession(const QString& actor, const QString& reason, const QString& id) override {
    return real_->voidSession(actor, reason, id);
  }
  // Each call takes one queued failure from the front, in the order queued, and does not reach the
  // store, so the session goes on running. With two failures queued, the third call is the first
  // to be passed on. The request is recorded in either case.
  Future<Session> endSession(const EndSessionParams& p) override {
    ends.push_back(p);
    if (!endFailures.empty()) {
      Failure failure = endFailures.front();
      endFailures.pop_front();
      return readyResult(Result<Session>(failure));
    }
    return real_->endSession(p);
  }
  Future<SessionBill> getSessionBill(const QString& id) override { return real_->getSessionBill(id); }
  // Counts calls, whatever the real repository answers.
  QFuture<bool> snapshotSessionTime(const QString& id) override {
    ++snapshots;
    return real_->snapshotSessionTime(id);
  }
  Future<std::vector<Session>> getActiveSessions() override {
    if (!holdActiveReads) return real_->getActiveSessions();
    // The read is made now; its answer waits until the test releases it.
    auto promise = std::make_shared<QPromise<Result<std::vector<Session>>>>();
    // Marks the future as running, so whoever waits on it sees it as unfinished until release().
    promise->start();
    // Entries are added in the order the reads were asked for, and that position is the index
    // release() takes.
    held.push_back({real_->getActiveSessions(), promise});
    return promise->future();
  }
  Future<std::vector<Resource>> getAllResources() override { return real_->getAllResources(); }
  Future<std::vector<Session>> getSessionHistory(const DateTime& a, const DateTime& b) override {
    return real_->getSessionHistory(a, b);
  }
  Future<std::vector<Session>> getLatestCompletedSessions(int limit, std::optional<QString> afterSessionId) override {
    return real_->getLatestCompletedSessions(limit, std::move(afterSessionId));
  }
  Future<std::optional<Session>> getSessionByReservationId(const QString& id) override {
    return real_->getSessionByReservationId(id);
  }

  // Hands the stored read's result to the waiting caller, blocking until the read itself is done.
  // Entries are not removed, so indexes stay the same whatever order they are released in; release
  // each one once. An index that was never held throws from at().
  void release(size_t index) {
    auto& [read, promise] = held.at(index);
    read.waitForFinished();
    promise->addResult(read.result());
    promise->finish();
  }

  std::vector<StartSessionParams> starts;
  std::vector<EndSessionParams> ends;
  std::vector<QString> pauseActors;
  std::deque<Failure> endFailures;
  int snapshots = 0;
  bool holdActiveReads = false;
  std::vector<std::pair<Future<std::vector<Session>>, std::shared_ptr<QPromise<Result<std::vector<Session>>>>>> held;

 private:
  std::shared_ptr<SessionRepository> real_;
};

// The process registry as the application fills it for the sessions screens, over the fixture's
// file, clock and (steered) session repository, with a sign-in state the test sets.
class SessionsScreenFixture : public SessionFixture {
 protected:
  // The base comes first because it provides the database, clock and repository used here. These
  // and the sign-in state are registered ahead of the features built on them.
  void SetUp() override {
    SessionFixture::SetUp();
    registry_.emplace(testing::RegistryScope::Start::empty);
    ServiceRegistry& r = registry_->registry();
    r.registerSingleton<AppDatabase>(db);
    r.registerSingleton<Clock>(std::static_pointer_cast<Clock>(clock));
    signIn = std::make_shared<FakeSignIn>();
    r.registerSingleton<SignInStateSource>(std::static_pointer_cast<SignInStateSource>(signIn));
    registerInventoryDataDependencies(r);
    registerCustomersDataDependencies(r);
    registerResourcesDataDependencies(r);
    registerResourcesPresentationDependencies(r);
    registerSessionsDataDependencies(r);
    registerSessionsPresentationDependencies(r);
    steered = std::make_shared<SteeredSessionRepository>(repository);
    // Swaps the registered session repository for the steered one, which wraps the fixture's. It
    // has to happen before a test asks for a cubit, or that cubit's requests could miss the
    // recorder.
    registry_->replace<SessionRepository>(std::static_pointer_cast<SessionRepository>(steered));
  }

  // Undoes SetUp in reverse: the registry holds the database and the clock, so it lets go of them
  // before the base takes its own parts down.
  void TearDown() override {
    registry_.reset();
    SessionFixture::TearDown();
  }

  User userOf(const QString& id, UserRole role) { return userWith(id, role); }

  // Optional so that the scope opens in SetUp and closes in TearDown, not with the fixture
  // object's own lifetime.
  std::optional<testing::RegistryScope> registry_;

  // Each call gives a new cubit, so a test can start from an unloaded state.
  std::shared_ptr<SessionsCubit> newCubit() { return ServiceRegistry::instance().get<SessionsCubit>(); }
  SessionDialogSources dialogs() { return sessionDialogSources(registry_->registry()); }

  // Waits until the board has loaded its resources (or failed to) and drawn them.
  static void settle(SessionsScreen& screen) {
    // A load error also counts as settled. A board without resources and without an error does
    // not, so a test with an empty store has to wait in some other way.
    EXPECT_TRUE(waitUntilDrawn(&screen, [&] {
      const SessionsState& s = screen.cubit()->state();
      return !s.isLoading && (s.error || !s.resources.empty());
    }));
  }

  std::shared_ptr<FakeSignIn> signIn;
  std::shared_ptr<SteeredSessionRepository> steered;
};

}  // namespace orvanta::testing
