#pragma once

#include "core/database/table.h"

namespace orvanta {

// One delivery of a report. It belongs to the schema, but nothing in the system writes or reads it,
// so it stays empty. Deleting a schedule sets `schedule_id` to null. The companion is there,
// without an `insert` form, so that a write would be validated like any other (the seven required
// fields).
#define ORVANTA_REPORT_DELIVERY_OUTBOX_COLUMNS(X)                                           \
  X(id, QString, "id", .length(36, 36))                                                     \
  X(scheduleId, std::optional<QString>, "schedule_id",                                      \
    .length(36, 36).constraintText("REFERENCES report_schedules (id) ON DELETE SET NULL"))  \
  X(reportType, QString, "report_type", .length(1, 50))                                     \
  X(channel, QString, "channel", .length(1, 50))                                            \
  X(recipient, QString, "recipient", .length(1, 300))                                       \
  X(filePath, std::optional<QString>, "file_path", )                                        \
  X(status, QString, "status", .defaultValue("queued").length(1, 50))                       \
  X(attempts, int64_t, "attempts", .defaultValue(0))                                        \
  X(errorMessage, std::optional<QString>, "error_message", )                                \
  X(dueAt, DateTime, "due_at", )                                                            \
  X(sentAt, std::optional<DateTime>, "sent_at", )                                           \
  X(createdAt, DateTime, "created_at", )                                                    \
  X(updatedAt, DateTime, "updated_at", )                                                    \
  X(syncedAt, std::optional<DateTime>, "synced_at", )

ORVANTA_DECLARE_TABLE(ReportDeliveryOutbox, ReportDeliveryOutboxModel, ReportDeliveryOutboxCompanion,
                      ORVANTA_REPORT_DELIVERY_OUTBOX_COLUMNS)

}  // namespace orvanta
