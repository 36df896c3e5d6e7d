#pragma once

#include "core/utils/date_time.h"
#include "features/sessions/domain/entities/session_status.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>

namespace orvanta {

// One customer's timed use of one resource, as stored in `sessions`. Amounts are piastres.
// Billable time is gathered by snapshots into `accumulatedTime`; the anchor `lastObservedAt`
// only moves forward, so a clock set back never takes time off (the session is flagged
// suspicious instead).
struct Session {
  QString id;
  QString resourceId;
  QString customerName;
  DateTime startTime;
  std::optional<DateTime> endTime;
  std::chrono::seconds pausedDuration{0};  // legacy, never changed
  int64_t totalCost = 0;
  std::optional<QString> pricingPlanId;
  std::optional<QString> pricingOptionName;
  std::optional<QString> activityName;
  std::optional<QString> billingMode;  // "hourly" or "fixed"
  std::optional<int64_t> fixedPrice;
  int64_t lockedHourlyRate = 0;
  int64_t lockedMinimumCharge = 0;
  int64_t lockedRoundingMinutes = 1;
  std::chrono::seconds accumulatedTime{0};
  std::optional<DateTime> lastObservedAt;
  bool isSuspicious = false;
  std::optional<QString> customerId;
  std::optional<QString> reservationId;
  SessionStatus status = SessionStatus::Active;
  std::optional<QString> employeeId;
  QString startTrigger = QStringLiteral("manual");
  QString endTrigger = QStringLiteral("manual");
  DateTime createdAt;
  DateTime updatedAt;
  std::optional<DateTime> syncedAt;
  bool isDeleted = false;
  std::optional<QString> voidedBy;
  std::optional<QString> voidReason;
  std::optional<DateTime> voidedAt;

  [[nodiscard]] bool isRunning() const { return status == SessionStatus::Active || status == SessionStatus::Paused; }
  // Whole seconds of accumulated time, 0 when negative.
  [[nodiscard]] int64_t billableSeconds() const;
  [[nodiscard]] bool isFixedPrice() const;
  [[nodiscard]] std::optional<int64_t> fixedChargePiastres() const;
  // The duration shown on the board and used for the live cost, as of `now`.
  [[nodiscard]] std::chrono::seconds elapsedTime(const DateTime& now) const;
  // Suspicious, or (while not ended) `now` lies before the start or the last snapshot.
  [[nodiscard]] bool isTampered(const DateTime& now) const;

  friend bool operator==(const Session&, const Session&) = default;
};

// The cost of `seconds` of play in piastres: the fixed charge when one above 0 is given;
// otherwise started minutes rounded up to whole increments (below 1 counts as 1) at the hourly
// rate, truncated, and at least the minimum charge unless no time was billed. Products are
// taken in 128-bit arithmetic; a result beyond 64 bits saturates.
[[nodiscard]] int64_t calculateTimeCostPiastres(int64_t seconds, std::optional<int64_t> fixedCharge, int64_t hourlyRate,
                                                int64_t minimumCharge, int64_t roundingIncrementMinutes);
// Started minutes: (max(0, seconds) + 59) / 60.
[[nodiscard]] int64_t calculateBillableMinutes(int64_t seconds);

void PrintTo(const Session& session, std::ostream* os);

}  // namespace orvanta
