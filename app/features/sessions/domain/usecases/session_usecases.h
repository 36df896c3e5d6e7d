/*
 * Gives each session operation a small callable class that passes its parameters to the shared
 * SessionRepository and returns the repository's future as it is, so a failure reaches the caller
 * unchanged. The classes hold no state besides the repository pointer and check no input, which
 * leaves validation to the layers around them. Only EndSession alters what it was given.
 */
#pragma once

#include "features/sessions/domain/repositories/session_repository.h"

#include <memory>

namespace orvanta {

// The parameters go on untouched, so the returned session is the repository's answer to exactly
// what the caller filled in.
class StartSession {
 public:
  explicit StartSession(std::shared_ptr<SessionRepository> repository) : repository_(std::move(repository)) {}
  Future<Session> call(const StartSessionParams& params) const { return repository_->startSession(params); }

 private:
  std::shared_ptr<SessionRepository> repository_;
};

// Shared by pausing and resuming. SessionsCubit fills actorId with an empty string when it knows
// no acting user, so an empty actor can reach the repository.
struct SessionActionParams {
  QString sessionId;
  QString actorId;
};

class PauseSession {
 public:
  explicit PauseSession(std::shared_ptr<SessionRepository> repository) : repository_(std::move(repository)) {}
  Future<Session> call(const SessionActionParams& p) const { return repository_->pauseSession(p.sessionId, p.actorId); }

 private:
  std::shared_ptr<SessionRepository> repository_;
};

class ResumeSession {
 public:
  explicit ResumeSession(std::shared_ptr<SessionRepository> repository) : repository_(std::move(repository)) {}
  Future<Session> call(const SessionActionParams& p) const { return repository_->resumeSession(p.sessionId, p.actorId); }

 private:
  std::shared_ptr<SessionRepository> repository_;
};

class VoidSession {
 public:
  explicit VoidSession(std::shared_ptr<SessionRepository> repository) : repository_(std::move(repository)) {}
  Future<Session> call(const VoidSessionParams& p) const {
    // The repository takes the actor first and the session last here, while pausing and resuming
    // pass the session first; keep the order in mind when changing either call.
    return repository_->voidSession(p.actorId, p.reason, p.sessionId);
  }

 private:
  std::shared_ptr<SessionRepository> repository_;
};

class EndSession {
 public:
  explicit EndSession(std::shared_ptr<SessionRepository> repository) : repository_(std::move(repository)) {}
  // Taken by value because the trigger is overwritten below; the caller's own object stays as it
  // was.
  Future<Session> call(EndSessionParams params) const {
    // Ending through this class counts as a manual end, whatever trigger the caller had set.
    params.endTrigger = QStringLiteral("manual");
    return repository_->endSession(params);
  }

 private:
  std::shared_ptr<SessionRepository> repository_;
};

// A read by session id; SessionsCubit keeps the result in its state under the same id.
class GetSessionBill {
 public:
  explicit GetSessionBill(std::shared_ptr<SessionRepository> repository) : repository_(std::move(repository)) {}
  Future<SessionBill> call(const QString& sessionId) const { return repository_->getSessionBill(sessionId); }

 private:
  std::shared_ptr<SessionRepository> repository_;
};

// Supplies the second read of the sessions board, after the resources.
class GetActiveSessions {
 public:
  explicit GetActiveSessions(std::shared_ptr<SessionRepository> repository) : repository_(std::move(repository)) {}
  Future<std::vector<Session>> call() const { return repository_->getActiveSessions(); }

 private:
  std::shared_ptr<SessionRepository> repository_;
};

// Supplies the first read of the sessions board; the resources also carry the default pricing plan
// ids from which the board derives its fixed prices.
class GetAllResources {
 public:
  explicit GetAllResources(std::shared_ptr<SessionRepository> repository) : repository_(std::move(repository)) {}
  Future<std::vector<Resource>> call() const { return repository_->getAllResources(); }

 private:
  std::shared_ptr<SessionRepository> repository_;
};

class GetLatestCompletedSessions {
 public:
  explicit GetLatestCompletedSessions(std::shared_ptr<SessionRepository> repository) : repository_(std::move(repository)) {}
  // The `limit` completed sessions that ended last, or, with `afterSessionId`, the ones after it.
  Future<std::vector<Session>> call(int limit, std::optional<QString> afterSessionId = {}) const {
    return repository_->getLatestCompletedSessions(limit, std::move(afterSessionId));
  }

 private:
  std::shared_ptr<SessionRepository> repository_;
};

// Both bounds go to the repository as they are; nothing here checks that the start comes before
// the end.
struct GetSessionHistoryParams {
  DateTime startDate;
  DateTime endDate;
};

class GetSessionHistory {
 public:
  explicit GetSessionHistory(std::shared_ptr<SessionRepository> repository) : repository_(std::move(repository)) {}
  Future<std::vector<Session>> call(const GetSessionHistoryParams& p) const {
    return repository_->getSessionHistory(p.startDate, p.endDate);
  }

 private:
  std::shared_ptr<SessionRepository> repository_;
};

}  // namespace orvanta
