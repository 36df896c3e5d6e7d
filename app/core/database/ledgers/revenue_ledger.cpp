#include "core/database/ledgers/revenue_ledger.h"

#include "core/database/app_database.h"
#include "core/database/instant_range.h"
#include "core/database/ledgers/inventory_gain_loss_reader.h"
#include "core/database/ledgers/itemless_return_cost.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/database/money_semantics.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/transaction_kinds.h"
#include "core/utils/money.h"

#include <QSet>

namespace orvanta {
namespace {
int64_t add(int64_t a, int64_t b, const char* what) { return checkedAddSignedInt64(a, b, QLatin1String(what)); }
int64_t abs64(int64_t v) { return checkedAbsSignedInt64(v, QStringLiteral("ledger amount")); }
}  // namespace

int64_t LedgerSummary::netRevenue() const {
  const int64_t earned = add(add(counterRevenue, sessionRevenue, "net revenue"), packageRevenue, "net revenue");
  return checkedSubtractSignedInt64(checkedSubtractSignedInt64(earned, returns, QStringLiteral("net revenue")),
                                    sessionCorrections, QStringLiteral("net revenue"));
}

std::optional<int64_t> LedgerSummary::grossProfit() const {
  if (!costOfGoods || !returnedCost) return std::nullopt;
  return add(checkedSubtractSignedInt64(netRevenue(), *costOfGoods, QStringLiteral("gross profit")), *returnedCost,
             "gross profit");
}

std::optional<int64_t> LedgerSummary::netProfit() const {
  const auto gross = grossProfit();
  if (!gross) return std::nullopt;
  const int64_t withStock = checkedSubtractSignedInt64(add(*gross, inventoryGains, "net profit"), inventoryLosses,
                                                       QStringLiteral("net profit"));
  return checkedSubtractSignedInt64(withStock, operatingExpenses, QStringLiteral("net profit"));
}

std::vector<SessionModel> RevenueLedger::recognizedSessions(const DateTime& start, const DateTime& end,
                                                            const std::optional<std::vector<QString>>& customerIds) const {
  const SqlCondition ended = instantBetween("end_time", start, end);
  // The unary + keeps the status index out: the window's instant index picks the few rows.
  std::string clause = "WHERE +status = 'completed' AND is_deleted = 0 AND " + ended.sql;
  SqlArgs args = ended.args;
  if (customerIds) {
    if (customerIds->empty()) return {};
    clause += std::string(" AND customer_id") + ledger::kInIdSet;
    args.push_back(ledger::idSet(*customerIds));
  }
  return db_.sessions().list(clause, args);
}

QHash<QString, int64_t> RevenueLedger::settlementTaxBySession(const std::vector<QString>& sessionIds) const {
  QHash<QString, int64_t> taxes;
  if (sessionIds.empty()) return taxes;
  const auto rows = db_.select(std::string("SELECT session_id, tax FROM transactions WHERE +type = 'session_settlement' "
                                           "AND is_deleted = 0 AND session_id") +
                                   ledger::kInIdSet,
                               {ledger::idSet(sessionIds)});
  for (const SqlRow& r : rows) {
    int64_t& tax = taxes[r.at(0).toText()];
    tax = add(tax, r.at(1).toInt(), "settlement tax");
  }
  return taxes;
}

int64_t RevenueLedger::packageRevenueBetween(const DateTime& start, const DateTime& end) const {
  const SqlCondition created = instantBetween("created_at", start, end);
  const auto rows = db_.select("SELECT value FROM package_entries WHERE kind != 'refund' AND " + created.sql, created.args);
  __int128 sum = 0;
  for (const SqlRow& r : rows) sum += r.at(0).toInt();
  return checkedSignedInt64(sum, QStringLiteral("package revenue"));
}

LedgerSummary RevenueLedger::between(const DateTime& start, const DateTime& end) const {
  LedgerSummary s;
  const SqlCondition created = instantBetween("created_at", start, end);
  const std::vector<TransactionModel> rows =
      db_.transactions().list("WHERE is_deleted = 0 AND " + created.sql, created.args);
  std::vector<TransactionModel> returns;
  for (const TransactionModel& t : rows) {
    if (t.type == TransactionType::sale) {
      s.counterRevenue = add(s.counterRevenue, MoneySemantics::netOfTax(t.amount, t.tax), "counter revenue");
      ++s.saleCount;
    } else if (t.type == TransactionType::returnType) {
      const int64_t v = abs64(MoneySemantics::netOfTax(t.amount, t.tax));
      if (MoneySemantics::isSettlementCorrection(t.type, t.idempotencyKey)) {
        s.sessionCorrections = add(s.sessionCorrections, v, "session corrections");
      } else {
        s.returns = add(s.returns, v, "returns");
      }
      returns.push_back(t);
    } else if (MoneySemantics::isOperatingExpense(t.type, t.notes)) {
      const QString trimmed = t.notes ? t.notes->trimmed() : QString();
      const QString category = trimmed.isEmpty() ? QStringLiteral("مصروفات عامة") : trimmed;
      int64_t& entry = s.expensesByCategory[category];
      entry = add(entry, abs64(t.amount), "expenses by category");
      s.operatingExpenses = add(s.operatingExpenses, abs64(t.amount), "operating expenses");
    }
  }

  const std::vector<SessionModel> sessions = recognizedSessions(start, end);
  std::vector<QString> ids;
  for (const SessionModel& session : sessions) ids.push_back(session.id);
  const auto taxes = settlementTaxBySession(ids);
  for (const SessionModel& session : sessions) {
    s.sessionRevenue = add(s.sessionRevenue, checkedSubtractSignedInt64(session.totalCost, taxes.value(session.id),
                                                                        QStringLiteral("session revenue")),
                           "session revenue");
  }
  s.packageRevenue = packageRevenueBetween(start, end);

  s.consumptionLines = ProductConsumptionQueries(db_).linesBetween(start, end);
  std::optional<int64_t> cost = 0, returned = 0;
  for (const ProductConsumptionLine& line : s.consumptionLines) {
    const bool isReturn = line.source == ProductConsumptionSource::counterReturn;
    std::optional<int64_t>& target = isReturn ? returned : cost;
    const auto lineCost = line.cost();
    if (!lineCost) {
      target.reset();
    } else if (target) {
      target = add(*target, isReturn ? abs64(*lineCost) : *lineCost, "cost of goods");
    }
  }
  if (returned && !returns.empty()) {
    // Returns with lines are already in the consumption lines; ask about the others.
    QSet<QString> lined;
    for (const SqlRow& r : db_.select(std::string("SELECT DISTINCT transaction_id FROM transaction_items WHERE transaction_id") +
                                          ledger::kInIdSet,
                                      {ledger::idSet([&] {
                                        std::vector<QString> returnIds;
                                        for (const TransactionModel& t : returns) returnIds.push_back(t.id);
                                        return returnIds;
                                      }())})) {
      lined.insert(r.at(0).toText());
    }
    std::vector<TransactionModel> itemless;
    for (const TransactionModel& t : returns) {
      if (!lined.contains(t.id)) itemless.push_back(t);
    }
    const auto costs = itemlessReturnCosts(db_, itemless);
    for (const TransactionModel& t : itemless) {
      if (!costs.value(t.id)) {
        returned.reset();
        break;
      }
    }
  }
  s.costOfGoods = cost;
  s.returnedCost = returned;
  const InventoryGainLossSummary gainLoss = InventoryGainLossReader(db_).between(start, end);
  s.inventoryGains = gainLoss.inventoryGains;
  s.inventoryLosses = gainLoss.inventoryLosses;
  s.integrityIssueCount = gainLoss.integrityIssueCount;
  return s;
}

}  // namespace orvanta
