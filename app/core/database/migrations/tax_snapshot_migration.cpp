#include "core/database/app_database.h"
#include "core/database/migrations/migration_helpers.h"
#include "core/database/migrations/migration_steps.h"
#include "core/error/exceptions.h"
#include "core/utils/invoice_calculator.h"
#include "core/utils/logger.h"

#include <vector>

namespace orvanta {

namespace {

// Spreads one old sale's invoice discount and tax over its lines, unless a line already carries
// a share (then the sale counts as done) or the amounts cannot be spread (then it is skipped).
void backfillOneTransaction(AppDatabase& db, const QString& transactionId, int64_t discount, int64_t tax) {
  const auto lines =
      db.select("SELECT id, total, discount, tax FROM transaction_items WHERE transaction_id = ? ORDER BY id ASC",
                {transactionId});
  if (lines.empty()) return;
  std::vector<int64_t> totals;
  totals.reserve(lines.size());
  for (const SqlRow& line : lines) {
    if (line.at(2).toInt() != 0 || line.at(3).toInt() != 0) return;
    totals.push_back(line.at(1).toInt());
  }
  std::optional<InvoiceQuote> quote;
  try {
    quote = InvoiceCalculator::tryAllocate(discount, tax, totals);
  } catch (const ValidationException&) {
    // Amounts beyond 64 bits cannot be spread either; the sale is skipped like any other.
  }
  if (!quote) {
    Logger::warning(QStringLiteral("Skipped tax snapshot backfill for transaction ") + transactionId);
    return;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& share = quote->lines[i];
    if (share.discount == 0 && share.tax == 0) continue;
    db.execute("UPDATE transaction_items SET discount = ?, tax = ? WHERE id = ?",
               {static_cast<long long>(share.discount), static_cast<long long>(share.tax), lines[i].at(0)});
  }
}

void backfillTransactionItemTaxSnapshots(AppDatabase& db) {
  const auto transactions = db.select(
      "SELECT id, discount, tax FROM transactions WHERE is_deleted = 0 AND type IN (?, ?) AND (discount != 0 OR "
      "tax != 0)",
      {"sale", "session_charge"});
  for (const SqlRow& row : transactions) {
    backfillOneTransaction(db, row.at(0).toText(), row.at(1).toInt(), row.at(2).toInt());
  }
}

}  // namespace

void migrateToV18(AppDatabase& db) {
  addColumnsIfAbsent(db, QStringLiteral("transaction_items"), {"discount", "tax", "original_item_id"});
  backfillTransactionItemTaxSnapshots(db);
  Logger::info(QStringLiteral("Migrated to V18: Snapshotted discount and tax onto transaction items"));
}

}  // namespace orvanta
