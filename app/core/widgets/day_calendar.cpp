#include "core/widgets/day_calendar.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QLocale>
#include <QTextCharFormat>
#include <QToolButton>

#include <algorithm>

namespace orvanta {

namespace {

// Vertical room a day cell needs around its digits; the Arabic font's line is tall.
constexpr int kDayCellPadding = 12;
constexpr int kNavigationBarHeight = 44;
constexpr int kMinimumCalendarWidth = 300;

}  // namespace

DayCalendar::DayCalendar(const QString& key, QWidget* parent) : QCalendarWidget(parent) {
  setObjectName(key);
  setLayoutDirection(Qt::RightToLeft);
  setLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
  setFirstDayOfWeek(kFirstDayOfWeek);
  setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  setGridVisible(false);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  // The weekday names in the caption size, so two calendars stand side by side in a large
  // dialog; every day in the text colour (Qt would paint Saturday and Sunday red as a weekend).
  QTextCharFormat header;
  header.setFont(AppTextStyles::captionMuted().font());
  header.setForeground(AppColors::textSecondary);
  setHeaderTextFormat(header);
  QTextCharFormat day;
  day.setForeground(AppColors::textPrimary);
  for (int weekday = Qt::Monday; weekday <= Qt::Sunday; ++weekday) {
    setWeekdayTextFormat(static_cast<Qt::DayOfWeek>(weekday), day);
  }
  applyMonthArrows();
}

bool DayCalendar::event(QEvent* event) {
  const bool handled = QCalendarWidget::event(event);
  // Qt puts its own arrows back when the direction changes.
  if (event->type() == QEvent::LayoutDirectionChange) applyMonthArrows();
  // A new locale brings its own first day (Saturday for Egypt); every picker starts on Sunday.
  if (event->type() == QEvent::LocaleChange && firstDayOfWeek() != kFirstDayOfWeek) setFirstDayOfWeek(kFirstDayOfWeek);
  return handled;
}

void DayCalendar::applyMonthArrows() {
  auto* previous = findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
  auto* next = findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
  if (!previous || !next) return;
  // The earlier month lies at the start edge: to the right when reading right to left.
  const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
  previous->setIcon(AppIcons::qicon(rightToLeft ? AppIcons::chevronRight : AppIcons::chevronLeft, 22,
                                    AppColors::textPrimary));
  next->setIcon(AppIcons::qicon(rightToLeft ? AppIcons::chevronLeft : AppIcons::chevronRight, 22,
                                AppColors::textPrimary));
  previous->setToolTip(QStringLiteral("الشهر السابق"));
  next->setToolTip(QStringLiteral("الشهر التالي"));
}

QSize DayCalendar::minimumSizeHint() const {
  const QSize base = QCalendarWidget::minimumSizeHint();
  const auto* view = findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
  const QFontMetrics metrics(view ? view->font() : font());
  const int rowHeight = metrics.height() + kDayCellPadding;
  // The weekday row and six week rows, under the navigation bar.
  const int height = kNavigationBarHeight + (kWeekRows + 1) * rowHeight + 4;
  return {std::max(base.width(), kMinimumCalendarWidth), std::max(base.height(), height)};
}

QSize DayCalendar::sizeHint() const { return minimumSizeHint().expandedTo(QCalendarWidget::sizeHint()); }

}  // namespace orvanta
