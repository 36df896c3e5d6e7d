#pragma once

#include "core/error/result.h"
#include "features/pos/domain/entities/pos_params.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class Clock;
class POSRepository;

// The refusal of a cart line that could not be stored as sent (quantity below 1, a negative
// price, or a total other than quantity × unit price); none when every line is sound. The sale
// write asks it once, before its transaction.
[[nodiscard]] std::optional<Failure> saleLinesFailure(const std::vector<SaleItem>& items);

// quantity × unit price of a sale line, the product the write checks each line's total against;
// none when it leaves the 64-bit range.
[[nodiscard]] std::optional<int64_t> saleLineTotal(int64_t quantity, int64_t unitPrice);

// Checks the amounts of a checked-out cart, then writes it. The repository and the write check
// what is theirs (the employee, the lines, the tender parts), so nothing here repeats them.
class ProcessSale {
 public:
  explicit ProcessSale(std::shared_ptr<POSRepository> repository) : repository_(std::move(repository)) {}
  [[nodiscard]] Future<Sale> call(const ProcessSaleParams& params) const;

 private:
  std::shared_ptr<POSRepository> repository_;
};

// Checks a return request (lines, reason, the 7-day window by the sale's date), then writes it
// with the employee-returns preference read at each call.
class ProcessReturn {
 public:
  ProcessReturn(std::shared_ptr<POSRepository> repository, std::function<bool()> allowEmployeeReturns,
                std::shared_ptr<const Clock> clock);
  [[nodiscard]] Future<ProcessedReturn> call(const ProcessReturnParams& params) const;

 private:
  std::shared_ptr<POSRepository> repository_;
  std::function<bool()> allowEmployeeReturns_;
  std::shared_ptr<const Clock> clock_;
};

class GetSaleById {
 public:
  explicit GetSaleById(std::shared_ptr<POSRepository> repository) : repository_(std::move(repository)) {}
  [[nodiscard]] Future<Sale> call(const QString& id) const;

 private:
  std::shared_ptr<POSRepository> repository_;
};

}  // namespace orvanta
