#include "features/dashboard/domain/usecases/count_cafeteria_orders_on_day.h"

#include "core/error/exceptions.h"

namespace orvanta {

Future<int> CountCafeteriaOrdersOnDay::call(const CountCafeteriaOrdersOnDayParams& params) {
  return source_->countCreatedOn(params.day).then([](QFuture<int> counted) -> Result<int> {
    try {
      return counted.result();
    } catch (const DatabaseException& e) {
      return DatabaseFailure(e.message(), e.code());
    }
  });
}

}  // namespace orvanta
