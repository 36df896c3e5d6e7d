/*
 * Defines the package_entries table with CHECKs that depend on kind, and builds the companion for
 * one ledger row.
 */
#include "core/database/tables/package_entries_table.h"

#include "core/database/app_database.h"

namespace orvanta {

// A 'refund' moves value alone: 0 minutes with value 500 passes, -10 minutes is refused. An
// 'expiry' may carry 0 minutes.
ORVANTA_DEFINE_TABLE(PackageEntries, "package_entries", ORVANTA_PACKAGE_ENTRIES_COLUMNS,
    .tableConstraint("CHECK (kind != 'usage' OR (minutes > 0 AND value >= 0))")
    .tableConstraint("CHECK (kind != 'usage_reversal' OR (source_entry_id IS NOT NULL AND minutes > 0 AND value <= 0))")
    .tableConstraint("CHECK (kind != 'expiry' OR (minutes <= 0 AND value >= 0))")
    .tableConstraint("CHECK (kind != 'refund' OR (minutes = 0 AND value >= 0))"))

TableHandle<PackageEntries> AppDatabase::packageEntries() { return table<PackageEntries>(); }

// A 'usage_reversal' also needs sourceEntryId, which is not a parameter here; without it the table
// CHECK refuses the row.
PackageEntriesCompanion PackageEntriesCompanion::insert(QString id, QString customerPackageId, QString kind,
                                                        int64_t minutes, int64_t value,
                                                        QString idempotencyKey, DateTime createdAt) {
  PackageEntriesCompanion c;
  c.id = std::move(id);
  c.customerPackageId = std::move(customerPackageId);
  c.kind = std::move(kind);
  c.minutes = minutes;
  c.value = value;
  c.idempotencyKey = std::move(idempotencyKey);
  c.createdAt = createdAt;
  return c;
}

}  // namespace orvanta
