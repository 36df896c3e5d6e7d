/*
 * Turns a period's transactions into the managerial report in one pass. Each row inside the window
 * adds to the revenue, return or expense sums by its type, and its signed tender shares then feed
 * cash in, cash out and the cash flow by method. Revenue and cash are thus tallied separately, and
 * a row may touch just one of them. Inventory, payables and line-count figures are not computed
 * here but copied from the inputs at the end.
 */
#include "core/database/ledgers/accounting_report_calculator.h"

#include "core/database/money_semantics.h"
#include "core/database/transaction_kinds.h"
#include "core/utils/money.h"

namespace orvanta {
namespace {

// Running total that checks each addition; the name given at construction is passed along to the
// checked addition.
class Sum {
 public:
  explicit Sum(const char* what) : what_(QLatin1String(what)) {}
  void add(int64_t v) { value_ = checkedAddSignedInt64(value_, v, what_); }
  [[nodiscard]] int64_t value() const { return value_; }

 private:
  QString what_;
  int64_t value_ = 0;
};

// A cost sum that becomes unknown at its first unknown part and stays so.
struct CostSum {
  // Starts as a known zero, so a period with no cost parts reports 0 rather than unknown.
  std::optional<int64_t> value = 0;
  // Parts 300, none, 200 end as unknown: the reset at the second part makes the third return
  // early. With magnitude set, a part of -300 counts as 300.
  void add(const std::optional<int64_t>& part, bool magnitude, const char* what) {
    if (!value) return;
    if (!part) {
      value.reset();
      return;
    }
    const int64_t v = magnitude ? checkedAbsSignedInt64(*part, QLatin1String(what)) : *part;
    value = checkedAddSignedInt64(*value, v, QLatin1String(what));
  }
};

// The entry is a reference into the map, so assigning the checked sum updates the stored amount.
void addToAmounts(OrderedAmounts& map, const QString& key, int64_t v, const char* what) {
  int64_t& entry = map[key];
  entry = checkedAddSignedInt64(entry, v, QLatin1String(what));
}

int64_t absOf(int64_t v, const char* what) { return checkedAbsSignedInt64(v, QLatin1String(what)); }

}  // namespace

std::vector<TenderShare> AccountingReportCalculator::tenderSharesOf(const AccountingTransaction& t) {
  // A settlement row gives nothing here because its money is already carried by the session
  // transaction; returning shares would count that cash twice.
  if (t.type == TransactionType::sessionSettlement) return {};
  // These shares are already signed, so they bypass the conversion that the other types go through
  // below.
  if (t.type == AccountingType::session) return t.tenderShares;
  QString stored = t.type;
  // MoneySemantics is asked in terms of stored types, so a fee is presented as a sale and a
  // session correction as a return.
  if (t.type == AccountingType::tournamentFee) stored = TransactionType::sale;
  if (t.type == AccountingType::sessionCorrection) stored = TransactionType::returnType;
  return MoneySemantics::tenderShares(stored, t.amount, t.tenderShares, t.paymentMethod);
}

ManagerialAccountingReport AccountingReportCalculator::calculate(const AccountingReportInputs& in) const {
  ManagerialAccountingReport r;
  Sum salesRevenue("sales revenue"), sessionsRevenue("sessions revenue"), returns("returns"), expenses("expenses"),
      taxCollected("tax collected"), taxReturned("tax returned"), discounts("discounts"), cashIn("cash in"),
      cashOut("cash out");
  CostSum cost, returnedCost;
  OrderedAmounts bySource, categories, byMethod;
  const QString sales = QStringLiteral("sales"), tournaments = QStringLiteral("tournaments"),
                sessions = QStringLiteral("sessions");

  for (const AccountingTransaction& t : in.transactions) {
    // The window is half open: a row exactly at start counts, and one exactly at exclusiveEnd
    // belongs to the next period, so adjoining periods never share a row.
    if (t.isDeleted || t.occurredAt < in.start || !(t.occurredAt < in.exclusiveEnd)) continue;
    const QString& type = t.type;
    if (type == TransactionType::sale || type == AccountingType::tournamentFee || type == AccountingType::session) {
      const int64_t net = MoneySemantics::netOfTax(t.amount, t.tax);
      (type == AccountingType::session ? sessionsRevenue : salesRevenue).add(net);
      // A fee counts in salesRevenue but has its own source key: a sale of net 900 and a fee of
      // net 100 give salesRevenue 1000, shown by source as 900 and 100.
      addToAmounts(bySource,
                   type == TransactionType::sale ? sales : (type == AccountingType::session ? sessions : tournaments),
                   net, "revenue by source");
      taxCollected.add(t.tax);
      discounts.add(t.discount);
      // A fee's cost is not read, so a fee without one cannot turn the whole cost total unknown.
      if (type != AccountingType::tournamentFee) cost.add(t.costOfGoods, false, "cost of goods");
    } else if (type == TransactionType::returnType || type == AccountingType::sessionCorrection) {
      const int64_t net = absOf(MoneySemantics::netOfTax(t.amount, t.tax), "returned revenue");
      // A return gathers in its own figure and leaves revenue by source untouched, whereas a
      // session correction lowers session revenue directly: 5000 earned and 1200 corrected leave
      // 3800 in both the sum and the map.
      if (type == TransactionType::returnType) {
        returns.add(net);
      } else {
        sessionsRevenue.add(-net);
        addToAmounts(bySource, sessions, -net, "revenue by source");
      }
      taxReturned.add(absOf(t.tax, "tax returned"));
      returnedCost.add(t.costOfGoods, true, "returned cost of goods");
    } else if (type == TransactionType::expense || type == AccountingType::supplierPayment) {
      const int64_t e = absOf(t.amount, "expense");
      // A supplier payment takes money out but is neither an expense nor part of the expense
      // categories.
      if (type == TransactionType::expense) {
        expenses.add(e);
        addToAmounts(categories, QStringLiteral("expenses"), e, "expenses by category");
      }
      cashOut.add(e);
      // cashOut holds magnitudes and the map holds signed flow, so a payment of 500 adds 500 to
      // one and -500 to the other.
      addToAmounts(byMethod, t.paymentMethod, -e, "cash flow by method");
    }
    // Runs for each row in the window, including types that none of the branches above handle.
    for (const TenderShare& share : tenderSharesOf(t)) {
      if (share.amount > 0) cashIn.add(share.amount);
      if (share.amount < 0) cashOut.add(absOf(share.amount, "cash out"));
      addToAmounts(byMethod, share.method, share.amount, "cash flow by method");
    }
  }

  r.salesRevenue = salesRevenue.value();
  r.sessionsRevenue = sessionsRevenue.value();
  r.returns = returns.value();
  r.expenses = expenses.value();
  r.inventoryGains = in.inventoryGains;
  r.inventoryLosses = in.inventoryLosses;
  r.inventoryGainLossIntegrityIssueCount = in.inventoryGainLossIntegrityIssueCount;
  r.unknownCostLineCount = in.unknownCostLineCount;
  r.phaseACostLineCount = in.phaseACostLineCount;
  r.verifiedCostLineCount = in.verifiedCostLineCount;
  r.estimatedCostLineCount = in.estimatedCostLineCount;
  // The two costs are tracked apart, so an unknown returned cost leaves the cost of what was sold
  // known.
  r.costOfGoods = cost.value;
  r.returnedCostOfGoods = returnedCost.value;
  r.taxCollected = taxCollected.value();
  r.taxReturned = taxReturned.value();
  r.discounts = discounts.value();
  r.inventoryValue = in.coverage.valuedTotal;
  r.unknownInventoryProductCount = in.coverage.unknownProductCount;
  r.unknownInventoryQuantity = in.coverage.unknownQuantity;
  r.supplierPayables = in.supplierPayables;
  r.cashIn = cashIn.value();
  r.cashOut = cashOut.value();
  r.revenueBySource = std::move(bySource);
  r.expensesByCategory = std::move(categories);
  r.cashFlowByPaymentMethod = std::move(byMethod);
  return r;
}

}  // namespace orvanta
