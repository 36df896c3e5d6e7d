#pragma once

#include "core/utils/date_time.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

// The waitlist and weekly-series arithmetic of bookings. Stateless.
class AdvancedReservationService {
 public:
  // One more than the largest given rank, 1 when none is given; missing ranks are ignored.
  [[nodiscard]] int64_t nextWaitlistRank(const std::vector<std::optional<int64_t>>& ranks) const;

  // `count` dates a week apart from `start`, `start` first. Each is the same wall-clock time
  // seven calendar days after the one before, so a series keeps its hour across a clock change
  // (an exact 604,800-second step would move it by the shift).
  [[nodiscard]] std::vector<DateTime> weeklyOccurrences(const DateTime& start, int count) const;
};

}  // namespace orvanta
