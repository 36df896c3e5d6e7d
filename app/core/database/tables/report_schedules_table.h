#pragma once

#include "core/database/table.h"

namespace orvanta {

// One standing order to send a report. The SQL defaults make a new schedule enabled, not deleted
// and in "pdf"; `name` is not unique in SQL. Nothing deletes a schedule; the delivery outbox refers
// to it (ON DELETE SET NULL).
#define ORVANTA_REPORT_SCHEDULES_COLUMNS(X)                                      \
  X(id, QString, "id", .length(36, 36))                                          \
  X(name, QString, "name", .length(1, 200))                                      \
  X(reportType, QString, "report_type", .length(1, 50))                          \
  X(cadence, QString, "cadence", .length(1, 50))                                 \
  X(channel, QString, "channel", .length(1, 50))                                 \
  X(recipient, QString, "recipient", .length(1, 300))                            \
  X(exportFormat, QString, "export_format", .defaultValue("pdf").length(1, 20))  \
  X(isEnabled, bool, "is_enabled", .defaultValue(true))                          \
  X(lastRunAt, std::optional<DateTime>, "last_run_at", )                         \
  X(nextRunAt, DateTime, "next_run_at", )                                        \
  X(createdAt, DateTime, "created_at", )                                         \
  X(updatedAt, DateTime, "updated_at", )                                         \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                            \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))

ORVANTA_DECLARE_TABLE(ReportSchedules, ReportScheduleModel, ReportSchedulesCompanion,
                      ORVANTA_REPORT_SCHEDULES_COLUMNS,
                      static ReportSchedulesCompanion insert(QString id, QString name, QString reportType,
                                                             QString cadence, QString channel,
                                                             QString recipient, DateTime nextRunAt,
                                                             DateTime createdAt, DateTime updatedAt);)

}  // namespace orvanta
