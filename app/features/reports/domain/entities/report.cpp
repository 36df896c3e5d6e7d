/*
 * Gives report types their text names and widens a requested time span to whole local days.
 */
#include "features/reports/domain/entities/report.h"

#include "core/utils/ordered_json.h"

namespace orvanta {

QString reportTypeName(ReportType type) {
  switch (type) {
    case ReportType::sessions:
      return QStringLiteral("sessions");
    case ReportType::sales:
      return QStringLiteral("sales");
    case ReportType::profitLoss:
      return QStringLiteral("profitLoss");
    case ReportType::cashRegister:
      return QStringLiteral("cashRegister");
    case ReportType::inventory:
      return QStringLiteral("inventory");
    case ReportType::employeePerformance:
      return QStringLiteral("employeePerformance");
    case ReportType::accounting:
      return QStringLiteral("accounting");
  }
  // Reached only by a value outside the enum; the switch has no default, so compilers can warn
  // about an unhandled kind.
  return QStringLiteral("sessions");
}

QString reportTypeText(ReportType type) { return QStringLiteral("ReportType.") + reportTypeName(type); }

void PrintTo(const Report& report, std::ostream* os) {
  *os << "Report{" << report.id.toStdString() << ", " << reportTypeText(report.type).toStdString() << ", "
      << report.startDate.toDisplayText().toStdString() << " .. " << report.endDate.toDisplayText().toStdString()
      << ", " << report.data.dump() << ", by " << report.generatedBy.toStdString() << " at "
      << report.generatedAt.toDisplayText().toStdString() << "}";
}

// Converts to local time before taking the date, because an instant late in the UTC day can fall
// on the next local day. A local span from 5 March 14:30 to 7 March 09:00 becomes 5 March
// 00:00:00.000 to 7 March 23:59:59.999.
ReportPeriod reportPeriodOf(const DateTime& startDate, const DateTime& endDate) {
  const DateTime::Fields s = startDate.toLocal().fields();
  const DateTime::Fields e = endDate.toLocal().fields();
  return {DateTime::local(s.year, s.month, s.day), DateTime::local(e.year, e.month, e.day, 23, 59, 59, 999)};
}

}  // namespace orvanta
