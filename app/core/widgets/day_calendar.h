#pragma once

#include <QCalendarWidget>

namespace orvanta {

// The month calendar every day picker of the program uses: right to left, Arabic month and
// weekday names, no week numbers and no grid, and never smaller than its navigation bar and its
// weekday row plus six whole week rows (a month can span six weeks), so a layout or a dialog
// cannot clip the last week. Its colours (a light navigation bar with the month and year in the
// text colour, the chosen day in ink) are the theme's QCalendarWidget rules.
class DayCalendar : public QCalendarWidget {
  Q_OBJECT

 public:
  explicit DayCalendar(const QString& key, QWidget* parent = nullptr);

  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] QSize sizeHint() const override;

  static constexpr int kWeekRows = 6;
  // Every picker's week starts on the same day, whatever the locale's habit.
  static constexpr Qt::DayOfWeek kFirstDayOfWeek = Qt::Sunday;

 protected:
  bool event(QEvent* event) override;

 private:
  void applyMonthArrows();
};

}  // namespace orvanta
