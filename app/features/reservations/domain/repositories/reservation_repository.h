#pragma once

#include "core/error/result.h"
#include "core/utils/date_time.h"
#include "features/reservations/domain/entities/reservation.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

struct GetReservationsParams {
  DateTime start;
  DateTime end;
};

struct CheckReservationConflictParams {
  QString resourceId;
  DateTime startTime;
  DateTime endTime;
  std::optional<QString> excludeReservationId;
};

struct CreateReservationParams {
  QString resourceId;
  QString customerName;
  QString customerPhone;
  DateTime reservationTime;
  std::chrono::microseconds estimatedDuration{0};
  std::optional<QString> notes;
  std::optional<QString> customerId;
  std::optional<QString> pricingPlanId;
  QString source = QStringLiteral("staff");
  int64_t depositAmount = 0;
  QString depositStatus = QStringLiteral("none");
  bool allowWaitlist = false;
  std::optional<QString> recurrenceRule;  // "weekly" for a series
  int repeatCount = 1;                    // bookings of a weekly series; the state holder expands it
  QString reminderStatus = QStringLiteral("none");
  QString employeeId;
};

// An edit: an omitted value keeps the stored one; `status` is always written.
struct UpdateReservationParams {
  QString reservationId;
  std::optional<QString> resourceId;
  std::optional<QString> customerId;
  std::optional<QString> pricingPlanId;
  bool clearCustomerId = false;
  bool clearPricingPlanId = false;
  std::optional<QString> customerName;
  std::optional<QString> customerPhone;
  std::optional<DateTime> reservationTime;
  std::optional<std::chrono::microseconds> estimatedDuration;
  ReservationStatus status = ReservationStatus::Pending;
  std::optional<QString> notes;
  std::optional<QString> source;
  std::optional<int64_t> depositAmount;
  std::optional<QString> depositStatus;
  std::optional<QString> recurrenceRule;
  std::optional<QString> reminderStatus;
  QString employeeId;
};

struct CancelReservationParams {
  QString reservationId;
  QString reason;
  QString employeeId;
};

struct MarkReservationAsNoShowParams {
  QString reservationId;
  QString employeeId;
};

// The bookings of resources. Every change runs in one database transaction with its audit row
// (best effort: a refused audit row never fails the change). No operation checks a right of the
// acting user; the route guards the screen. Deposits are statuses only; no money row is written.
class ReservationRepository {
 public:
  virtual ~ReservationRepository() = default;

  // Every booking not deleted whose start lies in [start, end], earliest first, waitlist included.
  virtual Future<std::vector<Reservation>> getReservations(const DateTime& start, const DateTime& end) = 0;
  // Whether [start, end) on the resource overlaps an active booking other than the excluded one.
  virtual Future<bool> checkReservationConflict(const CheckReservationConflictParams& params) = 0;
  // A new "pending" booking. Its slot is checked and, when taken, the booking refused
  // (ConflictFailure) or, with allowWaitlist, given the resource's next waitlist rank; check, rank
  // and insert run in one transaction.
  virtual Future<Reservation> createReservation(const CreateReservationParams& params) = 0;
  virtual Future<Reservation> updateReservation(const UpdateReservationParams& params) = 0;
  virtual Future<Reservation> cancelReservation(const CancelReservationParams& params) = 0;
  virtual Future<Reservation> markAsNoShow(const MarkReservationAsNoShowParams& params) = 0;
};

}  // namespace orvanta
