#pragma once

#include "core/database/table.h"

namespace orvanta {

// One receipt in the print queue, rendered once into `payload` for `paper_width_mm`. `status` is
// the queue's claim token: "queued" (the SQL default), "processing", "printed", "failed", "retry";
// no CHECK limits it. Rows are never deleted.
#define ORVANTA_PRINT_JOBS_COLUMNS(X)                                             \
  X(id, QString, "id", .length(36, 36))                                           \
  X(sourceType, QString, "source_type", .length(1, 50))                           \
  X(sourceId, QString, "source_id", .length(1, 100))                              \
  X(printerType, QString, "printer_type", .defaultValue("escpos").length(1, 50))  \
  X(paperWidthMm, int64_t, "paper_width_mm", .defaultValue(80))                   \
  X(payload, QString, "payload", )                                                \
  X(status, QString, "status", .defaultValue("queued").length(1, 50))             \
  X(attempts, int64_t, "attempts", .defaultValue(0))                              \
  X(errorMessage, std::optional<QString>, "error_message", )                      \
  X(printedAt, std::optional<DateTime>, "printed_at", )                           \
  X(createdAt, DateTime, "created_at", )                                          \
  X(updatedAt, DateTime, "updated_at", )                                          \
  X(syncedAt, std::optional<DateTime>, "synced_at", )

ORVANTA_DECLARE_TABLE(PrintJobs, PrintJobModel, PrintJobsCompanion, ORVANTA_PRINT_JOBS_COLUMNS,
                      static PrintJobsCompanion insert(QString id, QString sourceType, QString sourceId,
                                                       QString payload, DateTime createdAt,
                                                       DateTime updatedAt);)

}  // namespace orvanta
