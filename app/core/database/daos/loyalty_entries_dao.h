#pragma once

#include "core/database/tables/loyalty_entries_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// The append-only loyalty points ledger. A customer's points are those of its whole merge
// family. Entries are never updated or deleted; an insert under an existing idempotency key
// fails with the engine's unique error (callers look the key up first).
class LoyaltyEntriesDao {
 public:
  explicit LoyaltyEntriesDao(AppDatabase& db);

  // Sum of points over the family; 0 without entries.
  int64_t balance(const QString& customerId);
  // The same over the ids of a family already resolved.
  int64_t familyBalance(const std::vector<QString>& family);
  // Newest first; among entries of one instant, the later insert first.
  std::vector<LoyaltyEntryModel> getForCustomer(const QString& customerId);
  // The entries of `kind` ("reverse", "restore") that name `sourceEntryId` as their source.
  std::vector<LoyaltyEntryModel> offsets(const QString& sourceEntryId, const QString& kind);
  std::optional<LoyaltyEntryModel> getByIdempotencyKey(const QString& key);
  std::optional<LoyaltyEntryModel> getById(const QString& id);
  int64_t insertEntry(const LoyaltyEntriesCompanion& row);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
