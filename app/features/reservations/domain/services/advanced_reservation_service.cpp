/*
 * Computes the next waitlist rank and the dates of a weekly series.
 */
#include "features/reservations/domain/services/advanced_reservation_service.h"

#include <algorithm>

namespace orvanta {

int64_t AdvancedReservationService::nextWaitlistRank(const std::vector<std::optional<int64_t>>& ranks) const {
  std::optional<int64_t> highest;
  for (const std::optional<int64_t>& rank : ranks) {
    if (rank) highest = highest ? std::max(*highest, *rank) : *rank;
  }
  // Ranks 2, none and 5 give 6.
  return highest ? *highest + 1 : 1;
}

std::vector<DateTime> AdvancedReservationService::weeklyOccurrences(const DateTime& start, int count) const {
  std::vector<DateTime> dates;
  dates.reserve(static_cast<size_t>(std::max(count, 0)));
  // Offsets count from `start`: 0, 7, 14 days. A count of zero or less gives an empty list.
  for (int i = 0; i < count; ++i) dates.push_back(start.addDays(7 * i));
  return dates;
}

}  // namespace orvanta
