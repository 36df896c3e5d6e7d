/*
 * Defines the print_jobs table and builds the companion for a new receipt job.
 */
#include "core/database/tables/print_jobs_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(PrintJobs, "print_jobs", ORVANTA_PRINT_JOBS_COLUMNS, )

TableHandle<PrintJobs> AppDatabase::printJobs() { return table<PrintJobs>(); }

// Leaves status, attempts and paperWidthMm to their defaults: queued, 0 and 80. A payload rendered
// for another width needs paperWidthMm set to match.
PrintJobsCompanion PrintJobsCompanion::insert(QString id, QString sourceType, QString sourceId,
                                              QString payload, DateTime createdAt, DateTime updatedAt) {
  PrintJobsCompanion c;
  c.id = std::move(id);
  c.sourceType = std::move(sourceType);
  c.sourceId = std::move(sourceId);
  c.payload = std::move(payload);
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
