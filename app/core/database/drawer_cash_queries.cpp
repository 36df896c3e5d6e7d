/*
 * Works out how much cash a drawer should hold after a time window. breakdown() reads the
 * transaction rows that are not deleted, asks MoneySemantics for each row's signed effect on the
 * drawer, and adds it to a figure and a count chosen by the row's type. expected() and movements()
 * both read those figures through everyDrawerMovement(), so the total and the listed movements use
 * the same kinds and directions.
 */
#include "core/database/drawer_cash_queries.h"

#include "core/database/app_database.h"
#include "core/database/daos/transaction_tenders_dao.h"
#include "core/database/instant_range.h"
#include "core/database/money_semantics.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/transaction_kinds.h"
#include "core/utils/money.h"

namespace orvanta {
namespace {

void addTo(int64_t& field, int64_t value, const char* what) {
  field = checkedAddSignedInt64(field, value, QString::fromLatin1(what));
}

}  // namespace

namespace {

// Every kind, also those no row moved: the one table that expected() and movements() read.
std::vector<DrawerMovement> everyDrawerMovement(const DrawerCashBreakdown& b) {
  using K = DrawerMovementKind;
  // Both amounts go into one kind because salesCount already counts the two together.
  const int64_t sales = checkedAddSignedInt64(b.cashSales, b.sessionSettlements, QStringLiteral("cash sales"));
  // Keep this in DrawerMovementKind's order, since movements() passes it on unchanged.
  return {{K::sales, b.salesCount, sales, true},
          {K::returns, b.returnsCount, b.returns, false},
          {K::expenses, b.expensesCount, b.expenses, false},
          {K::debtCollections, b.debtCollectionsCount, b.debtCollections, true},
          {K::packageSales, b.packageSalesCount, b.packageSales, true},
          {K::packageRefunds, b.packageRefundsCount, b.packageRefunds, false},
          {K::supplierPayments, b.supplierPaymentsCount, b.supplierPayments, false}};
}

}  // namespace

int64_t DrawerCashBreakdown::expected() const {
  // Eight 64-bit terms cannot overflow 128 bits, so only the final sum is range-checked. The cast
  // comes before the minus because the lowest 64-bit value has no 64-bit negation. Example:
  // opening 1000, sales 500 and returns 200 give 1300.
  __int128 sum = opening;
  for (const DrawerMovement& m : everyDrawerMovement(*this)) sum += m.in ? m.amount : -static_cast<__int128>(m.amount);
  return checkedSignedInt64(sum, QStringLiteral("expected drawer cash"));
}

std::vector<DrawerMovement> DrawerCashBreakdown::movements() const {
  std::vector<DrawerMovement> moved;
  for (const DrawerMovement& m : everyDrawerMovement(*this)) {
    // Tested on the count, not the amount, so a kind whose effects cancel out to 0 is still
    // listed.
    if (m.count > 0) moved.push_back(m);
  }
  return moved;
}

// GoogleTest finds PrintTo by argument-dependent lookup and uses it in failure messages.
void PrintTo(const DrawerMovement& m, std::ostream* os) {
  *os << "DrawerMovement(kind " << static_cast<int>(m.kind) << ", count " << m.count << ", " << (m.in ? "+" : "-")
      << m.amount << ")";
}

void PrintTo(const DrawerCashBreakdown& b, std::ostream* os) {
  *os << "DrawerCashBreakdown(opening " << b.opening << ", cashSales " << b.cashSales << ", sessionSettlements "
      << b.sessionSettlements << ", returns " << b.returns << ", expenses " << b.expenses << ", debtCollections "
      << b.debtCollections << ", packageSales " << b.packageSales << ", packageRefunds " << b.packageRefunds
      << ", supplierPayments " << b.supplierPayments << ", counts " << b.salesCount << "/" << b.returnsCount << "/"
      << b.expensesCount << "/" << b.debtCollectionsCount << "/" << b.packageSalesCount << "/" << b.packageRefundsCount
      << "/" << b.supplierPaymentsCount << ", tenders {";
  for (const auto& [method, amount] : b.tenderTotals) *os << method.toStdString() << ": " << amount << "; ";
  *os << "})";
}

DrawerCashBreakdown DrawerCashQueries::breakdown(const DateTime& from, int64_t opening, const DateTime& until) const {
  const SqlCondition window = instantBetween("created_at", from, until);
  const std::vector<TransactionModel> rows = db_.transactions().list("WHERE is_deleted = 0 AND " + window.sql,
                                                                     window.args);
  const QHash<QString, std::vector<TenderShare>> parts = db_.transactionTendersDao().sharesFor(rows);
  // One named empty list for rows without stored shares lets rowParts be a reference rather than a
  // copy for each row.
  static const std::vector<TenderShare> kNoParts;

  DrawerCashBreakdown b;
  b.opening = opening;
  for (const TransactionModel& row : rows) {
    const auto found = parts.constFind(row.id);
    const std::vector<TenderShare>& rowParts = found == parts.constEnd() ? kNoParts : *found;
    // This comes before the zero-effect test below, so the tender totals also take in rows that
    // left the drawer's cash alone.
    for (const TenderShare& share : MoneySemantics::tenderShares(row.type, row.amount, rowParts, row.paymentMethod)) {
      addTo(b.tenderTotals[share.method], share.amount, "tender totals");
    }
    const int64_t e = MoneySemantics::drawerEffect(row.amount, row.notes, rowParts, row.paymentMethod, row.type);
    // Skipped rows raise no count, which is what lets movements() leave out kinds that moved
    // nothing.
    if (e == 0) continue;
    // Outflows are negative effects, kept as positive figures.
    const auto out = [e] { return checkedSubtractSignedInt64(0, e, QStringLiteral("drawer outflow")); };
    if (row.type == TransactionType::sale) {
      addTo(b.cashSales, e, "cash sales");
      ++b.salesCount;
    } else if (row.type == TransactionType::sessionSettlement) {
      addTo(b.sessionSettlements, e, "session settlements");
      ++b.salesCount;
    } else if (row.type == TransactionType::returnType) {
      // Example: a return with effect -300 adds 300 to returns; everyDrawerMovement() marks that
      // kind as an outflow, so expected() subtracts the 300.
      addTo(b.returns, out(), "returns");
      ++b.returnsCount;
    } else if (row.type == TransactionType::expense) {
      // Supplier payments are stored with the expense type and told apart by their notes, so this
      // test keeps them out of the expenses figure and count.
      if (MoneySemantics::isSupplierPayment(row.type, row.notes)) {
        addTo(b.supplierPayments, out(), "supplier payments");
        ++b.supplierPaymentsCount;
      } else {
        addTo(b.expenses, out(), "expenses");
        ++b.expensesCount;
      }
    } else if (row.type == TransactionType::debtCollection) {
      addTo(b.debtCollections, e, "debt collections");
      ++b.debtCollectionsCount;
    } else if (row.type == TransactionType::packageSale) {
      addTo(b.packageSales, e, "package sales");
      ++b.packageSalesCount;
    } else if (row.type == TransactionType::packageRefund) {
      addTo(b.packageRefunds, out(), "package refunds");
      ++b.packageRefundsCount;
    }
  }
  return b;
}

}  // namespace orvanta
