#pragma once

#include "core/utils/date_time.h"
#include "features/reservations/domain/entities/reservation_status.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>

namespace orvanta {

// One booking of one resource. A booking blocks its resource from `reservationTime` (included)
// to endTime() (excluded) while it is active: pending or confirmed and not on the waitlist.
// Waitlist ranks count from 1 per resource and never change once given. Amounts in piastres; the
// duration is stored as whole minutes. Value equality over every field.
struct Reservation {
  QString id;
  QString resourceId;
  QString customerName;
  QString customerPhone;
  std::optional<QString> customerId;
  std::optional<QString> pricingPlanId;
  DateTime reservationTime;
  std::chrono::microseconds estimatedDuration{0};
  ReservationStatus status = ReservationStatus::Pending;
  std::optional<QString> notes;
  QString source = QStringLiteral("staff");               // "staff", "phone", "whatsapp", "web"
  int64_t depositAmount = 0;
  QString depositStatus = QStringLiteral("none");         // "none", "pending", "paid", "refunded", "forfeited"
  std::optional<int64_t> waitlistRank;
  std::optional<QString> recurrenceRule;                  // "weekly" or none
  QString reminderStatus = QStringLiteral("none");        // "none", "queued"; "sent", "failed" are only read
  QString employeeId;
  DateTime createdAt;
  DateTime updatedAt;
  std::optional<DateTime> syncedAt;
  bool isDeleted = false;

  [[nodiscard]] DateTime endTime() const;
  [[nodiscard]] bool isWaitlisted() const { return waitlistRank.has_value(); }
  // Started before `now`.
  [[nodiscard]] bool isPast(const DateTime& now) const { return now > reservationTime; }
  // Starts after `now` and within the hour after it (both ends excluded).
  [[nodiscard]] bool isUpcoming(const DateTime& now) const;
  // Holds its slot: pending or confirmed, not on the waitlist.
  [[nodiscard]] bool isActive() const;

  friend bool operator==(const Reservation&, const Reservation&) = default;
};

// Whether a booking in `status` holds its slot (before the waitlist is looked at).
[[nodiscard]] bool reservationStatusBlocks(ReservationStatus status);

// Whole minutes of a duration, truncated toward zero: 89.5 minutes are 89.
[[nodiscard]] int64_t wholeMinutes(std::chrono::microseconds duration);

void PrintTo(const Reservation& reservation, std::ostream* os);

}  // namespace orvanta
