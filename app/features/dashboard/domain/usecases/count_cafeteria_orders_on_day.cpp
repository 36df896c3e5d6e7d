#include "features/dashboard/domain/usecases/count_cafeteria_orders_on_day.h"

#include "core/error/exceptions.h"
#include "core/error/failure_map.h"

namespace orvanta {

namespace {

// A database failure is answered; anything else fails the future as it was thrown.
const FailureMap kCountFailures = FailureMap().keeping({Thrown::database});

}  // namespace

Future<int> CountCafeteriaOrdersOnDay::call(const CountCafeteriaOrdersOnDayParams& params) {
  return source_->countCreatedOn(params.day).then([](QFuture<int> counted) {
    return guardResult<int>(kCountFailures, [&] { return counted.result(); });
  });
}

}  // namespace orvanta
