#pragma once

#include "core/usecases/usecase.h"
#include "core/utils/date_time.h"
#include "features/dashboard/domain/repositories/cafeteria_order_day_count.h"

#include <memory>

namespace orvanta {

struct CountCafeteriaOrdersOnDayParams {
  DateTime day;

  friend bool operator==(const CountCafeteriaOrdersOnDayParams&, const CountCafeteriaOrdersOnDayParams&) = default;
};

// Today's cafeteria order count for the home dashboard. A refused database read comes back as a
// DatabaseFailure with the read's own message and code; any other error is left in the future.
class CountCafeteriaOrdersOnDay : public UseCase<int, CountCafeteriaOrdersOnDayParams> {
 public:
  explicit CountCafeteriaOrdersOnDay(std::shared_ptr<CafeteriaOrderDayCount> source) : source_(std::move(source)) {}
  Future<int> call(const CountCafeteriaOrdersOnDayParams& params) override;

 private:
  std::shared_ptr<CafeteriaOrderDayCount> source_;
};

}  // namespace orvanta
