/*
 * Works out how long a session has run, whether its times look tampered with, and what its time
 * costs. Callers pass in the current time, so results depend only on the arguments and the
 * session's fields. Costs go from seconds to started minutes to rounding units to money, with
 * 128-bit intermediates so that the sums do not overflow.
 */
#include "features/sessions/domain/entities/session.h"

#include <algorithm>
#include <limits>

namespace orvanta {

namespace {

int64_t saturated(__int128 value) {
  constexpr __int128 kMax = std::numeric_limits<int64_t>::max();
  constexpr __int128 kMin = std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::clamp(value, kMin, kMax));
}

}  // namespace

int64_t Session::billableSeconds() const { return std::max<int64_t>(0, accumulatedTime.count()); }

bool Session::isFixedPrice() const {
  return billingMode == QLatin1String("fixed") && fixedPrice && *fixedPrice > 0;
}

std::optional<int64_t> Session::fixedChargePiastres() const {
  if (isFixedPrice()) return fixedPrice;
  return std::nullopt;
}

std::chrono::seconds Session::elapsedTime(const DateTime& now) const {
  using std::chrono::seconds;
  if (endTime) {
    // An ended session reports its accumulated time; only when that is zero or less is the span
    // from start to end, less the pauses, used and floored at zero.
    if (accumulatedTime > seconds(0)) return accumulatedTime;
    const int64_t micros = endTime->microsecondsSinceEpoch() - startTime.microsecondsSinceEpoch();
    const seconds legacy = seconds(micros / 1000000) - pausedDuration;
    return std::max(legacy, seconds(0));
  }
  if (status != SessionStatus::Active) return accumulatedTime;
  const DateTime anchor = lastObservedAt.value_or(startTime);
  const int64_t live = now.microsecondsSinceEpoch() - anchor.microsecondsSinceEpoch();
  // Time since the last observation is added to what is already accumulated. A clock set back
  // gives a negative span, which counts as zero.
  return accumulatedTime + seconds(live < 0 ? 0 : live / 1000000);
}

bool Session::isTampered(const DateTime& now) const {
  if (isSuspicious) return true;
  if (endTime) return false;
  if (now < startTime) return true;
  return lastObservedAt && now < *lastObservedAt;
}

int64_t calculateTimeCostPiastres(int64_t seconds, std::optional<int64_t> fixedCharge, int64_t hourlyRate,
                                  int64_t minimumCharge, int64_t roundingIncrementMinutes) {
  if (fixedCharge && *fixedCharge > 0) return *fixedCharge;
  const __int128 increment = std::max<int64_t>(1, roundingIncrementMinutes);
  const __int128 minutes = calculateBillableMinutes(seconds);
  // Rounds up to whole increments: 3700 seconds are 62 minutes, which at an increment of 15 make 5
  // units, so 75 minutes are billed. At an hourly rate of 6000 that costs 7500.
  const __int128 units = (minutes + increment - 1) / increment;
  const __int128 billed = units * increment;
  // No time costs nothing; without this return the minimum charge would apply.
  if (billed == 0) return 0;
  const int64_t cost = saturated(billed * hourlyRate / 60);
  return std::max(cost, minimumCharge);
}

int64_t calculateBillableMinutes(int64_t seconds) {
  return static_cast<int64_t>((static_cast<__int128>(std::max<int64_t>(0, seconds)) + 59) / 60);
}

void PrintTo(const Session& s, std::ostream* os) {
  *os << "Session{" << s.id.toStdString() << ", resource " << s.resourceId.toStdString() << ", "
      << sessionStatusName(s.status).toStdString() << ", accumulated " << s.accumulatedTime.count() << "s, cost "
      << s.totalCost << (s.isSuspicious ? ", suspicious" : "") << "}";
}

}  // namespace orvanta
