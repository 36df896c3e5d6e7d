#pragma once

#include <QCalendarWidget>
#include <QHeaderView>
#include <QImage>
#include <QScrollArea>
#include <QStringList>
#include <QTableView>
#include <QToolButton>

namespace orvanta::testing {

// What a cashier would find wrong with an open month calendar, one text per fault, empty when
// there is none: a dark navigation bar or a month name not drawn dark on it, a week row cut or
// squeezed, or a part of the calendar outside the area of `dialog` that shows it.
inline QStringList calendarFaults(QCalendarWidget* calendar, QWidget* dialog) {
  QStringList faults;
  const auto lightness = [](QRgb pixel) { return qGray(pixel); };
  auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
  auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
  if (!bar || !month) return {QStringLiteral("no navigation bar")};
  const QImage image = bar->grab().toImage();
  if (lightness(image.pixel(2, 2)) < 180) faults << QStringLiteral("navigation bar is dark");
  const QRect label(month->mapTo(bar, QPoint(0, 0)), month->size());
  int dark = 0;
  for (int y = label.top(); y <= label.bottom(); ++y) {
    for (int x = label.left(); x <= label.right(); ++x) {
      if (image.rect().contains(x, y) && lightness(image.pixel(x, y)) < 110) ++dark;
    }
  }
  if (dark < 20) faults << QStringLiteral("month name is not drawn dark on the bar");

  auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
  if (!view) return faults << QStringLiteral("no day grid");
  if (view->verticalHeader()->length() > view->viewport()->height()) faults << QStringLiteral("the last week row is cut");
  for (int row = 0; row < view->model()->rowCount(); ++row) {
    if (view->rowHeight(row) < view->fontMetrics().height()) {
      faults << QStringLiteral("row %1 is shorter than its digits").arg(row);
    }
  }

  QWidget* shownIn = dialog;
  for (QWidget* w = calendar->parentWidget(); w && w != dialog; w = w->parentWidget()) {
    if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
      shownIn = scroll->viewport();
      break;
    }
  }
  const QRect placed(calendar->mapTo(shownIn, QPoint(0, 0)), calendar->size());
  if (!shownIn->rect().contains(placed)) {
    faults << QStringLiteral("calendar at (%1,%2 %3×%4) is outside its %5×%6 area")
                  .arg(placed.x())
                  .arg(placed.y())
                  .arg(placed.width())
                  .arg(placed.height())
                  .arg(shownIn->width())
                  .arg(shownIn->height());
  }
  return faults;
}

}  // namespace orvanta::testing
