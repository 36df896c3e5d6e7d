#pragma once

#include "core/widgets/app_screen.h"
#include "features/reservations/presentation/widgets/reservation_card.h"
#include "features/reservations/presentation/widgets/reservation_dialogs.h"

#include <QPointer>

#include <map>
#include <memory>

namespace orvanta {

class AppDateText;
class AppRouter;

// The bookings page ("/reservations"): the selected day's counts and date buttons in the header,
// the month calendar and the day's bookings as cards, side by side from 1200 wide and one column
// under it. It owns its state holder (closed when it goes) and the resource labels; every date
// change loads the whole month around the chosen day.
//
// Keys: "reservations-screen", "reservations-refresh", "reservations-new", "reservations-today",
// "reservations-tomorrow", "reservations-pick-date", "reservations-selected-date",
// "reservations-progress", "reservations-loading", "reservations-error", "reservations-calendar-panel",
// "reservations-day-panel", "reservations-empty", and "reservation-<id>" on each card.
class ReservationsScreen : public AppScreen {
  Q_OBJECT

 public:
  static constexpr int kSideBySideFrom = 1200;
  static constexpr int kCalendarWidth = 360;
  static constexpr int kNarrowCalendarMaxWidth = 480;

  ReservationsScreen(ReservationDialogContext context, QWidget* leading = nullptr, QWidget* parent = nullptr);

  [[nodiscard]] ReservationsCubit& cubit() const { return *context_.cubit; }
  [[nodiscard]] bool isSideBySide() const { return widthStep() >= 1; }
  [[nodiscard]] ReservationCalendar* calendar() const { return calendar_; }
  [[nodiscard]] const std::map<QString, QString>& resourceLabels() const { return labels_; }

  // The selected day, now when none.
  [[nodiscard]] DateTime selectedDay() const;
  // The loaded bookings that start on the selected day, and how many of them start within the hour.
  [[nodiscard]] std::vector<Reservation> dayBookings() const;
  [[nodiscard]] int upcomingCount() const;

  void selectDate(const DateTime& date);
  void selectToday();
  void selectTomorrow();
  void reloadMonth();
  AppDialog* openDatePicker();
  // The three flows; each reloads the month when its dialog changed something.
  void openCreate();
  ReservationDetailsDialog* openDetails(const Reservation& reservation);
  CancelReservationDialog* openCancel(const Reservation& reservation);

 private:
  void render() override;
  void loadResourceLabels();
  [[nodiscard]] QWidget* buildDayPanel(bool scrolls);
  [[nodiscard]] QWidget* framed(QWidget* content, const QString& key);

  ReservationDialogContext context_;
  QPointer<QWidget> leading_;
  std::map<QString, QString> labels_;
  QPointer<ReservationCalendar> calendar_;
  AppDateText* dateText_ = nullptr;
  QWidget* progress_ = nullptr;
};

// The page of "/reservations" in `router`: the screen over `context` (the page adds the way to the
// sessions board) and a back button when the router can go back.
[[nodiscard]] QWidget* buildReservationsPage(AppRouter& router, ReservationDialogContext context);

}  // namespace orvanta
