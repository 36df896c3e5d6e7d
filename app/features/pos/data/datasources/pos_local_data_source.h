#pragma once

#include "core/utils/date_time.h"
#include "features/pos/domain/entities/pos_params.h"
#include "features/pos/domain/entities/return_quote.h"

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;
class Clock;
class StockMutationPort;

// The sale and return writes, the return quote and the reads of stored sales, on the database
// worker. Each write is one database transaction: its money rows, tender parts, lines with their
// cost snapshots, loyalty entries, credit check, stock movements and audit row commit together or
// not at all. Amounts in piastres.
//
// Failures are AppExceptions. The sale lets database, validation, not-found and permission
// exceptions through and turns anything else into "SALE_PROCESSING_FAILED"; the return and the
// quote throw database exceptions only ("RETURN_PROCESSING_FAILED", "RETURN_QUOTE_FAILED").
class POSLocalDataSource {
 public:
  // `clock` gives the moment of every write; the system clock when none.
  POSLocalDataSource(AppDatabase& db, StockMutationPort& stock, std::shared_ptr<const Clock> clock = nullptr);

  // A repeated idempotency key answers the stored sale and writes nothing.
  [[nodiscard]] Sale processSale(const ProcessSaleParams& params) const;
  // A repeated request id answers the stored return and writes nothing.
  [[nodiscard]] ProcessedReturn processReturn(const ProcessReturnParams& params, bool allowEmployeeReturns) const;
  [[nodiscard]] ReturnQuote quoteReturn(const std::vector<SaleItem>& items, const QString& originalSaleId) const;
  // A stored "sale" row; none for other types and deleted rows.
  [[nodiscard]] std::optional<Sale> getSaleById(const QString& id) const;
  // The sales created from `start` to `end`, both included, newest first, their lines read in
  // batches.
  [[nodiscard]] std::vector<Sale> getSalesHistory(const DateTime& start, const DateTime& end) const;

 private:
  [[nodiscard]] DateTime now() const;
  [[nodiscard]] Sale writeSale(const ProcessSaleParams& params, const DateTime& moment) const;
  [[nodiscard]] ProcessedReturn writeReturn(const ProcessReturnParams& params, bool allowEmployeeReturns,
                                            const QString& returnId, const DateTime& moment) const;

  AppDatabase& db_;
  StockMutationPort& stock_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
