#pragma once

#include "features/pos/domain/repositories/pos_repository.h"

#include <memory>

namespace orvanta {

class AppDatabase;
class Clock;
class PrintJobRepository;
class ReceiptPrintDispatcher;
class StockMutationPort;
class SyncQueue;

// The point of sale over the local file. Holds no mutable state: each operation copies what it
// needs into one worker request. Receipts are queued and printed after the commit, off the
// worker; whatever goes wrong there is logged and never fails or undoes the sale or the return.
class POSRepositoryImpl final : public POSRepository {
 public:
  struct Dependencies {
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<StockMutationPort> stock;
    std::shared_ptr<const Clock> clock;
    std::shared_ptr<SyncQueue> syncQueue;                // may be null
    std::shared_ptr<PrintJobRepository> printJobs;       // may be null: no receipts
    std::shared_ptr<ReceiptPrintDispatcher> dispatcher;  // may be null: queued, not printed
  };

  explicit POSRepositoryImpl(Dependencies dependencies);

  Future<Sale> processSale(const ProcessSaleParams& params) override;
  Future<ProcessedReturn> processReturn(const ProcessReturnParams& params, bool allowEmployeeReturns) override;
  Future<ReturnQuote> quoteReturn(const std::vector<SaleItem>& items, const QString& originalSaleId) override;
  Future<Sale> getSaleById(const QString& id) override;
  Future<std::vector<Sale>> getSalesHistory(const DateTime& startDate, const DateTime& endDate) override;

 private:
  Dependencies deps_;
};

}  // namespace orvanta
