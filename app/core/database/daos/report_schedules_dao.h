#pragma once

#include "core/database/tables/report_schedules_table.h"

#include <vector>

namespace orvanta {

class AppDatabase;

// The owner's daily report schedules. Worker only. Nothing deletes a schedule.
class ReportSchedulesDao {
 public:
  explicit ReportSchedulesDao(AppDatabase& db);

  int64_t insertSchedule(const ReportSchedulesCompanion& row) const;
  // Not deleted; enabled ones first, then by next run, soonest first; at most `limit`.
  [[nodiscard]] std::vector<ReportScheduleModel> getSchedules(int limit) const;
  // The daily accounting PDF to this channel and recipient, enabled again; name, last run,
  // creation and deletion stay.
  int updateScheduleConfig(const QString& scheduleId, const QString& channel, const QString& recipient,
                           const DateTime& nextRunAt) const;
  int setScheduleEnabled(const QString& scheduleId, bool enabled) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
