/*
 * Defines the report schedules table from its column list, gives AppDatabase a typed handle to it
 * and builds the companion for a new schedule.
 */
#include "core/database/tables/report_schedules_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(ReportSchedules, "report_schedules", ORVANTA_REPORT_SCHEDULES_COLUMNS, )

TableHandle<ReportSchedules> AppDatabase::reportSchedules() { return table<ReportSchedules>(); }

// Takes the nine columns that are neither nullable nor defaulted. A schedule in another format
// than "pdf", or one that starts disabled, needs that field set on the returned companion.
ReportSchedulesCompanion ReportSchedulesCompanion::insert(QString id, QString name, QString reportType,
                                                          QString cadence, QString channel,
                                                          QString recipient, DateTime nextRunAt,
                                                          DateTime createdAt, DateTime updatedAt) {
  ReportSchedulesCompanion c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.reportType = std::move(reportType);
  c.cadence = std::move(cadence);
  c.channel = std::move(channel);
  c.recipient = std::move(recipient);
  c.nextRunAt = nextRunAt;
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
