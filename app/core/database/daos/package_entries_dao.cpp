/*
 * Reads and appends the entries of a sold package, leaving totals and the handling of repeats to
 * the caller.
 */
#include "core/database/daos/package_entries_dao.h"

#include "core/database/app_database.h"
#include "core/database/instant_range.h"

namespace orvanta {

PackageEntriesDao& AppDatabase::packageEntriesDao() { return dao<PackageEntriesDao>(); }

PackageEntriesDao::PackageEntriesDao(AppDatabase& db) : db_(db) {}

std::vector<PackageEntryModel> PackageEntriesDao::getForPackage(const QString& customerPackageId) {
  // rowid settles entries with an equal created_at, so they come back in insertion order and can
  // be applied one after another.
  return db_.packageEntries().list("WHERE customer_package_id = ? ORDER BY " + oldestFirst("created_at") + ", rowid ASC",
                                   {customerPackageId});
}

std::optional<PackageEntryModel> PackageEntriesDao::getByIdempotencyKey(const QString& key) {
  return db_.packageEntries().lookup("WHERE idempotency_key = ?", {key});
}

std::optional<PackageEntryModel> PackageEntriesDao::getById(const QString& id) {
  return db_.packageEntries().lookup("WHERE id = ?", {id});
}

// A result of 0 stands for an insert that gave back no value.
int64_t PackageEntriesDao::insertEntry(const PackageEntriesCompanion& row) { return db_.packageEntries().insert(row).value_or(0); }

}  // namespace orvanta
