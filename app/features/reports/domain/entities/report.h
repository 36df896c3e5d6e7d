#pragma once

#include "core/utils/date_time.h"
#include "core/utils/ordered_json.h"

#include <QString>

#include <array>
#include <ostream>

namespace orvanta {

// The report kinds in their fixed order; the exporters and the reports screen index by it.
enum class ReportType { sessions, sales, profitLoss, cashRegister, inventory, employeePerformance, accounting };

inline constexpr std::array<ReportType, 7> kReportTypes = {ReportType::sessions,   ReportType::sales,
                                                           ReportType::profitLoss, ReportType::cashRegister,
                                                           ReportType::inventory,  ReportType::employeePerformance,
                                                           ReportType::accounting};

// "cashRegister": the word file names use.
[[nodiscard]] QString reportTypeName(ReportType type);
// "ReportType.cashRegister".
[[nodiscard]] QString reportTypeText(ReportType type);

// One generated report as the exporters take it: its kind, the period exactly as asked, and the
// content in the JSON layout of its kind (keys in a fixed order, integers kept apart from reals).
struct Report {
  QString id;  // creation time in milliseconds since the epoch, decimal
  ReportType type = ReportType::sessions;
  DateTime startDate;
  DateTime endDate;
  OrderedJson data = OrderedJson::object();
  QString generatedBy;  // carried along, never read here
  DateTime generatedAt;

  friend bool operator==(const Report&, const Report&) = default;
};

void PrintTo(const Report& report, std::ostream* os);

// The whole local days a report covers: 00:00:00.000 of the start's day to 23:59:59.999 of the
// end's day; the times of day given are ignored.
struct ReportPeriod {
  DateTime start;
  DateTime end;

  friend bool operator==(const ReportPeriod&, const ReportPeriod&) = default;
};

[[nodiscard]] ReportPeriod reportPeriodOf(const DateTime& startDate, const DateTime& endDate);

}  // namespace orvanta
