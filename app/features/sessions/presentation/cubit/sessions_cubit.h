#pragma once

#include "core/state/cubit.h"
#include "features/resources/domain/entities/resource.h"
#include "features/sessions/domain/entities/session.h"
#include "features/sessions/domain/entities/session_bill.h"
#include "features/sessions/domain/entities/session_params.h"

#include <QFuture>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class GetAllResources;
class GetActiveSessions;
class StartSession;
class PauseSession;
class ResumeSession;
class VoidSession;
class EndSession;
class GetSessionBill;
class GetPricingPlans;
class SessionRepository;

// What the sessions board and its dialogs read. Every published state clears the previous
// failure unless it reports a new one. Amounts are piastres.
struct SessionsState {
  bool isLoading = false;
  std::optional<QString> error;
  std::optional<QString> errorCode;  // set by a failed end only
  std::vector<Resource> resources;
  std::vector<Session> activeSessions;
  std::map<QString, SessionBill> bills;
  // Resource id to the fixed price of its default option, for default options sold at a fixed price.
  std::map<QString, int64_t> fixedDefaultPrices;
  bool isBillLoading = false;
  bool isVoidPermissionDenied = false;

  friend bool operator==(const SessionsState&, const SessionsState&) = default;
};

// The board's state holder, shared by the board and the start, end and void dialogs opened
// from it. Commands reload the board after a success and answer whether they succeeded; a
// failure lands in `error` with the command's prefix.
//
// Loads may overlap (the 30-second refresh, a retry, the reload after a command). Each load is
// numbered when it starts, and the answer of a load older than the one already shown is
// dropped, so a slow early read can never bring back a session that a later read saw ended.
class SessionsCubit : public Cubit<SessionsState> {
 public:
  struct UseCases {
    std::shared_ptr<GetAllResources> getAllResources;
    std::shared_ptr<GetActiveSessions> getActiveSessions;
    std::shared_ptr<StartSession> startSession;
    std::shared_ptr<PauseSession> pauseSession;
    std::shared_ptr<ResumeSession> resumeSession;
    std::shared_ptr<VoidSession> voidSession;
    std::shared_ptr<EndSession> endSession;
    std::shared_ptr<GetSessionBill> getSessionBill;
    std::shared_ptr<GetPricingPlans> getPricingPlans;
    std::shared_ptr<SessionRepository> repository;
  };

  // `actorId` answers the signed-in user's id at the moment of a pause or resume.
  SessionsCubit(UseCases useCases, std::function<std::optional<QString>()> actorId);

  QFuture<void> loadSessionsData();
  QFuture<void> refresh() { return loadSessionsData(); }
  // Saves the elapsed time of every active session, one after another; publishes nothing.
  QFuture<void> snapshotAllSessionsTimes();
  QFuture<std::optional<SessionBill>> loadSessionBill(const QString& sessionId);

  QFuture<bool> startSession(const StartSessionParams& params);
  QFuture<bool> endSession(const EndSessionParams& params);
  QFuture<bool> pauseSession(const QString& sessionId);
  QFuture<bool> resumeSession(const QString& sessionId);
  QFuture<bool> voidSession(const VoidSessionParams& params);

 private:
  // A copy of the current state without its failure, as every new state starts.
  [[nodiscard]] SessionsState next() const;
  template <class T>
  QFuture<bool> command(Future<T> call, const QString& prefix, bool keepCode, bool isVoid);

  UseCases useCases_;
  std::function<std::optional<QString>()> actorId_;
  int loadsStarted_ = 0;
  int loadShown_ = 0;  // the number of the load whose answer the state holds
};

}  // namespace orvanta
