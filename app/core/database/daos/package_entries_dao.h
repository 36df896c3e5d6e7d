#pragma once

#include "core/database/tables/package_entries_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// The append-only ledger of each sold package (usage, usage reversal, expiry, refund). Entries
// are never updated or deleted. An insert under an existing idempotency key fails with the
// engine's unique error: callers look the key up first and treat a found row as a replay.
class PackageEntriesDao {
 public:
  explicit PackageEntriesDao(AppDatabase& db);

  // Oldest first.
  std::vector<PackageEntryModel> getForPackage(const QString& customerPackageId);
  std::optional<PackageEntryModel> getByIdempotencyKey(const QString& key);
  std::optional<PackageEntryModel> getById(const QString& id);
  int64_t insertEntry(const PackageEntriesCompanion& row);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
