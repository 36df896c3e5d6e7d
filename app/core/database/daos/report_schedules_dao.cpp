/*
 * Stores report schedules and lists them for the worker; both updates write only the fields they
 * set, matched by id, and answer 0 for an unknown id.
 */
#include "core/database/daos/report_schedules_dao.h"

#include "core/database/app_database.h"

namespace orvanta {

ReportSchedulesDao& AppDatabase::reportSchedulesDao() { return dao<ReportSchedulesDao>(); }

ReportSchedulesDao::ReportSchedulesDao(AppDatabase& db) : db_(db) {}

int64_t ReportSchedulesDao::insertSchedule(const ReportSchedulesCompanion& row) const {
  return db_.reportSchedules().insert(row).value_or(0);
}

std::vector<ReportScheduleModel> ReportSchedulesDao::getSchedules(int limit) const {
  // is_enabled is 1 or 0, so descending order puts the enabled schedules first, and the limit cuts
  // disabled ones before them.
  return db_.reportSchedules().list(
      "WHERE \"is_deleted\" = 0 ORDER BY \"is_enabled\" DESC, \"next_run_at\" ASC LIMIT ?", {limit});
}

// Type, cadence and format are written on each call, so whatever the schedule held before, it ends
// as the daily accounting PDF.
int ReportSchedulesDao::updateScheduleConfig(const QString& scheduleId, const QString& channel,
                                             const QString& recipient, const DateTime& nextRunAt) const {
  ReportSchedulesCompanion c;
  c.reportType = QStringLiteral("accounting");
  c.cadence = QStringLiteral("daily");
  c.channel = channel;
  c.recipient = recipient;
  c.exportFormat = QStringLiteral("pdf");
  c.isEnabled = true;
  c.nextRunAt = nextRunAt;
  c.updatedAt = DateTime::now();
  return db_.reportSchedules().write(c, "WHERE \"id\" = ?", {scheduleId});
}

// next_run_at is not touched, so a schedule enabled after a long pause can still hold a time in
// the past.
int ReportSchedulesDao::setScheduleEnabled(const QString& scheduleId, bool enabled) const {
  ReportSchedulesCompanion c;
  c.isEnabled = enabled;
  c.updatedAt = DateTime::now();
  return db_.reportSchedules().write(c, "WHERE \"id\" = ?", {scheduleId});
}

}  // namespace orvanta
