/*
 * Defines the loyalty_entries table: its columns, CHECKs tied to kind, and a check run on the
 * row's values. insert() fills a companion with the required columns and writes nothing itself.
 */
#include "core/database/tables/loyalty_entries_table.h"

#include "core/database/app_database.h"

namespace orvanta {

namespace {

// The stored CHECK reads length(trim(NULL)) > 0 as NULL, which passes, and trims spaces only.
std::optional<RowFailure> adjustmentNeedsAReason(const RowValues& row, bool isInserting) {
  // A null pointer here means the written values do not carry the column.
  const SqlValue* kind = row.value(u"kind");
  if (kind == nullptr || kind->isNull() || kind->toText() != QLatin1String("adjust")) return std::nullopt;
  const SqlValue* reason = row.value(u"reason");
  if (reason == nullptr && !isInserting) return std::nullopt;  // an update keeps the stored reason
  // trimmed() strips tabs and newlines too, so a reason of one tab is refused here although the
  // stored CHECK counts its length as 1.
  if (reason == nullptr || reason->isNull() || reason->toText().trimmed().isEmpty()) {
    return RowFailure{QStringLiteral("reason"), QStringLiteral("An adjustment needs a reason that is not blank.")};
  }
  return std::nullopt;
}

}  // namespace

// Signs follow kind: 'redeem' with -50 points passes, with 50 or 0 it is refused. 'adjust' may
// have either sign.
ORVANTA_DEFINE_TABLE(LoyaltyEntries, "loyalty_entries", ORVANTA_LOYALTY_ENTRIES_COLUMNS,
    .tableConstraint("CHECK (kind NOT IN ('redeem', 'reverse') OR points < 0)")
    .tableConstraint("CHECK (kind NOT IN ('earn', 'restore') OR points > 0)")
    .tableConstraint("CHECK (kind NOT IN ('reverse', 'restore') OR source_entry_id IS NOT NULL)")
    .tableConstraint("CHECK (kind != 'adjust' OR length(trim(reason)) > 0)")
    .rowCheck(adjustmentNeedsAReason))

TableHandle<LoyaltyEntries> AppDatabase::loyaltyEntries() { return table<LoyaltyEntries>(); }

// Takes no reason or sourceEntryId: set reason for 'adjust' and sourceEntryId for 'reverse' or
// 'restore' before writing.
LoyaltyEntriesCompanion LoyaltyEntriesCompanion::insert(QString id, QString customerId, QString kind,
                                                        int64_t points, QString idempotencyKey,
                                                        DateTime createdAt) {
  LoyaltyEntriesCompanion c;
  c.id = std::move(id);
  c.customerId = std::move(customerId);
  c.kind = std::move(kind);
  c.points = points;
  c.idempotencyKey = std::move(idempotencyKey);
  c.createdAt = createdAt;
  return c;
}

}  // namespace orvanta
