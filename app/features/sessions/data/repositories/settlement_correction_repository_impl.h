#pragma once

#include "features/sessions/domain/repositories/settlement_correction_repository.h"

#include <memory>
#include <vector>

class QObject;

namespace orvanta {

class AppDatabase;
class AuditLogger;
class Clock;
class PrintJobRepository;
class ReceiptPrintDispatcher;
class SettlementCorrectionHook;
class StockMutationPort;
class SyncQueue;

// The settlement corrections over the local file. Each command is one worker request in one
// transaction; after the commit the correction is queued for synchronisation and its receipt is
// set printing, neither of which can fail the command nor holds its answer for the printer. The
// result's `receiptFailed` says the receipt could not be set printing at all; how a print that
// started ends is the dispatcher's `receiptOutcome` for "settlement_correction" and the id.
class SettlementCorrectionRepositoryImpl final : public SettlementCorrectionRepository {
 public:
  SettlementCorrectionRepositoryImpl(std::shared_ptr<AppDatabase> database, std::shared_ptr<const AuditLogger> audit,
                                     std::shared_ptr<StockMutationPort> stock,
                                     std::vector<std::shared_ptr<SettlementCorrectionHook>> hooks,
                                     std::shared_ptr<SyncQueue> syncQueue, std::shared_ptr<PrintJobRepository> printJobs,
                                     std::shared_ptr<ReceiptPrintDispatcher> dispatcher,
                                     std::shared_ptr<const Clock> clock);
  ~SettlementCorrectionRepositoryImpl() override;

  Future<SettlementCorrectionSummary> getSummary(const QString& sessionId) override;
  Future<std::map<QString, SettlementCorrectionSummary>> getSummaries(const std::vector<QString>& sessionIds) override;
  Future<SettlementCorrectionResult> issueCreditNote(
      const QString& actorId, const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
      std::optional<int64_t> amount, const std::optional<std::vector<CreditNoteLine>>& lines, const QString& reason,
      const QString& requestId, const QString& sessionId) override;
  Future<SettlementCorrectionResult> reverseSettlement(
      const QString& actorId, const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
      const QString& reason, const std::vector<CreditNoteLine>& returnedLines, const QString& sessionId) override;

 private:
  template <class Body>
  Future<SettlementCorrectionResult> run(Body body);

  std::shared_ptr<AppDatabase> database_;
  std::shared_ptr<const AuditLogger> audit_;
  std::shared_ptr<StockMutationPort> stock_;
  std::vector<std::shared_ptr<SettlementCorrectionHook>> hooks_;
  std::shared_ptr<SyncQueue> syncQueue_;
  std::shared_ptr<PrintJobRepository> printJobs_;
  std::shared_ptr<ReceiptPrintDispatcher> dispatcher_;
  std::shared_ptr<const Clock> clock_;
  // The synchronisation queue is told on the thread that made the repository (the registry's).
  std::unique_ptr<QObject> context_;
};

}  // namespace orvanta
