#pragma once

#include "core/error/result.h"
#include "features/pos/domain/entities/pos_params.h"
#include "features/pos/domain/entities/return_quote.h"

#include <vector>

namespace orvanta {

// The point of sale over the local file: the sale and return writes, the return quote and the
// reads of stored sales. Every operation is one request to the database worker.
class POSRepository {
 public:
  virtual ~POSRepository() = default;
  virtual Future<Sale> processSale(const ProcessSaleParams& params) = 0;
  virtual Future<ProcessedReturn> processReturn(const ProcessReturnParams& params, bool allowEmployeeReturns) = 0;
  virtual Future<ReturnQuote> quoteReturn(const std::vector<SaleItem>& items, const QString& originalSaleId) = 0;
  virtual Future<Sale> getSaleById(const QString& id) = 0;
  // Newest first.
  virtual Future<std::vector<Sale>> getSalesHistory(const DateTime& startDate, const DateTime& endDate) = 0;
};

}  // namespace orvanta
