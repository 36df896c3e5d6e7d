#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

namespace orvanta {

class AppDatabase;

// The kinds of row that move a drawer's cash, in the order the cash register lists them. `sales`
// holds both counter sales and session settlements.
enum class DrawerMovementKind { sales, returns, expenses, debtCollections, packageSales, packageRefunds, supplierPayments };

// The rows of one kind that moved the drawer over a window: how many, and by how much (piastres,
// positive; `in` says which way).
struct DrawerMovement {
  DrawerMovementKind kind = DrawerMovementKind::sales;
  int64_t count = 0;
  int64_t amount = 0;
  bool in = true;

  friend bool operator==(const DrawerMovement&, const DrawerMovement&) = default;
};

void PrintTo(const DrawerMovement& m, std::ostream* os);

// What a cash drawer should hold after a window of time, and how it got there. Amounts are
// piastres; the outflows (returns, expenses, refunds, supplier payments) are positive numbers.
// Every row whose drawer effect is not 0 lands in exactly one kind and its count, so the kinds'
// movements account for all of expected() − opening.
struct DrawerCashBreakdown {
  int64_t opening = 0;
  int64_t cashSales = 0;
  int64_t sessionSettlements = 0;
  int64_t returns = 0;
  int64_t expenses = 0;
  int64_t debtCollections = 0;
  int64_t packageSales = 0;
  int64_t packageRefunds = 0;
  int64_t supplierPayments = 0;
  int64_t salesCount = 0;     // "sale" and "session_settlement" rows that moved cash
  int64_t returnsCount = 0;   // "return" rows that moved cash
  int64_t expensesCount = 0;  // operating expenses that moved cash; supplier payments not counted
  int64_t debtCollectionsCount = 0;
  int64_t packageSalesCount = 0;
  int64_t packageRefundsCount = 0;
  int64_t supplierPaymentsCount = 0;
  // Payment method -> signed money received by it over every row of the window.
  std::map<QString, int64_t> tenderTotals = {};

  // opening + inflows − outflows, summed over the same movements that movements() lists;
  // ValidationException "MONEY_ARITHMETIC_OVERFLOW" past 64 bits.
  [[nodiscard]] int64_t expected() const;
  // The kinds that moved cash (count above 0), in DrawerMovementKind's order; the same overflow
  // failure when cash sales and settlements cannot be added.
  [[nodiscard]] std::vector<DrawerMovement> movements() const;

  friend bool operator==(const DrawerCashBreakdown&, const DrawerCashBreakdown&) = default;
};

void PrintTo(const DrawerCashBreakdown& b, std::ostream* os);

// The expected drawer cash of a shift, from the stored rows through the money semantics. Reads
// only; runs on the database worker, inside the caller's transaction where there is one (the
// shift close reads it in the transaction that closes, so the figure and the close agree).
class DrawerCashQueries {
 public:
  explicit DrawerCashQueries(AppDatabase& db) : db_(db) {}

  // Rows are chosen by time, both ends included: only one shift is open at a time, so the window
  // from the shift's opening to its close (or now) holds exactly its movements.
  [[nodiscard]] DrawerCashBreakdown breakdown(const DateTime& from, int64_t opening, const DateTime& until) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
