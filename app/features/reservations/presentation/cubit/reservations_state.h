#pragma once

#include "core/utils/date_time.h"
#include "features/reservations/domain/entities/reservation.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// What the reservations screen and its dialogs show.
struct ReservationsState {
  bool isLoading = false;
  bool isSubmitting = false;  // a create, edit, no-show or session start is running
  bool actionSuccess = false;  // the last action succeeded; false again once the next one starts
  std::optional<QString> error;
  // The dates of the last weekly series that were not booked (their slot was taken or the save was
  // refused), and the notice naming them; both stay until the next action starts or clearError().
  std::vector<DateTime> unbookedDates;
  std::optional<QString> message;
  std::vector<Reservation> reservations;  // the last loaded day or month, earliest first
  std::optional<DateTime> selectedDate;

  // A copy without the error: every new state starts from it, so each one clears an earlier error
  // unless it sets its own.
  [[nodiscard]] ReservationsState next() const {
    ReservationsState copy = *this;
    copy.error.reset();
    return copy;
  }

  friend bool operator==(const ReservationsState&, const ReservationsState&) = default;
};

}  // namespace orvanta
