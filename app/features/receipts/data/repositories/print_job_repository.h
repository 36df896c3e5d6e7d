#pragma once

#include "core/database/tables/print_jobs_table.h"
#include "features/receipts/domain/entities/receipt.h"
#include "features/receipts/domain/services/receipt_renderer.h"

#include <QFuture>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;
class PrinterSettingsRepository;

// A job won by a claim, and whether a person had put it back in the queue ("retry").
struct ClaimedPrintJob {
  PrintJobModel job;
  bool requeued = false;
};

// The print-job queue over `print_jobs`. A receipt is rendered to text once, when queued; every
// print works from that stored text. Operations run on the database worker; errors fail the
// future.
//
// Jobs left "processing" by a process that ended are released once per repository, before its
// first claim or failed-job listing: they turn "failed" with one more attempt and
// "توقفت طباعة الإيصال قبل اكتمالها", so the operator's retry shows and prints them.
class PrintJobRepository {
 public:
  PrintJobRepository(std::shared_ptr<AppDatabase> database, std::shared_ptr<PrinterSettingsRepository> settings,
                     std::function<QString()> newId = {});

  // The stored row. `preserveFirstPayload`: the first job of the same package sale gives the text
  // and width, so a reprint is the first receipt character for character.
  [[nodiscard]] QFuture<PrintJobModel> queueReceipt(const ReceiptDocument& document, const QString& sourceId,
                                                    const QString& sourceType,
                                                    std::optional<int> paperWidthMm = std::nullopt,
                                                    bool preserveFirstPayload = false) const;
  // None when the source already has a job, whatever its status (one transaction).
  [[nodiscard]] QFuture<std::optional<PrintJobModel>> queueReceiptOnce(
      const ReceiptDocument& document, const QString& sourceId,
      const QString& sourceType = QStringLiteral("sale")) const;

  [[nodiscard]] QFuture<std::optional<ClaimedPrintJob>> claimPendingJob(const QString& id) const;
  [[nodiscard]] QFuture<std::optional<ClaimedPrintJob>> claimNextPendingJob() const;
  [[nodiscard]] QFuture<void> markPrinted(const QString& id) const;
  [[nodiscard]] QFuture<void> markFailed(const QString& id, const QString& message) const;
  [[nodiscard]] QFuture<void> requeue(const QString& id) const;
  [[nodiscard]] QFuture<std::vector<PrintJobModel>> failedJobs(int limit = 50) const;
  // The user name for the cashier line, whatever the user's flags; none for none or no such user.
  [[nodiscard]] QFuture<std::optional<QString>> cashierName(const std::optional<QString>& userId) const;

  static const QString kAbandonedMessage;

 private:
  std::shared_ptr<AppDatabase> database_;
  std::shared_ptr<PrinterSettingsRepository> settings_;
  std::function<QString()> newId_;
  ReceiptRenderer renderer_;
  std::shared_ptr<std::atomic<bool>> abandonedReleased_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace orvanta
