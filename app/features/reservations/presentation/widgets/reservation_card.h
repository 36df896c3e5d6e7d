#pragma once

#include "core/utils/date_time.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/tappable_row.h"
#include "features/reservations/domain/entities/reservation.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;

namespace orvanta {

class AppText;

// The label and tone of a booking's status, as the card and the details dialog show it.
struct ReservationStatusPresentation {
  QString label;
  StatusTone tone;
};
[[nodiscard]] ReservationStatusPresentation reservationStatusPresentation(ReservationStatus status);

// The labels of stored tokens: any unknown source is the staff's; an unknown deposit status reads
// `otherDeposit` (the card shows nothing, the details dialog "بدون").
[[nodiscard]] QString reservationSourceLabel(const QString& source);
[[nodiscard]] QString reservationDepositLabel(const QString& status, const QString& otherDeposit = {});

// A month of days with a dot under each day that has a booking, whatever its status. The month
// on view follows the selected day when that moves to another month; browsing with the arrows
// changes only the month on view. A chosen day (at 00:00) or "اليوم" (now) goes to `onDay`; the
// selection comes back with the next setBookings().
//
// Keys: "reservation-calendar", "reservation-calendar-previous", "reservation-calendar-next",
// "reservation-calendar-today", "reservation-calendar-title", "reservation-calendar-day-<d>".
class ReservationCalendar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 36;

  ReservationCalendar(std::function<void(const DateTime&)> onDay, std::function<DateTime()> now,
                      QWidget* parent = nullptr);

  void setBookings(const std::vector<Reservation>& reservations, const DateTime& selected);

  void previousMonth();
  void nextMonth();
  void goToToday();

  // The first day of the month on view, 00:00 local time.
  [[nodiscard]] const DateTime& displayedMonth() const { return month_; }
  [[nodiscard]] int gridRows() const { return rows_; }
  // Days of the month on view that carry a dot.
  [[nodiscard]] std::vector<int> markedDays() const;

  // Rows of seven cells for a month whose first day falls on `offset` (Sunday 0) and that has
  // `length` days.
  [[nodiscard]] static int rowsFor(int offset, int length) { return (offset + length + 6) / 7; }

 private:
  void rebuildGrid();

  std::function<void(const DateTime&)> onDay_;
  std::function<DateTime()> now_;
  std::vector<Reservation> reservations_;
  std::optional<DateTime> selected_;
  DateTime month_;
  int rows_ = 0;
  AppText* title_;
  QWidget* grid_;
  QGridLayout* gridLayout_;
};

// One booking in the day's list: times, customer, the small facts, the status badge and, while it
// still holds or waits for a slot, the menu whose one item "إلغاء الحجز" runs `onCancel`. The
// screen sets its key "reservation-<id>". Keys inside: "reservation-menu-<id>" (the menu button),
// "reservation-upcoming", "reservation-waitlist", "reservation-deposit", "reservation-resource".
class ReservationCard : public TappableRow {
  Q_OBJECT

 public:
  static constexpr int kTimeColumnWidth = 116;
  static constexpr int kMenuWidth = 28;

  ReservationCard(const Reservation& reservation, const std::optional<QString>& resourceName,
                  std::function<void()> onTap, std::function<void()> onCancel, bool upcoming,
                  QWidget* parent = nullptr);

  // The texts of the second line, in order (for tests and assistive text).
  [[nodiscard]] QStringList facts() const { return facts_; }
  [[nodiscard]] bool hasMenu() const { return menuButton_ != nullptr; }
  // Opens the menu (as a press on its button does); null without a menu.
  class QMenu* openMenu();

 private:
  QWidget* menuButton_ = nullptr;
  std::function<void()> onCancel_;
  QStringList facts_;
};

}  // namespace orvanta
