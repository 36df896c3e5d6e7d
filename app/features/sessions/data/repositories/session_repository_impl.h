#pragma once

#include "features/sessions/domain/repositories/session_repository.h"

#include <memory>

namespace orvanta {

class AppDatabase;
class AuditLogger;
class Clock;
class PrintJobRepository;
class ReceiptPrintDispatcher;
class TaxPolicy;

// The sessions over the local file. Holds no mutable state: each operation copies what it needs
// into one worker request. An ended session's receipt is queued and printed after the commit; a
// print failure is logged and never fails the end.
class SessionRepositoryImpl final : public SessionRepository {
 public:
  SessionRepositoryImpl(std::shared_ptr<AppDatabase> database, std::shared_ptr<const AuditLogger> audit,
                        std::shared_ptr<const TaxPolicy> taxPolicy, std::shared_ptr<PrintJobRepository> printJobs,
                        std::shared_ptr<ReceiptPrintDispatcher> dispatcher, std::shared_ptr<const Clock> clock);

  Future<Session> startSession(const StartSessionParams& params) override;
  Future<Session> pauseSession(const QString& sessionId, const QString& actorId) override;
  Future<Session> resumeSession(const QString& sessionId, const QString& actorId) override;
  Future<Session> voidSession(const QString& actorId, const QString& reason, const QString& sessionId) override;
  Future<Session> endSession(const EndSessionParams& params) override;
  Future<SessionBill> getSessionBill(const QString& sessionId) override;
  QFuture<bool> snapshotSessionTime(const QString& sessionId) override;
  Future<std::vector<Session>> getActiveSessions() override;
  Future<std::vector<Resource>> getAllResources() override;
  Future<std::vector<Session>> getSessionHistory(const DateTime& startDate, const DateTime& endDate) override;
  Future<std::vector<Session>> getLatestCompletedSessions(int limit, std::optional<QString> afterSessionId) override;
  Future<std::optional<Session>> getSessionByReservationId(const QString& reservationId) override;

 private:
  std::shared_ptr<AppDatabase> database_;
  std::shared_ptr<const AuditLogger> audit_;
  std::shared_ptr<const TaxPolicy> taxPolicy_;
  std::shared_ptr<PrintJobRepository> printJobs_;
  std::shared_ptr<ReceiptPrintDispatcher> dispatcher_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
