/*
 * Decides what cost to report for return transactions that have no item lines of their own. The
 * answer is either 0, meaning the cost is accounted for elsewhere or there is none, or unknown; a
 * nonzero amount never comes out. Each row is first given a rule, related transactions and their
 * lines are then loaded in batches, and the rules are finally applied from memory, so queries do
 * not repeat for each row.
 */
#include "core/database/ledgers/itemless_return_cost.h"

#include "core/costing/cost_basis.h"
#include "core/database/app_database.h"
#include "core/database/daos/dao_support.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/database/money_semantics.h"
#include "core/database/transaction_kinds.h"

#include <QSet>

namespace orvanta {
namespace {

// Item lines of one transaction: how many, and whether any has an unknown cost.
struct LineFacts {
  int64_t count = 0;
  bool anyUnknown = false;
};

// Zero and Unknown are settled from the row alone; the other three need the lines of a related
// transaction.
enum class Rule { Zero, Unknown, TenderPart, OnAccountRefund, CashCompanion };

struct Plan {
  Rule rule = Rule::Unknown;
  QString related;  // base key, head key or original sale id
};

bool beginsWith(const std::optional<QString>& text, QLatin1String prefix) { return text && text->startsWith(prefix); }

// The first matching test wins, so their order matters: a tender-part key is recognised before the
// settlement-correction test and has to be tested for that again when its rule is applied.
Plan planFor(const TransactionModel& row) {
  const std::optional<QString>& key = row.idempotencyKey;
  if (beginsWith(key, QLatin1String("tournament-refund:")) || beginsWith(row.notes, NoteTag::tournamentEntryFeeRefund)) {
    return {Rule::Zero, {}};
  }
  if (const auto base = tenderPartBaseKey(key)) return {Rule::TenderPart, *base};
  // Cutting the last seven characters off the refund's key leaves the key of its head transaction.
  if (isOnAccountRefundKey(key)) return {Rule::OnAccountRefund, key->left(key->size() - 7)};
  if (isSettlementCorrectionKey(key) || beginsWith(row.notes, NoteTag::settlementCorrection)) return {Rule::Zero, {}};
  // A cash return without a key can be tied to its head only through the original sale, so that id
  // is kept for the lookup.
  if (!key && row.paymentMethod == PaymentMethod::cash && row.originalSaleId) {
    return {Rule::CashCompanion, *row.originalSaleId};
  }
  return {Rule::Unknown, {}};
}

// 0 when there is at least one line and none is unknown; none otherwise.
std::optional<int64_t> knownWhenLined(const LineFacts& facts) {
  if (facts.count == 0 || facts.anyUnknown) return std::nullopt;
  return 0;
}

}  // namespace

// Plans are stored in the order of the rows, and the last loop pairs them by index. The sets keep
// a shared base, head key or sale from being looked up twice.
QHash<QString, std::optional<int64_t>> itemlessReturnCosts(AppDatabase& db, const std::vector<TransactionModel>& rows) {
  std::vector<Plan> plans;
  plans.reserve(rows.size());
  QSet<QString> bases, headKeys, originals;
  for (const TransactionModel& row : rows) {
    plans.push_back(planFor(row));
    const Plan& p = plans.back();
    if (p.rule == Rule::TenderPart) bases.insert(p.related);
    if (p.rule == Rule::OnAccountRefund) headKeys.insert(p.related);
    if (p.rule == Rule::CashCompanion) originals.insert(p.related);
  }

  // Tender parts by base: the key's index serves the range that LIKE base + ":t%" selects; the
  // exact base test then keeps what the pattern means.
  QHash<QString, std::vector<QString>> partsByBase;
  std::vector<QString> lined;
  for (const QString& base : bases) {
    // The unary plus keeps SQLite from using an index on type, which leaves the key range to drive
    // the search. The letter u follows t, so for base r1 the range takes in r1:t1 and stops before
    // r1:u.
    const auto found = db.select(
        "SELECT id, idempotency_key FROM transactions WHERE +type = 'return' AND is_deleted = 0 "
        "AND idempotency_key >= ? AND idempotency_key < ?",
        {SqlValue(base + QStringLiteral(":t")), SqlValue(base + QStringLiteral(":u"))});
    for (const SqlRow& r : found) {
      if (tenderPartBaseKey(r.at(1).toText()) == base) {
        partsByBase[base].push_back(r.at(0).toText());
        lined.push_back(r.at(0).toText());
      }
    }
  }
  QHash<QString, QString> headByKey;
  for (const QString& headKey : headKeys) {
    const auto head = db.selectOne(
        "SELECT id FROM transactions WHERE type = 'return' AND is_deleted = 0 AND idempotency_key = ?", {headKey});
    // A head that is missing or deleted gets no entry, which the on-account rule below treats as
    // cost 0.
    if (head) {
      headByKey.insert(headKey, head->at(0).toText());
      lined.push_back(head->at(0).toText());
    }
  }
  // On-account heads by the id of their cash companion; deleted heads are found too.
  QHash<QString, std::pair<QString, bool>> headByCompanion;
  if (!originals.isEmpty()) {
    std::vector<SqlRow> heads;
    const std::vector<QString> originalIds(originals.begin(), originals.end());
    // Ids are bound in slices so that no single statement carries more than kIdSlice of them. One
    // sale may have several on-account returns, and all of them are fetched.
    dao::forEachIdSlice(originalIds, ledger::kIdSlice, [&](std::span<const QString> slice) {
      SqlArgs args;
      const std::string in = ledger::inList("original_sale_id", slice, args);
      auto part = db.select("SELECT id, is_deleted FROM transactions WHERE +type = 'return' "
                            "AND payment_method = 'on_account' AND " + in, args);
      heads.insert(heads.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    });
    for (const SqlRow& h : heads) {
      const QString id = h.at(0).toText();
      const QString companion = returnCompanionId(id);
      // If two heads lead to the same companion id, the first one read is kept.
      if (!headByCompanion.contains(companion)) headByCompanion.insert(companion, {id, h.at(1).toBool()});
      // Lines are loaded for live heads only; a deleted one stays in the map with its flag, and
      // its companion ends as unknown.
      if (!h.at(1).toBool()) lined.push_back(id);
    }
  }
  QHash<QString, LineFacts> facts;
  if (!lined.empty()) {
    dao::forEachIdSlice(ledger::distinct(lined), ledger::kIdSlice, [&](std::span<const QString> slice) {
      SqlArgs args;
      const std::string in = ledger::inList("transaction_id", slice, args);
      for (const SqlRow& item : db.select("SELECT transaction_id, total_cost_snapshot, cost_basis FROM "
                                          "transaction_items WHERE " + in, args)) {
        LineFacts& f = facts[item.at(0).toText()];
        ++f.count;
        // A single line without a known cost marks its whole transaction. Transactions without
        // lines get no entry and later read as a count of 0.
        if (!CostBasis::parse(ledger::optionalInt(item.at(1)), ledger::optionalText(item.at(2))).hasKnownCost()) {
          f.anyUnknown = true;
        }
      }
    });
  }

  QHash<QString, std::optional<int64_t>> costs;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TransactionModel& row = rows[i];
    const Plan& plan = plans[i];
    std::optional<int64_t> cost;
    switch (plan.rule) {
      case Rule::Zero: cost = 0; break;
      case Rule::Unknown: break;
      // The lines may hang on any one of the parts, so the facts of the other parts are added up:
      // siblings with 2 and 0 known lines give cost 0, and one unknown line among them makes it
      // unknown.
      case Rule::TenderPart: {
        LineFacts siblings;
        for (const QString& id : partsByBase.value(plan.related)) {
          // The key range can return the row being judged, which must not vouch for itself.
          if (id == row.id) continue;
          const LineFacts f = facts.value(id);
          siblings.count += f.count;
          siblings.anyUnknown = siblings.anyUnknown || f.anyUnknown;
        }
        if (siblings.count > 0) {
          cost = knownWhenLined(siblings);
        } else if (MoneySemantics::isSettlementCorrection(row.type, row.idempotencyKey)) {
          cost = 0;
        }
        break;
      }
      case Rule::OnAccountRefund: {
        const auto head = headByKey.find(plan.related);
        // Only a live head with an unknown line makes the refund unknown; a head without lines
        // gives 0, unlike in the other two lookups.
        if (head == headByKey.end() || !facts.value(head.value()).anyUnknown) cost = 0;
        break;
      }
      case Rule::CashCompanion: {
        const auto head = headByCompanion.find(row.id);
        // Stricter than the rule above: the head must exist, not be deleted and have at least one
        // line, all of known cost.
        if (head != headByCompanion.end() && !head.value().second) cost = knownWhenLined(facts.value(head.value().first));
        break;
      }
    }
    // Unknown costs are stored too, so each row's id has an entry; if an id occurs twice, the
    // later row's result replaces the earlier one.
    costs.insert(row.id, cost);
  }
  return costs;
}

// Runs the batch with one row. For several rows, call the batch directly, since each call here
// repeats the lookups.
std::optional<int64_t> itemlessReturnCost(AppDatabase& db, const TransactionModel& row) {
  return itemlessReturnCosts(db, {row}).value(row.id);
}

}  // namespace orvanta
