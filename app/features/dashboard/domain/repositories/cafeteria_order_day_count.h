#pragma once

#include "core/utils/date_time.h"

#include <QFuture>

namespace orvanta {

// How many cafeteria orders were taken on one local calendar day: created from 00:00:00.000 to
// 23:59:59.999 of `day`'s date, both included, not deleted and not cancelled. The future fails
// with a DatabaseException when the engine refuses the read.
class CafeteriaOrderDayCount {
 public:
  virtual ~CafeteriaOrderDayCount() = default;
  [[nodiscard]] virtual QFuture<int> countCreatedOn(const DateTime& day) = 0;
};

}  // namespace orvanta
