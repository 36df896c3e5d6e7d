#pragma once

#include "core/database/tables/report_schedules_table.h"
#include "core/error/result.h"
#include "features/reports/domain/services/report_schedule_service.h"

#include <functional>
#include <memory>
#include <vector>

namespace orvanta {

class AppDatabase;

// The report schedules. The one writer is the owner's daily report: one schedule per channel
// ("email", "whatsapp") for a daily managerial accounting PDF, kept in step with the owner's
// notification settings. Schedules are never deleted: a channel turned off keeps its row,
// disabled. Nothing here runs, exports or sends a schedule.
class ScheduledReportRepository {
 public:
  ScheduledReportRepository(std::shared_ptr<AppDatabase> db, ReportScheduleService scheduleService,
                            std::function<QString()> newId = {});

  // Not deleted, enabled first, then the soonest next run; at most `limit`.
  [[nodiscard]] Future<std::vector<ReportScheduleModel>> getSchedules(int limit = 100) const;
  [[nodiscard]] Future<void> setScheduleEnabled(const QString& id, bool enabled) const;
  // Writes the e-mail then the WhatsApp schedule against one reading of the first 500 schedules:
  // a channel is wanted when `enabled` and its trimmed recipient is not empty; a wanted channel's
  // row (the first of that name) is rewritten and re-enabled with its next run from `now`, or
  // inserted; an unwanted one's row is disabled. Stops at the first failure (the WhatsApp row is
  // then untouched). Recipients over 300 characters are refused by the table.
  [[nodiscard]] Future<void> syncOwnerDailyReports(bool enabled, int hour, int minute, const DateTime& now,
                                                   const QString& ownerEmail, const QString& ownerWhatsApp) const;

 private:
  std::shared_ptr<AppDatabase> db_;
  ReportScheduleService scheduleService_;
  std::function<QString()> newId_;
};

}  // namespace orvanta
