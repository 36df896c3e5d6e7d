#pragma once

#include "core/error/result.h"
#include "features/resources/domain/entities/resource.h"
#include "features/sessions/domain/entities/session.h"
#include "features/sessions/domain/entities/session_bill.h"
#include "features/sessions/domain/entities/session_params.h"

#include <optional>
#include <vector>

namespace orvanta {

// The sessions' lifecycle, bill and end. Each command is one database request in one
// transaction; nothing of a refused command is written.
class SessionRepository {
 public:
  virtual ~SessionRepository() = default;

  virtual Future<Session> startSession(const StartSessionParams& params) = 0;
  virtual Future<Session> pauseSession(const QString& sessionId, const QString& actorId) = 0;
  virtual Future<Session> resumeSession(const QString& sessionId, const QString& actorId) = 0;
  virtual Future<Session> voidSession(const QString& actorId, const QString& reason, const QString& sessionId) = 0;
  virtual Future<Session> endSession(const EndSessionParams& params) = 0;
  virtual Future<SessionBill> getSessionBill(const QString& sessionId) = 0;
  // The board's timer snapshot: true only when the clock went backwards; a failure is logged and
  // reads as false.
  virtual QFuture<bool> snapshotSessionTime(const QString& sessionId) = 0;
  virtual Future<std::vector<Session>> getActiveSessions() = 0;
  virtual Future<std::vector<Resource>> getAllResources() = 0;
  virtual Future<std::vector<Session>> getSessionHistory(const DateTime& startDate, const DateTime& endDate) = 0;
  // The `limit` completed sessions that ended last, latest first; with `afterSessionId`, the
  // `limit` that follow that session in this order.
  virtual Future<std::vector<Session>> getLatestCompletedSessions(int limit, std::optional<QString> afterSessionId) = 0;
  virtual Future<std::optional<Session>> getSessionByReservationId(const QString& reservationId) = 0;
};

}  // namespace orvanta
