/*
 * Totals the gains and losses of stock counts in a period while checking each movement against its
 * valuation record. Movements come first, each adding either money or one integrity issue;
 * valuation records without a movement are then counted as further issues. Only the finished
 * totals are narrowed to 64 bits.
 */
#include "core/database/ledgers/inventory_gain_loss_reader.h"

#include "core/database/app_database.h"
#include "core/database/instant_range.h"
#include "core/utils/money.h"

namespace orvanta {

InventoryGainLossSummary InventoryGainLossReader::between(const DateTime& start, const DateTime& end) const {
  InventoryGainLossSummary summary;
  // The wider type lets the sums and value differences below run without overflow; the range is
  // checked once, after the loop.
  __int128 gains = 0;
  __int128 losses = 0;

  // Each movement with its valuation record, in one joined read.
  const SqlCondition moved = instantBetween("m.created_at", start, end);
  // The LEFT JOIN keeps movements without a valuation, whose event columns are then null. Columns
  // are read by position, 0 to 7 from the movement and 8 to 16 from the event, so the select order
  // must stay as it is.
  const auto pairs = db_.select(
      "SELECT m.id, m.product_id, m.quantity, m.quantity_before, m.quantity_after, m.reference_id, m.reference_type, "
      "m.created_at, e.request_id, e.product_id, e.operation, e.quantity_before, e.quantity_after, e.value_before, "
      "e.value_after, e.cogs_piastres, e.created_at FROM inventory_movements m "
      "LEFT JOIN inventory_value_events e ON e.request_id = m.id "
      "WHERE m.reference_type IN ('inventory_loss', 'inventory_gain') AND " + moved.sql,
      moved.args);
  for (const SqlRow& r : pairs) {
    bool counted = false;
    if (!r.at(8).isNull()) {
      const QString id = r.at(0).toText();
      const int64_t quantity = r.at(2).toInt();
      const int64_t eBefore = r.at(11).toInt(), eAfter = r.at(12).toInt();
      // Both records must tell the same story: same ids, product, quantities and instant. A
      // quantity of -3 fits only a change such as 10 to 7.
      const bool valid = id == r.at(8).toText() && !r.at(5).isNull() && r.at(5).toText() == r.at(8).toText() &&
                         r.at(1).toText() == r.at(9).toText() && r.at(3).toInt() == eBefore &&
                         r.at(4).toInt() == eAfter && static_cast<__int128>(quantity) == static_cast<__int128>(eAfter) - eBefore &&
                         r.at(7).toDateTime() == r.at(16).toDateTime();
      if (valid) {
        const QString kind = r.at(6).toText();
        const QString operation = r.at(10).toText();
        const int64_t valueBefore = r.at(13).toInt(), valueAfter = r.at(14).toInt(), cogs = r.at(15).toInt();
        // A loss must remove exactly its booked cost: value 1000 falling to 700 needs cogs of 300,
        // which is what is added.
        if (kind == QLatin1String("inventory_loss") && operation == QLatin1String("consume") && quantity < 0 &&
            static_cast<__int128>(cogs) == static_cast<__int128>(valueBefore) - valueAfter) {
          losses += cogs;
          counted = true;
        } else if (kind == QLatin1String("inventory_gain") && operation == QLatin1String("receive") && quantity > 0 &&
                   cogs == 0 && valueAfter >= valueBefore) {
          // Value rising from 700 to 1000 adds 300. An unchanged value adds 0 and still counts as
          // agreeing.
          gains += static_cast<__int128>(valueAfter) - valueBefore;
          counted = true;
        }
      }
    }
    // One issue per movement, however many of the checks fail.
    if (!counted) ++summary.integrityIssueCount;
  }

  // Valuation records of the period whose movement does not exist at all.
  const SqlCondition valued = instantBetween("e.created_at", start, end);
  // Not limited to gains and losses: a record of any operation counts here, dated by its own
  // created_at.
  const auto orphans = db_.selectOne(
      "SELECT COUNT(*) FROM inventory_value_events e LEFT JOIN inventory_movements m ON m.id = e.request_id "
      "WHERE m.id IS NULL AND " + valued.sql,
      valued.args);
  summary.integrityIssueCount += orphans ? orphans->at(0).toInt() : 0;

  summary.inventoryLosses = checkedSignedInt64(losses, QStringLiteral("inventory loss total"));
  summary.inventoryGains = checkedSignedInt64(gains, QStringLiteral("inventory gain total"));
  return summary;
}

}  // namespace orvanta
