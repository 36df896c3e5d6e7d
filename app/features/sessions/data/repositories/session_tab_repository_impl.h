#pragma once

#include "features/sessions/domain/repositories/session_tab_repository.h"

#include <memory>

class QObject;

namespace orvanta {

class AppDatabase;
class AuditLogger;
class Clock;
class StockMutationPort;
class SyncQueue;

// Tab charge voids over the local file: one worker request in one transaction, then the charge
// is queued for synchronisation on the thread that made the repository (a failure there is only
// logged).
class SessionTabRepositoryImpl final : public SessionTabRepository {
 public:
  SessionTabRepositoryImpl(std::shared_ptr<AppDatabase> database, std::shared_ptr<const AuditLogger> audit,
                           std::shared_ptr<StockMutationPort> stock, std::shared_ptr<SyncQueue> syncQueue,
                           std::shared_ptr<const Clock> clock);
  ~SessionTabRepositoryImpl() override;

  Future<void> voidSessionCharge(const QString& employeeId, const QString& transactionId, const QString& reason) override;

 private:
  std::shared_ptr<AppDatabase> database_;
  std::shared_ptr<const AuditLogger> audit_;
  std::shared_ptr<StockMutationPort> stock_;
  std::shared_ptr<SyncQueue> syncQueue_;
  std::shared_ptr<const Clock> clock_;
  std::unique_ptr<QObject> context_;
};

}  // namespace orvanta
