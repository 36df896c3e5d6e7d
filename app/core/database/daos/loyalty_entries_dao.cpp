/*
 * Reads and appends loyalty points, summing a balance from the entries at each call instead of
 * keeping a total. Balance and history first widen the given id to its merge family, so points
 * earned under a merged customer still count. The other lookups match the given id or key exactly,
 * without that widening.
 */
#include "core/database/daos/loyalty_entries_dao.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/dao_support.h"
#include "core/database/instant_range.h"

namespace orvanta {

LoyaltyEntriesDao& AppDatabase::loyaltyEntriesDao() { return dao<LoyaltyEntriesDao>(); }

LoyaltyEntriesDao::LoyaltyEntriesDao(AppDatabase& db) : db_(db) {}

int64_t LoyaltyEntriesDao::balance(const QString& customerId) {
  return familyBalance(CustomerIdentityResolver(db_).familyOf(customerId));
}

int64_t LoyaltyEntriesDao::familyBalance(const std::vector<QString>& family) {
  SqlArgs args;
  const std::string filter = dao::familyFilter(family, args);
  // SUM over no rows is NULL, which COALESCE turns into 0; entries of 50 and -20 points give 30.
  const auto row = db_.selectOne("SELECT COALESCE(SUM(points), 0) FROM loyalty_entries WHERE " + filter, args);
  return row ? row->at(0).toInt() : 0;
}

std::vector<LoyaltyEntryModel> LoyaltyEntriesDao::getForCustomer(const QString& customerId) {
  SqlArgs args;
  const std::string filter = dao::customerFamilyFilter(db_, customerId, args);
  return db_.loyaltyEntries().list("WHERE " + filter + " ORDER BY " + newestFirst("created_at") + ", rowid DESC", args);
}

std::vector<LoyaltyEntryModel> LoyaltyEntriesDao::offsets(const QString& sourceEntryId, const QString& kind) {
  return db_.loyaltyEntries().list("WHERE source_entry_id = ? AND kind = ?", {sourceEntryId, kind});
}

std::optional<LoyaltyEntryModel> LoyaltyEntriesDao::getByIdempotencyKey(const QString& key) {
  return db_.loyaltyEntries().lookup("WHERE idempotency_key = ?", {key});
}

std::optional<LoyaltyEntryModel> LoyaltyEntriesDao::getById(const QString& id) {
  return db_.loyaltyEntries().lookup("WHERE id = ?", {id});
}

// A result of 0 stands for an insert that gave back no value.
int64_t LoyaltyEntriesDao::insertEntry(const LoyaltyEntriesCompanion& row) { return db_.loyaltyEntries().insert(row).value_or(0); }

}  // namespace orvanta
