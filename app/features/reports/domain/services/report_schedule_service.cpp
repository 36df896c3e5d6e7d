/*
 * Names the report cadences as text and works out when a schedule is next due. The due time is
 * found by placing the wanted hour and minute on a candidate day in local time, then moving on by
 * one period if that moment is not after the present.
 */
#include "features/reports/domain/services/report_schedule_service.h"

#include <QDate>

namespace orvanta {

QString reportCadenceText(ReportCadence cadence) {
  switch (cadence) {
    case ReportCadence::daily:
      return QStringLiteral("ReportCadence.daily");
    case ReportCadence::weekly:
      return QStringLiteral("ReportCadence.weekly");
    case ReportCadence::monthly:
      return QStringLiteral("ReportCadence.monthly");
  }
  return QStringLiteral("ReportCadence.daily");
}

DateTime ReportScheduleService::nextRun(ReportCadence cadence, const DateTime& now, int hour, int minute) const {
  const DateTime local = now.toLocal();
  const DateTime::Fields f = local.fields();
  const QDate today(f.year, f.month, f.day);
  const auto at = [hour, minute](const QDate& day) {
    return DateTime::local(day.year(), day.month(), day.day(), hour, minute);
  };
  switch (cadence) {
    case ReportCadence::daily: {
      const DateTime candidate = at(today);
      // Elapsed time, not the same clock time: across a clock change the hour moves with it.
      return candidate > local ? candidate : candidate.addSeconds(86400);
    }
    case ReportCadence::weekly: {
      // Saturday: Qt numbers Monday 1 .. Sunday 7, so Saturday is 6.
      const int days = ((6 - today.dayOfWeek()) % 7 + 7) % 7;
      // A Sunday (7) gives (6 - 7) % 7 = -1, which the added 7 turns into 6 days; a Saturday gives
      // 0, so today is tried first.
      const DateTime candidate = at(today.addDays(days));
      return candidate > local ? candidate : candidate.addSeconds(604800);
    }
    case ReportCadence::monthly: {
      const DateTime candidate = at(QDate(f.year, f.month, 1));
      if (candidate > local) return candidate;
      // December has its own branch because a QDate with month 13 would be invalid.
      return f.month == 12 ? at(QDate(f.year + 1, 1, 1)) : at(QDate(f.year, f.month + 1, 1));
    }
  }
  return at(today);
}

}  // namespace orvanta
