/*
 * Fills an empty lounge database with a repeatable, made-up trading history whose rows agree with
 * one another. generateLoungeData runs one Generator, which writes reference rows, draws a list of
 * timed events, sorts it and writes each event in time order. The event writers share state in the
 * members: prices by product, recent sales, open packages, points balances and id counters, so a
 * later event can refund, use up or redeem what an earlier one made. Customer totals and package
 * statuses are written once at the end, followed by audit rows and purchase invoices. All choices
 * come from one seeded random engine, so adding, removing or moving a single draw changes the data
 * that follows it.
 */
#include "support/lounge_data_generator.h"

#include "core/database/app_database.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/cafeteria_order_items_table.h"
#include "core/database/tables/cafeteria_orders_table.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/inventory_movements_table.h"
#include "core/database/tables/inventory_value_events_table.h"
#include "core/database/tables/loyalty_entries_table.h"
#include "core/database/tables/package_definitions_table.h"
#include "core/database/tables/package_entries_table.h"
#include "core/database/tables/pricing_plans_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/purchase_invoice_lines_table.h"
#include "core/database/tables/purchase_invoices_table.h"
#include "core/database/tables/purchase_receipts_table.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/settings_table.h"
#include "core/database/tables/shifts_table.h"
#include "core/database/tables/supplier_payments_table.h"
#include "core/database/tables/suppliers_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transaction_tenders_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/tables/users_table.h"
#include "core/database/money_semantics.h"
#include "core/database/transaction_kinds.h"
#include "core/database/ledgers/settlement_allocations.h"
#include "core/utils/invoice_calculator.h"
#include "features/customers/domain/services/loyalty_settings_keys.h"
#include "features/sessions/domain/entities/session.h"
#include "features/sessions/domain/services/settlement_allocation.h"

#include <malloc.h>

#include <QHash>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace orvanta {

// This is the signature GoogleTest looks for when it prints a value. Stock pairs shows the
// movements alone, because stockCount writes a value event with each of them.
void PrintTo(const LoungeDataSummary& s, std::ostream* os) {
  *os << "transactions " << s.transactions << ", items " << s.transactionItems << ", tenders "
      << s.transactionTenders << ", sessions " << s.sessions << ", cafeteria orders " << s.cafeteriaOrders
      << ", loyalty " << s.loyaltyEntries << ", package entries " << s.packageEntries << ", stock pairs "
      << s.inventoryMovements << ", receipts " << s.purchaseReceipts << ", audit " << s.auditLogs;
}

namespace {

// A 36-character id, distinct per table tag and number.
QString idOf(unsigned tag, int64_t n) {
  // The format gives 8+4+4+4+12 digits and four dashes, 36 characters, and the buffer leaves room
  // for the terminator. Tag 0x1001 with number 255 gives 00001001-0000-4000-8000-0000000000ff. The
  // padding makes ids of one tag sort by number.
  char text[40];
  std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012llx", tag, static_cast<unsigned long long>(n));
  return QString::fromLatin1(text, 36);
}

// The values run on from 0x1001, so a tag added in the middle shifts the ids of the tables after
// it; add new ones at the end. Invoices from receipts and those from purchaseInvoices have
// separate tags because both count from a low number.
enum Tag : unsigned {
  kUserTag = 0x1001, kCustomerTag, kCategoryTag, kProductTag, kResourceTag, kPlanTag, kDefinitionTag,
  kShiftTag, kTransactionTag, kItemTag, kTenderTag, kSessionTag, kOrderTag, kOrderItemTag, kLoyaltyTag,
  kPackageTag, kPackageEntryTag, kMovementTag, kSupplierTag, kInvoiceTag, kReceiptTag, kPaymentTag, kAuditTag,
  kPurchaseSupplierTag, kSeededInvoiceTag, kInvoiceLineTag,
};

// What one event writes. A kind can write several money rows, or a different kind of row when it
// finds nothing to act on: see refund, collection and packageRefund.
enum class Kind : uint8_t { Session, Sale, Return, Expense, DebtCollection, PackageSale, PackageRefund, Walkin, StockCount, Receipt };

// Times are microseconds after the start of the data, not clock times; at() turns them into dates.
struct Event {
  int64_t micros;
  Kind kind;
};

// Use one object for one run. The counters, balances and event list are not reset, and the
// reference rows take their ids from loop numbers, so a second run would produce the same
// reference ids again.
class Generator {
 public:
  Generator(AppDatabase& db, const LoungeDataOptions& o) : db_(db), o_(o), rng_(o.seed) {
    // One day is 86,400,000,000 microseconds, more than 32 bits hold, so the product has to be
    // 64-bit from its first factor.
    spanMicros_ = int64_t{o.days} * 86400 * 1000000;
  }

  // The order matters. seedReference fills the prices that the events use,
  // finishCustomersAndPackages needs the totals left by the last event, and audit draws from the
  // transaction numbers given out by then. One transaction around it all spares a commit for each
  // row.
  LoungeDataSummary run() {
    db_.transaction([&] {
      seedReference();
      schedule();
      for (const Event& e : events_) writeEvent(e);
      finishCustomersAndPackages();
      audit();
      purchaseInvoices();
    });
    s_.customers = o_.customers;
    s_.products = o_.products;
    // The events are sorted, so the ends of the list give the time range. With no events, both
    // dates keep their defaults.
    if (!events_.empty()) {
      s_.first = at(events_.front().micros);
      s_.last = at(events_.back().micros);
    }
    return s_;
  }

 private:
  // ---- randomness ----
  int64_t uniform(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng_); }
  // The draw is at least 0 and below 1, so chance(0) never holds and chance(1) does. It advances
  // the engine even when the outcome is certain.
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  DateTime at(int64_t micros) const { return o_.start.addMicroseconds(micros).toLocal(); }
  QString employee() { return idOf(kUserTag, uniform(0, o_.employees - 1)); }
  QString customer() { return idOf(kCustomerTag, uniform(0, o_.customers - 1)); }

  // ---- reference rows ----
  void seedReference() {
    const DateTime t0 = o_.start;
    for (int64_t i = 0; i < o_.employees; ++i) {
      db_.users().insert(UsersCompanion::insert(idOf(kUserTag, i), QStringLiteral("staff%1").arg(i),
                                                QStringLiteral("hash"), i == 0 ? "admin" : "employee", t0, t0));
    }
    for (int64_t i = 0; i < o_.customers; ++i) {
      CustomersCompanion c = CustomersCompanion::insert(idOf(kCustomerTag, i), QStringLiteral("عميل %1").arg(i), t0, t0);
      // Pads the number to eight digits, so customer 42 gets 01000000042.
      c.phone = QStringLiteral("010%1").arg(i, 8, 10, QLatin1Char('0'));
      // Customers whose number divides by five may buy on account. sale and session pick their
      // on-account customers by the same rule, so change the three together.
      c.creditEnabled = i % 5 == 0;
      c.creditLimit = int64_t{500000};
      db_.customers().insert(c);
    }
    for (int64_t i = 0; i < o_.categories; ++i) {
      db_.categories().insert(CategoriesCompanion::insert(idOf(kCategoryTag, i), QStringLiteral("فئة %1").arg(i), t0, t0));
    }
    // Both lists are indexed by product number, the same number that goes into the product's id.
    prices_.resize(static_cast<size_t>(o_.products));
    costs_.resize(static_cast<size_t>(o_.products));
    for (int64_t i = 0; i < o_.products; ++i) {
      // The cost is 500 to 12000 and the price at least 200 more, so no product sells at or below
      // its cost. The smallest price is therefore 700, which the tender and refund splits benefit
      // from.
      const int64_t cost = uniform(5, 120) * 100;
      const int64_t price = cost + uniform(2, 60) * 100;
      prices_[static_cast<size_t>(i)] = price;
      costs_[static_cast<size_t>(i)] = cost;
      ProductsCompanion p = ProductsCompanion::insert(idOf(kProductTag, i), QStringLiteral("منتج %1").arg(i),
                                                     idOf(kCategoryTag, i % o_.categories), price, cost, t0, t0);
      // With everyProductLowOnStock the quantity is 1 to 80 against a reorder level of 80, so no
      // product is above its level and none is out of stock. Without it, a product may start at 0.
      const int64_t quantity = uniform(o_.everyProductLowOnStock ? 1 : 0, 80);
      p.quantity = quantity;
      if (o_.everyProductLowOnStock) p.reorderLevel = int64_t{80};
      // A product with no stock has no value to record, so its valuation fields stay at their
      // defaults.
      if (quantity > 0) {
        p.inventoryValuationStatus = QString(i % 3 == 0 ? "estimated_opening" : "verified");
        p.inventoryValueTotal = quantity * cost;
      }
      db_.products().insert(p);
    }
    for (int64_t i = 0; i < o_.resources; ++i) {
      // The four rates, 4000 to 7000, repeat along the resources. Sessions are still billed at
      // kHourlyrate, whichever resource they draw.
      db_.resources().insert(ResourcesCompanion::insert(idOf(kResourceTag, i), QStringLiteral("جهاز %1").arg(i + 1),
                                                        "ps5", "available", 4000 + (i % 4) * 1000, t0, t0));
    }
    db_.pricingPlans().insert(PricingPlansCompanion::insert(idOf(kPlanTag, 0), kPlanName, kHourlyRate, t0, t0));
    // The loyalty programme is on, as the points on the file say: every settlement then keeps its
    // allocation snapshot, and customers earn on what they pay.
    for (const auto& [key, value] : {std::pair{loyalty_keys::enabled, QStringLiteral("true")},
                                     std::pair{loyalty_keys::pointsPerUnit, QString::number(kPointsPerUnit)},
                                     std::pair{loyalty_keys::unitPiastres, QString::number(kUnitPiastres)},
                                     std::pair{loyalty_keys::pointValuePiastres, QString::number(kPointValuePiastres)}}) {
      db_.settings().insert(SettingsCompanion::insert(key, value, key == loyalty_keys::enabled ? QStringLiteral("bool")
                                                                                              : QStringLiteral("int"),
                                                      t0));
    }
    db_.packageDefinitions().insert(PackageDefinitionsCompanion::insert(idOf(kDefinitionTag, 0), "باقة 10 ساعات",
                                                                        idOf(kPlanTag, 0), kPackageMinutes, kPackagePrice, t0, t0));
    db_.suppliers().insert(SuppliersCompanion::insert(idOf(kSupplierTag, 0), "مورد المشروبات", t0, t0));
    // There is one shift for each day, numbered by the day and opened at that day's offset from
    // the start. shiftAt relies on this numbering to find a shift without a query.
    for (int d = 0; d < o_.days; ++d) {
      const DateTime open = at(int64_t{d} * 86400 * 1000000);
      ShiftsCompanion shift = ShiftsCompanion::insert(idOf(kShiftTag, d), idOf(kUserTag, d % o_.employees), 50000,
                                                      open, open, open);
      db_.shifts().insert(shift);
    }
  }

  // ---- the mix ----
  void schedule() {
    // A negative option means that the count follows from moneyRows. With 100000 money rows that
    // is 18000 sessions, 100 stock counts, 50 receipts and 2000 walk-in orders; the sessions are
    // taken to write 23400 rows, which leaves 76600 for the other kinds.
    const int64_t sessions = o_.completedSessions >= 0 ? o_.completedSessions : o_.moneyRows * 18 / 100;
    // A session writes about 1.30 money rows: its settlement, a tab charge for three in ten and a
    // reversal for a few.
    const int64_t other = std::max<int64_t>(0, o_.moneyRows - sessions * 130 / 100);
    const int64_t stock = o_.stockCounts >= 0 ? o_.stockCounts : o_.moneyRows / 1000;
    const int64_t receipts = o_.purchaseReceipts >= 0 ? o_.purchaseReceipts : o_.moneyRows / 2000;
    const int64_t walkins = o_.walkInOrders >= 0 ? o_.walkInOrders : o_.moneyRows / 50;
    events_.reserve(static_cast<size_t>(sessions + other + stock + receipts + walkins));
    // Times run from one hour in to the last microsecond of the span, so the data needs at least
    // one day. The first hour stays free because a session dates its tab charge 10 minutes and its
    // cafeteria order 30 minutes before its end, and both still fall after the start.
    auto add = [&](Kind k, int64_t n) {
      for (int64_t i = 0; i < n; ++i) events_.push_back({uniform(3600LL * 1000000, spanMicros_ - 1), k});
    };
    add(Kind::Session, sessions);
    // Of the other money rows: sales 80 %, returns 6 %, expenses 6 %, collections 4 %, package
    // sales 3 %, package refunds 1 %.
    const int64_t returns = other * 6 / 100, expenses = other * 6 / 100, collections = other * 4 / 100,
                  packageSales = other * 3 / 100, packageRefunds = other / 100;
    add(Kind::Return, returns);
    add(Kind::Expense, expenses);
    add(Kind::DebtCollection, collections);
    add(Kind::PackageSale, packageSales);
    add(Kind::PackageRefund, packageRefunds);
    // Sales take the remainder, so what the divisions round off isn't lost. Of 76600 rows, 4596
    // are returns, 4596 expenses, 3064 collections, 2298 package sales and 766 package refunds,
    // which leaves 61280 sales.
    const int64_t sales = other - returns - expenses - collections - packageSales - packageRefunds;
    add(Kind::Sale, sales);
    add(Kind::StockCount, stock);
    add(Kind::Receipt, receipts);
    add(Kind::Walkin, walkins);
    // The writers count on time order: a refund picks from sales already written, a session uses
    // points and packages gained before it, and a customer's last visit is simply the last one
    // written.
    std::sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.micros < b.micros; });
    // Kept for linesForNextSale, which spreads the requested lines over this many sales.
    salesTarget_ = sales;
  }

  // Lines for the next sale: an even spread of `saleLines` over the sales when it is given.
  int64_t linesForNextSale() {
    // A negative saleLines means no fixed total, so each sale draws one to three lines.
    if (o_.saleLines < 0) return uniform(1, 3);
    // This also guards the divisions below against a target of 0. Sales beyond the plan, which
    // collection can add, get just the lines carried over from tournament sales, if there are
    // some.
    if (salesTarget_ <= salesDone_) return std::exchange(carriedLines_, 0);
    // The difference of two rounded-down running totals keeps the sum exact. Ten lines over four
    // sales have running totals 0, 2, 5, 7, 10, so the sales get 2, 3, 2 and 3 lines.
    const int64_t before = o_.saleLines * salesDone_ / salesTarget_;
    const int64_t after = o_.saleLines * (salesDone_ + 1) / salesTarget_;
    // exchange hands over the carried lines and sets them to 0, so they are given out once.
    return after - before + std::exchange(carriedLines_, 0);
  }

  // Returns a line's cost and the basis it was found on, both unset together. Out of 1000 lines
  // about 2 have no cost, 58 the product's cost, 60 an estimated average and 880 a verified one.
  // These are the basis names that the report's SQL grades.
  std::pair<std::optional<int64_t>, std::optional<QString>> costOf(int64_t quantity, size_t product) {
    const int roll = static_cast<int>(uniform(0, 999));
    if (roll < 2) return {std::nullopt, std::nullopt};  // a line sold before costs were kept
    const int64_t cost = quantity * costs_[product];
    if (roll < 60) return {cost, QStringLiteral("product_cost_at_consumption")};
    if (roll < 120) return {cost, QStringLiteral("moving_weighted_average_estimated")};
    return {cost, QStringLiteral("moving_weighted_average_verified")};
  }

  // Whole days since the start give the shift number: 90000 seconds in is day 1, the second shift.
  QString shiftAt(int64_t micros) const { return idOf(kShiftTag, micros / (86400LL * 1000000)); }

  // Prepares a money row without writing it, so the caller can add its own fields before
  // insertMoney. The amount is stored with the sign it is given: callers pass returns, refunds and
  // expenses as negative. It draws an employee, which a caller may replace.
  TransactionsCompanion money(const QString& id, const char* type, int64_t amount, const QString& method, int64_t micros) {
    const DateTime t = at(micros);
    TransactionsCompanion c = TransactionsCompanion::insert(id, QLatin1String(type), amount, method, employee(), t, t);
    c.shiftId = shiftAt(micros);
    return c;
  }

  // Numbers start at 1 and have no gaps, which lets audit pick an existing transaction with a draw
  // from 1 to transactionSeq_.
  QString nextTransactionId() { return idOf(kTransactionTag, ++transactionSeq_); }

  // The money rows go through here, which keeps the summary's count true. Insert through this
  // method and not on the table.
  void insertMoney(const TransactionsCompanion& c) {
    db_.transactions().insert(c);
    ++s_.transactions;
  }

  // Two or three tender parts adding up to `amount`, at most one of them cash.
  void insertTenders(const QString& transactionId, int64_t amount, int64_t micros) {
    const DateTime t = at(micros);
    const bool three = amount >= 300 && chance(0.2);
    // The cash part is about half, rounded down to a whole 100 but at least 100. An amount of 1550
    // splits into 700 and 850; 5000 in three parts gives 2500, 1250 and 1250. The last part is
    // what remains, so the parts add up to the amount.
    const int64_t first = std::max<int64_t>(100, amount / 2 / 100 * 100);
    std::vector<std::pair<const char*, int64_t>> parts;
    if (three) {
      const int64_t second = std::max<int64_t>(1, (amount - first) / 2);
      parts = {{"cash", first}, {"card", second}, {"eWallet", amount - first - second}};
    } else {
      parts = {{"cash", first}, {chance(0.5) ? "card" : "eWallet", amount - first}};
    }
    int64_t ordinal = 0;
    for (const auto& [method, part] : parts) {
      // A part of nothing is skipped before ordinal moves on, so the ordinals of the written parts
      // have no gap.
      if (part <= 0) continue;
      TransactionTendersCompanion tender = TransactionTendersCompanion::insert(
          idOf(kTenderTag, ++tenderSeq_), transactionId, ordinal++, QLatin1String(method), part, t, t);
      if (QLatin1String(method) == PaymentMethod::cash) {
        // The customer hands over the next whole 1000: a cash part of 2500 is received as 3000
        // with 500 change, and one of exactly 3000 gets no change.
        const int64_t received = (part + 999) / 1000 * 1000;
        tender.received = received;
        tender.change = received - part;
      }
      db_.transactionTenders().insert(tender);
      ++s_.transactionTenders;
    }
  }

  QString tenderMethod() {
    // About 70 in 100 pay cash, 18 by card and 12 by eWallet.
    const int roll = static_cast<int>(uniform(0, 99));
    return QLatin1String(roll < 70 ? "cash" : (roll < 88 ? "card" : "eWallet"));
  }

  void writeEvent(const Event& e) {
    switch (e.kind) {
      case Kind::Session: session(e.micros); break;
      case Kind::Sale: sale(e.micros); break;
      case Kind::Return: refund(e.micros); break;
      case Kind::Expense: expense(e.micros); break;
      case Kind::DebtCollection: collection(e.micros); break;
      case Kind::PackageSale: packageSale(e.micros); break;
      case Kind::PackageRefund: packageRefund(e.micros); break;
      case Kind::Walkin: walkIn(e.micros); break;
      case Kind::StockCount: stockCount(e.micros); break;
      case Kind::Receipt: receipt(e.micros); break;
    }
  }

  // product is an index into prices_ and costs_, not an id; idOf(kProductTag, product) gives the
  // id.
  struct Line {
    size_t product;
    int64_t quantity;
  };

  // Draws count lines of one to three pieces. The same product can come up twice, and a count of 0
  // gives an empty list.
  std::vector<Line> pickLines(int64_t count) {
    std::vector<Line> lines;
    for (int64_t i = 0; i < count; ++i) {
      lines.push_back({static_cast<size_t>(uniform(0, o_.products - 1)), uniform(1, 3)});
    }
    return lines;
  }

  // Writes item lines; quantities and costs take `sign`. Returns the lines' total. `taxes`, when
  // given, holds each line's tax; `bill`, when given, gets the lines as a settlement snapshot
  // lists them (its shares filled in later) and `settled` the lines as the allocation takes them.
  int64_t insertItems(const QString& transactionId, const std::vector<Line>& lines, int sign, int64_t micros,
                      const std::vector<int64_t>* taxes = nullptr, std::vector<SettlementLineSnapshot>* bill = nullptr,
                      std::vector<SettledPosLine>* settled = nullptr) {
    // The loop writes one row for each line and keeps the returned total positive even when sign
    // is -1, since the stored rows carry the sign. taxes is read by line position, so it must be
    // as long as lines.
    const DateTime t = at(micros);
    int64_t total = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      const int64_t price = prices_[l.product];
      const QString itemId = idOf(kItemTag, ++itemSeq_);
      TransactionItemsCompanion item = TransactionItemsCompanion::insert(
          itemId, transactionId, idOf(kProductTag, static_cast<int64_t>(l.product)),
          QStringLiteral("منتج %1").arg(l.product), sign * l.quantity, price, sign * l.quantity * price, t);
      const int64_t tax = taxes ? (*taxes)[i] : 0;
      if (taxes) item.tax = sign * tax;
      // The cost is worked out for the positive quantity and gets the sign afterwards. A line
      // without a cost leaves the snapshot unset, which the report counts as unknown.
      auto [cost, basis] = costOf(l.quantity, l.product);
      if (cost) item.totalCostSnapshot = sign * *cost;
      item.costBasis = basis;
      db_.transactionItems().insert(item);
      ++s_.transactionItems;
      if (bill) {
        bill->push_back({itemId, idOf(kProductTag, static_cast<int64_t>(l.product)), QStringLiteral("منتج %1").arg(l.product),
                         l.quantity, price, 0, 0, true, std::nullopt});
      }
      // Passes on the same item id that was just written, so the settlement's allocation points at
      // real rows.
      if (settled) settled->push_back({itemId, l.quantity * price, tax});
      total += l.quantity * price;
    }
    return total;
  }

  // The 14 % tax is inside the gross price, so it is 14 parts of 114: 11400 holds 1400 of tax. The
  // division rounds down. Sessions work the other way and add tax to a net amount.
  static int64_t taxOf(int64_t gross) { return gross * 14 / 114; }

  void sale(int64_t micros) {
    // The line count must be taken before salesDone_ goes up, since it stands for the position of
    // this sale in the spread.
    const int64_t lineCount = linesForNextSale();
    ++salesDone_;
    const QString id = nextTransactionId();
    const std::vector<Line> lines = pickLines(lineCount);
    int64_t gross = 0;
    for (const Line& l : lines) gross += l.quantity * prices_[l.product];
    // A sale that was given no lines still needs an amount, so it gets 1000 to 5000.
    if (gross == 0) gross = uniform(10, 50) * 100;
    const int roll = static_cast<int>(uniform(0, 999));
    QString method = tenderMethod();
    std::optional<QString> customerId;
    std::optional<QString> notes;
    std::optional<QString> key;
    // Of 1000 sales about 80 are paid in parts, 30 go on account, 5 are tournament fees and 285
    // name a customer; the remaining 600 are anonymous.
    if (roll < 80) {
      method = PaymentMethod::mixed;
    } else if (roll < 110) {
      method = PaymentMethod::onAccount;
      // Gives a multiple of five, that is, a customer with credit. With 100 customers the draw is
      // 0 to 20; 20 would give number 100, which doesn't exist, and the remainder turns it into 0.
      customerId = idOf(kCustomerTag, uniform(0, o_.customers / 5) * 5 % std::max<int64_t>(1, o_.customers));
    } else if (roll < 115) {
      notes = QStringLiteral("tournament_entry_fee|بطولة فيفا|لاعب");
      key = tournamentEntryFeeIdempotencyKey(id);
    } else if (roll < 400) {
      customerId = customer();
    }
    const bool tournament = notes.has_value();
    TransactionsCompanion c = money(id, "sale", gross, method, micros);
    c.tax = taxOf(gross);
    c.discount = chance(0.1) ? int64_t{uniform(1, 5) * 100} : int64_t{0};
    c.customerId = customerId;
    c.notes = notes;
    c.idempotencyKey = key;
    insertMoney(c);
    if (!tournament) insertItems(id, lines, 1, micros);
    // A tournament fee has no item lines. When a total was asked for, its share passes to the next
    // sale, so the total is still reached if another sale follows.
    if (tournament && o_.saleLines >= 0) carriedLines_ += lineCount;
    if (method == PaymentMethod::mixed) insertTenders(id, gross, micros);
    if (method == PaymentMethod::onAccount) onAccountSales_.push_back({id, *customerId});
    // Refunds draw from this list. Tournament fees stay out of it because they have no product to
    // give back.
    if (!tournament) recentSales_.push_back({id, gross, method, lines});
    // Keeps the 200 newest sales once there are more than 400, so refunds go to fairly recent
    // sales and the list stays small.
    if (recentSales_.size() > 400) recentSales_.erase(recentSales_.begin(), recentSales_.begin() + 200);
  }

  // What a refund needs to know of a sale, kept in memory so that it needn't be read back from the
  // database.
  struct SaleRef {
    QString id;
    int64_t gross;
    QString method;
    std::vector<Line> lines;
  };

  void refund(int64_t micros) {
    // With no sale to refund yet, the event writes an expense, so it still adds a money row.
    if (recentSales_.empty()) return expense(micros);
    const SaleRef sale = recentSales_[static_cast<size_t>(uniform(0, static_cast<int64_t>(recentSales_.size()) - 1))];
    // Just the first line goes back, in its full quantity. A sale without lines returns one piece
    // of product 0 in its place.
    const std::vector<Line> lines = {sale.lines.empty() ? Line{0, 1} : sale.lines.front()};
    const int64_t gross = lines.front().quantity * prices_[lines.front().product];
    const QString id = nextTransactionId();
    const int roll = static_cast<int>(uniform(0, 99));
    if (roll < 15 && gross >= 200) {
      // A refund split over two payment methods: the first part carries the lines.
      const QString base = QStringLiteral("pos-return:%1").arg(id);
      // The second part is the gross less the first half, so the two add up even when the gross is
      // odd. The item rows go with the first part alone, or the goods would come back twice.
      const int64_t half = gross / 2;
      TransactionsCompanion a = money(id, "return", -half, PaymentMethod::cash, micros);
      // Both parts name the same sale and build their keys from the same base with 0 and 1, which
      // is what ties them together.
      a.originalSaleId = sale.id;
      a.idempotencyKey = tenderPartIdempotencyKey(base, 0);
      a.tax = -taxOf(half);
      insertMoney(a);
      insertItems(id, lines, -1, micros);
      const QString second = nextTransactionId();
      TransactionsCompanion b = money(second, "return", -(gross - half), PaymentMethod::card, micros);
      b.originalSaleId = sale.id;
      b.idempotencyKey = tenderPartIdempotencyKey(base, 1);
      b.tax = -taxOf(gross - half);
      insertMoney(b);
      return;
    }
    if (roll < 22 && !onAccountSales_.empty()) {
      // An on-account return head with its cash companion.
      const auto& [saleId, customerId] = onAccountSales_[static_cast<size_t>(uniform(0, static_cast<int64_t>(onAccountSales_.size()) - 1))];
      TransactionsCompanion head = money(id, "return", -gross, PaymentMethod::onAccount, micros);
      head.originalSaleId = saleId;
      head.customerId = customerId;
      head.tax = -taxOf(gross);
      insertMoney(head);
      insertItems(id, lines, -1, micros);
      // The companion's id is made from the head's id and not from the counter, so the two rows
      // can be matched. It has no item lines of its own.
      TransactionsCompanion cash = money(returnCompanionId(id), "return", -uniform(1, 5) * 100, PaymentMethod::cash, micros);
      cash.originalSaleId = saleId;
      insertMoney(cash);
      return;
    }
    // A mixed payment needs tender rows, and an on-account one its own head and companion. This
    // plain refund writes neither, so both become cash here and on the next line.
    TransactionsCompanion r = money(id, "return", -gross, sale.method == PaymentMethod::mixed ? QString(PaymentMethod::cash) : sale.method, micros);
    if (r.paymentMethod.value() == PaymentMethod::onAccount) r.paymentMethod = QString(PaymentMethod::cash);
    r.originalSaleId = sale.id;
    r.tax = -taxOf(gross);
    insertMoney(r);
    if (roll < 85) insertItems(id, lines, -1, micros);  // the rest are money-only refunds
  }

  void expense(int64_t micros) {
    static const char* const notes[] = {"إيجار", "كهرباء", "صيانة: تغيير يد تحكم", "صيانة: تنظيف الأجهزة",
                                        "  إنترنت ", "", "tournament_prize|بطولة فيفا", "مرتبات"};
    // About one expense in ten is a stock purchase. Its note starts with the prefix that
    // counterTotals leaves out of the operating expenses.
    const int roll = static_cast<int>(uniform(0, 99));
    const QString id = nextTransactionId();
    TransactionsCompanion c = money(id, "expense", -uniform(20, 800) * 100, chance(0.8) ? "cash" : "card", micros);
    if (roll < 10) {
      c.notes = QStringLiteral("inventory_purchase|مشتريات مشروبات");
    } else {
      // The roll is 10 to 99 here, and its remainder by eight picks a note. The empty one leaves
      // notes unset, so some expenses have no note at all.
      const char* note = notes[roll % 8];
      if (*note != '\0') c.notes = QString::fromUtf8(note);
    }
    insertMoney(c);
  }

  void collection(int64_t micros) {
    // A debt can be collected once something was sold on account; before that the event writes a
    // sale.
    if (onAccountSales_.empty()) return sale(micros);
    // Picks a past on-account sale and takes its customer, so a customer with more such sales is
    // picked more often. The amount is drawn freely and isn't compared with what the customer
    // owes.
    const QString customerId = onAccountSales_[static_cast<size_t>(uniform(0, static_cast<int64_t>(onAccountSales_.size()) - 1))].second;
    const QString id = nextTransactionId();
    TransactionsCompanion c = money(id, "debt_collection", uniform(5, 200) * 100, tenderMethod(), micros);
    c.customerId = customerId;
    // The key is built from the row's own id, so no two collections share one.
    c.idempotencyKey = debtCollectionIdempotencyKey(id);
    insertMoney(c);
  }

  void packageSale(int64_t micros) {
    const QString id = nextTransactionId();
    const QString customerId = customer();
    const QString method = tenderMethod();
    TransactionsCompanion c = money(id, "package_sale", kPackagePrice, method, micros);
    c.customerId = customerId;
    c.tax = taxOf(kPackagePrice);
    insertMoney(c);
    const DateTime t = at(micros);
    const QString packageId = idOf(kPackageTag, ++packageSeq_);
    db_.customerPackages().insert(CustomerPackagesCompanion::insert(packageId, customerId, idOf(kDefinitionTag, 0),
                                                                    "باقة 10 ساعات", idOf(kPlanTag, 0), kPlanName,
                                                                    kPackageMinutes, kPackagePrice, id, "active", t, t));
    ++s_.customerPackages;
    // The size before the push is the index that the new package is about to get, so this line has
    // to come before the next. Adding in time order keeps the customer's list oldest first.
    packagesOf_[customerId].push_back(packages_.size());
    packages_.push_back({packageId, customerId, id, method, kPackageMinutes, kPackagePrice});
  }

  // A package bought and not yet used up or refunded: its remaining minutes and value, and the
  // status it ends the run with.
  struct PackageRef {
    QString id;
    QString customerId;
    QString saleId;
    QString saleMethod;
    int64_t minutesLeft = 0;
    int64_t valueLeft = 0;
    // Holds a string literal. The comparisons go through QLatin1String because == on two char
    // pointers compares addresses and not text.
    const char* status = "active";
    int64_t statusMicros = 0;
  };

  // The refund of what is left of an open package, in the method it was bought with.
  void packageRefund(int64_t micros) {
    std::vector<size_t> open;
    // Looks at the 400 newest packages at most: with 1000 packages the search starts at index 600.
    // This bounds the work of each refund.
    for (size_t i = packages_.size() > 400 ? packages_.size() - 400 : 0; i < packages_.size(); ++i) {
      if (QLatin1String(packages_[i].status) == QLatin1String("active") && packages_[i].valueLeft > 0) open.push_back(i);
    }
    if (open.empty()) return packageSale(micros);
    // p refers into packages_, so nothing may be added to that list while it is in use.
    PackageRef& p = packages_[open[static_cast<size_t>(uniform(0, static_cast<int64_t>(open.size()) - 1))]];
    const QString id = nextTransactionId();
    // The key names the package and not the refund, so a package can have one refund. The change
    // of status below keeps it from being picked again.
    const QString key = QStringLiteral("pkg-refund:") + p.id;
    TransactionsCompanion c = money(id, "package_refund", -p.valueLeft, p.saleMethod, micros);
    c.customerId = p.customerId;
    c.originalSaleId = p.saleId;
    c.idempotencyKey = key;
    c.notes = QStringLiteral("استرداد باقة");
    insertMoney(c);
    // The entry has to be written before valueLeft is set to 0, since it records that value. It
    // carries no minutes.
    packageEntry(p.id, "refund", 0, p.valueLeft, std::nullopt, id, micros, key);
    p.valueLeft = 0;
    p.status = "refunded";
    p.statusMicros = micros;
  }

  void packageEntry(const QString& packageId, const char* kind, int64_t minutes, int64_t value,
                    const std::optional<QString>& sessionId, const std::optional<QString>& transactionId, int64_t micros,
                    const QString& key) {
    // Takes one number for each entry and no more. session works out the ids of its usage entries
    // before they are written and depends on that.
    const QString id = idOf(kPackageEntryTag, ++packageEntrySeq_);
    PackageEntriesCompanion e = PackageEntriesCompanion::insert(id, packageId, QLatin1String(kind), minutes, value, key, at(micros));
    e.sessionId = sessionId;
    e.transactionId = transactionId;
    e.employeeId = employee();
    db_.packageEntries().insert(e);
    ++s_.packageEntries;
  }

  // The minutes of `minutes` that the customer's open packages cover, oldest package first, with
  // the value each use takes: the share of the price for part of what is left, the rest of the
  // value for the last minutes.
  struct Coverage {
    size_t package;
    int64_t minutes;
    int64_t value;
  };

  // Plans without changing a package; session applies the plan after the settlement is written. No
  // customer, or one without packages, gives an empty plan, and then the whole time is charged.
  std::vector<Coverage> planCoverage(const std::optional<QString>& customerId, int64_t minutes) {
    std::vector<Coverage> plan;
    if (!customerId) return plan;
    const auto owned = packagesOf_.constFind(*customerId);
    if (owned == packagesOf_.constEnd()) return plan;
    int64_t need = minutes;
    for (const size_t index : *owned) {
      if (need == 0) break;
      const PackageRef& p = packages_[index];
      if (QLatin1String(p.status) != QLatin1String("active") || p.minutesLeft < 1) continue;
      const int64_t take = std::min(need, p.minutesLeft);
      // Adding kPackageMinutes, half the divisor, rounds to the nearest piastre: 90 of 600 minutes
      // take 4500 of the price of 30000. The last minutes take the value that is left, so a
      // used-up package ends at exactly 0.
      const int64_t value = take < p.minutesLeft
                                ? std::min((2 * take * kPackagePrice + kPackageMinutes) / (2 * kPackageMinutes), p.valueLeft)
                                : p.valueLeft;
      plan.push_back({index, take, std::max<int64_t>(value, 0)});
      need -= take;
    }
    return plan;
  }

  // A completed session as ending it writes it: the session with its time and amount due, one
  // settlement keyed by the session with the allocation snapshot of its bill (time, tab charges
  // and cafeteria orders, less package minutes and redeemed points) and the ids of the ledger
  // entries it wrote, the tender parts of a mixed payment, the points earned and redeemed, and
  // the package minutes used.
  void session(int64_t end) {
    const QString id = idOf(kSessionTag, ++sessionSeq_);
    // Play lasts 20 minutes to 4 hours, less up to 59 seconds, so most sessions don't end on a
    // full minute.
    const int64_t seconds = uniform(20, 240) * 60 - uniform(0, 59);
    const int64_t minutes = calculateBillableMinutes(seconds);
    const int64_t start = end - seconds * 1000000;
    std::optional<QString> customerId;
    if (chance(0.45)) customerId = customer();
    const QString staff = employee();

    // Things charged to the session before it ended: a tab charge (taxed at the counter) and a
    // cafeteria order, priced here and written once the session row is there.
    std::vector<Line> chargeLines;
    std::vector<int64_t> chargeTaxes;
    int64_t chargeGross = 0, chargeTax = 0;
    if (chance(0.3)) {
      chargeLines = pickLines(uniform(1, 2));
      std::vector<int64_t> lineTotals;
      // The tax is worked out on the whole charge and then split by line total, so that rounding
      // each line on its own doesn't change the tax of the charge.
      for (const Line& l : chargeLines) lineTotals.push_back(l.quantity * prices_[l.product]);
      for (const int64_t total : lineTotals) chargeGross += total;
      chargeTax = InvoiceCalculator::taxOnNet(chargeGross, kTaxBps);
      chargeTaxes = InvoiceCalculator::splitByWeight(chargeTax, lineTotals);
    }
    std::vector<Line> orderLines;
    const char* orderStatus = "completed";
    int64_t cafeteriaTotal = 0;
    if (chance(0.12)) {
      orderLines = pickLines(uniform(1, 3));
      orderStatus = chance(0.1) ? "cancelled" : "completed";
      // A cancelled order is still written below but adds nothing to the bill.
      if (QLatin1String(orderStatus) != QLatin1String("cancelled")) {
        for (const Line& l : orderLines) cafeteriaTotal += l.quantity * prices_[l.product];
      }
    }

    // The bill: package minutes first, the rest of the time at the locked rate, tax on time and
    // cafeteria (the tab charge carries its own).
    const std::vector<Coverage> coverage = planCoverage(customerId, minutes);
    int64_t covered = 0;
    for (const Coverage& c : coverage) covered += c.minutes;
    // When a package covers part of the time, the uncovered whole minutes are charged: 130 minutes
    // with 100 covered leaves 1800 seconds. Without cover the real seconds go in. A fully covered
    // session passes 0 seconds.
    const int64_t timeCost = calculateTimeCostPiastres(covered > 0 ? (minutes - covered) * 60 : seconds, std::nullopt,
                                                       kHourlyRate, 0, kRoundingMinutes);
    const int64_t billTax = InvoiceCalculator::taxOnNet(std::max<int64_t>(0, timeCost + cafeteriaTotal), kTaxBps) + chargeTax;
    // billTax already includes the tax of the tab charge, so the charge goes in here as its gross
    // before tax.
    const int64_t billTotal = std::max<int64_t>(0, timeCost + chargeGross + cafeteriaTotal + billTax);

    // Points redeemed now and then by a customer who has enough of them.
    int64_t points = 0;
    if (customerId && chance(0.1)) {
      // value() gives 0 for a customer with no balance and doesn't add an entry to the hash.
      const int64_t balance = pointsOf_.value(*customerId);
      // Bounding the points by the bill keeps amountDue from going below 0. A balance of 120
      // against a bill of 10000 allows 120 points, as the bill could take 200; between 20 and 80
      // are then used, and 40 of them take off 2000.
      const int64_t affordable = std::min(balance, billTotal / kPointValuePiastres);
      if (affordable >= kMinRedeemPoints) points = std::min<int64_t>(affordable, uniform(kMinRedeemPoints, 4 * kMinRedeemPoints));
    }
    const int64_t loyaltyDiscount = points * kPointValuePiastres;
    const int64_t amountDue = billTotal - loyaltyDiscount;

    SessionsCompanion s = SessionsCompanion::insert(id, idOf(kResourceTag, uniform(0, o_.resources - 1)),
                                                    customerId ? QStringLiteral("عميل") : QStringLiteral("زائر"),
                                                    at(start), "completed", at(start), at(end));
    s.customerId = customerId;
    s.endTime = at(end);
    s.totalCost = amountDue;
    s.lockedHourlyRate = kHourlyRate;
    s.lockedRoundingMinutes = kRoundingMinutes;
    s.pricingPlanId = idOf(kPlanTag, 0);
    s.pricingOptionName = QString(kPlanName);
    s.billingMode = QStringLiteral("hourly");
    s.accumulatedSeconds = seconds;
    s.lastObservedAt = at(end);
    s.loyaltyDiscount = loyaltyDiscount;
    s.employeeId = staff;
    // The session row goes in before the charge, the order and the settlement, because they refer
    // to its id.
    db_.sessions().insert(s);
    ++s_.sessions;

    // The tab as the allocation takes it: the charge's lines first, then the order's.
    std::vector<SettledPosCharge> charges;
    std::vector<SettledCafeteriaOrder> orders;
    std::vector<SettlementLineSnapshot> lines;
    if (!chargeLines.empty()) {
      // The charge's amount includes its tax, while its item rows hold the price and the tax
      // apart. insertItems fills the allocation's lines as it writes the rows.
      const QString charge = nextTransactionId();
      const int64_t chargedAt = end - 10 * 60 * 1000000;
      TransactionsCompanion c = money(charge, "session_charge", chargeGross + chargeTax, PaymentMethod::sessionTab, chargedAt);
      c.tax = chargeTax;
      c.sessionId = id;
      c.customerId = customerId;
      insertMoney(c);
      SettledPosCharge settled{chargeGross + chargeTax, chargeTax, {}};
      insertItems(charge, chargeLines, 1, chargedAt, &chargeTaxes, &lines, &settled.lines);
      charges.push_back(std::move(settled));
    }
    if (!orderLines.empty()) {
      SettledCafeteriaOrder order;
      // cafeteriaOrder returns 0 for a cancelled order, which keeps that order out of the
      // allocation although its rows are written.
      if (cafeteriaOrder(id, end - 30 * 60 * 1000000, orderStatus, &lines, &order, orderLines) > 0) orders.push_back(std::move(order));
    }
    // lines is moved away here and must not be read afterwards.
    SettlementAllocations snapshot =
        paidShares(allocateSettlement(billTotal, charges, orders, billTax), amountDue, std::move(lines));
    snapshot.loyaltyDiscount = loyaltyDiscount;

    // The settlement and what it wrote, in the order the end writes them.
    const QString settlementId = nextTransactionId();
    const int r = static_cast<int>(uniform(0, 99));
    QString method = tenderMethod();
    // Below 300 a bill isn't split, so each tender part comes out positive.
    if (r < 8 && amountDue >= 300) {
      method = PaymentMethod::mixed;
    } else if (r < 11 && customerId && customerNumber(*customerId) % 5 == 0) {
      method = PaymentMethod::onAccount;
    }
    const int64_t basis = MoneySemantics::tenderEffect(QStringLiteral("session_settlement"), amountDue, method);
    // One point for each full 1000 of the basis: 4560 earns 4. A visitor without a customer record
    // earns none.
    const int64_t earned = customerId ? kPointsPerUnit * (basis / kUnitPiastres) : 0;
    // Both numbers are taken whether or not the entries get written, so loyalty ids may have gaps.
    // The snapshot names an entry just when it will exist.
    const QString redeemId = idOf(kLoyaltyTag, ++loyaltySeq_);
    const QString earnId = idOf(kLoyaltyTag, ++loyaltySeq_);
    if (points > 0) snapshot.loyaltyRedeemEntryId = redeemId;
    if (earned > 0) snapshot.loyaltyEarnEntryId = earnId;
    // The settlement's notes must name the usage entries before these are written, so their ids
    // are worked out ahead: with the counter at 7, two entries get 8 and 9. No other package entry
    // may be written between here and the loop below, and that loop must follow the same order.
    for (size_t i = 0; i < coverage.size(); ++i) snapshot.packageUsageEntryIds.push_back(idOf(kPackageEntryTag, packageEntrySeq_ + 1 + static_cast<int64_t>(i)));

    TransactionsCompanion c = money(settlementId, "session_settlement", amountDue, method, end);
    // Replaces the employee that money() drew, so the settlement and the session name the same
    // person.
    c.employeeId = staff;
    c.sessionId = id;
    c.customerId = customerId;
    c.discount = loyaltyDiscount;
    c.tax = snapshot.tax();
    c.idempotencyKey = sessionSettlementIdempotencyKey(id);
    c.notes = snapshot.settlementNotes();
    insertMoney(c);
    if (method == PaymentMethod::mixed) insertTenders(settlementId, amountDue, end);
    // Points are redeemed before new ones are earned, and the amount was set from the balance
    // before this visit, so a session can't spend the points that it earns.
    if (points > 0) {
      loyaltyEntry(redeemId, *customerId, "redeem", -points, loyaltyDiscount, QStringLiteral("loyalty-redeem:session:") + id,
                   settlementId, id, staff, end);
    }
    if (earned > 0) {
      loyaltyEntry(earnId, *customerId, "earn", earned, basis, QStringLiteral("loyalty-earn:") + settlementId, settlementId, id,
                   staff, end);
    }
    for (const Coverage& use : coverage) {
      PackageRef& p = packages_[use.package];
      packageEntry(p.id, "usage", use.minutes, use.value, id, std::nullopt, end,
                   QStringLiteral("pkg-usage:") + id + QLatin1Char(':') + p.id);
      // Here the plan takes effect. Minutes and value go down together, and a package with no
      // minutes left becomes used_up, after which planCoverage and packageRefund pass it over.
      p.minutesLeft -= use.minutes;
      p.valueLeft -= use.value;
      if (p.minutesLeft == 0) {
        p.status = "used_up";
        p.statusMicros = end;
      }
    }
    if (customerId) {
      // The first visit creates the entry with zeros. The totals stay in memory until
      // finishCustomersAndPackages writes them.
      CustomerTotals& totals = customerTotals_[*customerId];
      ++totals.visits;
      totals.playSeconds += seconds;
      totals.spent += amountDue;
      totals.lastVisitMicros = end;
    }
    // About 4 in 1000 settlements are reversed. Mixed and on-account ones are left out, since
    // undoing them would take more than the single money row written here.
    if (chance(0.004) && method != PaymentMethod::mixed && method != PaymentMethod::onAccount) {
      // A later reversal of this settlement.
      const QString reversal = nextTransactionId();
      // The reversal repeats the amount, tax and method with the signs turned, so the two rows
      // cancel out, and is dated an hour after the session's end.
      TransactionsCompanion back = money(reversal, "return", -amountDue, method, end + 3600LL * 1000000);
      back.idempotencyKey = settlementReversalIdempotencyKey(settlementId);
      back.tax = -c.tax.value();
      back.sessionId = id;
      back.originalSaleId = settlementId;
      back.customerId = customerId;
      back.notes = QStringLiteral("settlement_correction|عكس تسوية");
      insertMoney(back);
    }
  }

  // Undoes idOf for a customer: the last 12 digits start at position 24 and are hexadecimal, so an
  // id ending in 0ff gives 255.
  static int64_t customerNumber(const QString& id) { return id.mid(24).toLongLong(nullptr, 16); }

  void loyaltyEntry(const QString& id, const QString& customerId, const char* kind, int64_t points, int64_t basis,
                    const QString& key, const QString& transactionId, const QString& sessionId, const QString& staff,
                    int64_t micros) {
    LoyaltyEntriesCompanion e = LoyaltyEntriesCompanion::insert(id, customerId, QLatin1String(kind), points, key, at(micros));
    e.moneyBasis = basis;
    // The sign of points tells earning from redeeming. An earned entry keeps the rate it was
    // earned at, a redeemed one the worth of a point: 2000 for 40 points is 50. points must not be
    // 0, or the division fails; both callers test for that.
    if (points > 0) {
      e.ratePointsPerUnit = kPointsPerUnit;
      e.rateUnitPiastres = kUnitPiastres;
    } else {
      e.redeemValuePiastres = basis / -points;
    }
    e.transactionId = transactionId;
    e.sessionId = sessionId;
    e.employeeId = staff;
    db_.loyaltyEntries().insert(e);
    // Updating the balance here lets the customer's next session redeem these points.
    pointsOf_[customerId] += points;
    ++s_.loyaltyEntries;
  }

  // Returns the order's total when it counts toward a bill; then `bill` (when given) gets its
  // lines and `settled` the order as the allocation takes it. `picked` gives the lines, else
  // they are drawn here.
  int64_t cafeteriaOrder(const std::optional<QString>& sessionId, int64_t micros, const char* status,
                         std::vector<SettlementLineSnapshot>* bill = nullptr, SettledCafeteriaOrder* settled = nullptr,
                         std::vector<Line> picked = {}) {
    const QString id = idOf(kOrderTag, ++orderSeq_);
    const DateTime t = at(micros);
    // An empty picked list means that nothing was chosen yet, so one to three lines are drawn.
    // session passes its own because it has already put them on the bill.
    const std::vector<Line> lines = picked.empty() ? pickLines(uniform(1, 3)) : std::move(picked);
    int64_t total = 0;
    for (const Line& l : lines) total += l.quantity * prices_[l.product];
    CafeteriaOrdersCompanion o = CafeteriaOrdersCompanion::insert(id, total, QLatin1String(status), employee(), t, t);
    o.sessionId = sessionId;
    if (QLatin1String(status) == QLatin1String("completed")) o.completedAt = t;
    db_.cafeteriaOrders().insert(o);
    ++s_.cafeteriaOrders;
    const bool billed = QLatin1String(status) != QLatin1String("cancelled");
    // Set for a cancelled order as well; the caller has to go by the return value.
    if (settled) settled->total = total;
    for (const Line& l : lines) {
      const int64_t price = prices_[l.product];
      const QString itemId = idOf(kOrderItemTag, ++orderItemSeq_);
      CafeteriaOrderItemsCompanion item = CafeteriaOrderItemsCompanion::insert(
          itemId, id, idOf(kProductTag, static_cast<int64_t>(l.product)),
          QStringLiteral("منتج %1").arg(l.product), l.quantity, price, l.quantity * price, t);
      auto [cost, basis] = costOf(l.quantity, l.product);
      // Assigns the optional as it is, so a line without a known cost has no snapshot.
      item.totalCostSnapshot = cost;
      item.costBasis = basis;
      db_.cafeteriaOrderItems().insert(item);
      ++s_.cafeteriaOrderItems;
      if (bill && billed) {
        // The kitchen had completed the order: its items go back to no stock on a correction.
        bill->push_back({itemId, idOf(kProductTag, static_cast<int64_t>(l.product)), QStringLiteral("منتج %1").arg(l.product),
                         l.quantity, price, 0, 0, false, id});
      }
      if (settled) settled->items.emplace_back(itemId, l.quantity * price);
    }
    return billed ? total : 0;
  }

  // The customers' visit totals and the packages' final statuses, as the ends and refunds left them.
  void finishCustomersAndPackages() {
    // One update for each customer who played, in place of one for each visit. The last visit also
    // serves as the time of the update.
    for (const auto& [id, totals] : customerTotals_) {
      const DateTime last = at(totals.lastVisitMicros);
      db_.execute("UPDATE customers SET total_visits = ?, total_play_seconds = ?, total_spent = ?, last_visit_at = ?, "
                  "updated_at = ? WHERE id = ?",
                  {totals.visits, totals.playSeconds, totals.spent, last, last, id});
    }
    for (const PackageRef& p : packages_) {
      // An active package still has the status that it was inserted with, so it needs no update.
      if (QLatin1String(p.status) == QLatin1String("active")) continue;
      db_.execute("UPDATE customer_packages SET status = ?, updated_at = ? WHERE id = ?",
                  {QString::fromLatin1(p.status), at(p.statusMicros), p.id});
    }
  }

  // A walk-in order: no session, so no bill of its own here.
  void walkIn(int64_t micros) { cafeteriaOrder(std::nullopt, micros, chance(0.05) ? "cancelled" : "completed"); }

  void stockCount(int64_t micros) {
    const QString id = idOf(kMovementTag, ++movementSeq_);
    const int64_t product = uniform(0, o_.products - 1);
    const int64_t cost = costs_[static_cast<size_t>(product)];
    const bool loss = chance(0.7);
    const int64_t delta = uniform(1, 4);
    // Starting above delta leaves at least one piece after a loss. The quantity is drawn and not
    // read from the product, whose own stock stays as it was.
    const int64_t before = uniform(delta + 1, 60);
    const int64_t after = loss ? before - delta : before + delta;
    const DateTime t = at(micros);
    InventoryMovementsCompanion m = InventoryMovementsCompanion::insert(
        id, idOf(kProductTag, product), "adjustment", loss ? -delta : delta, before, after, employee(), t);
    m.referenceId = id;
    m.referenceType = QString(loss ? "inventory_loss" : "inventory_gain");
    db_.inventoryMovements().insert(m);
    ++s_.inventoryMovements;
    // Three pieces lost out of 10 at a cost of 500 take the value from 5000 to 3500, which makes a
    // cost of 1500. A gain records no cost.
    const int64_t valueBefore = before * cost;
    const int64_t valueAfter = after * cost;
    // One count in fifty has a valuation record that does not match its movement.
    const int64_t cogs = loss ? (valueBefore - valueAfter) + (chance(0.02) ? 1 : 0) : 0;
    // The event takes the movement's id, which is what pairs the two rows.
    db_.inventoryValueEvents().insert(InventoryValueEventsCompanion::insert(
        id, idOf(kProductTag, product), loss ? "consume" : "receive", before, after, valueBefore, valueAfter, cogs,
        "verified", "verified", QStringLiteral("count:%1").arg(id), t));
    ++s_.inventoryValueEvents;
  }

  // One receipt writes an invoice, its receipt, a cash expense and a supplier payment, numbered
  // alike apart from the expense. That expense comes on top of the count that schedule planned for
  // the money rows.
  void receipt(int64_t micros) {
    const int64_t n = ++receiptSeq_;
    const DateTime t = at(micros);
    const QString invoice = idOf(kInvoiceTag, n);
    db_.purchaseInvoices().insert(PurchaseInvoicesCompanion::insert(invoice, idOf(kSupplierTag, 0), "received",
                                                                    QStringLiteral("invoice:%1").arg(n), employee(), t, t));
    const int64_t total = uniform(50, 400) * 1000;
    db_.purchaseReceipts().insert(PurchaseReceiptsCompanion::insert(idOf(kReceiptTag, n), invoice,
                                                                    QStringLiteral("receipt:%1").arg(n), employee(), t, total));
    ++s_.purchaseReceipts;
    // Paid in cash from the drawer, mostly in full.
    const int64_t paid = chance(0.8) ? total : total / 2;
    const QString cashId = nextTransactionId();
    TransactionsCompanion c = money(cashId, "expense", -paid, PaymentMethod::cash, micros);
    // With this prefix counterTotals leaves the row out of the operating expenses, as it pays for
    // goods and not for running costs.
    c.notes = QStringLiteral("supplier_payment|مورد المشروبات");
    insertMoney(c);
    SupplierPaymentsCompanion p = SupplierPaymentsCompanion::insert(idOf(kPaymentTag, n), idOf(kSupplierTag, 0), paid,
                                                                    "cash", QStringLiteral("payment:%1").arg(n), employee(), t);
    p.invoiceId = invoice;
    // Links the payment to the money row that paid it; both have the same amount and shift.
    p.cashTransactionId = cashId;
    p.shiftId = shiftAt(micros);
    db_.supplierPayments().insert(p);
    ++s_.supplierPayments;
  }

  void audit() {
    static const char* const actions[] = {"login", "sale_created", "session_ended", "product_updated", "shift_closed"};
    for (int64_t i = 0; i < o_.auditRows; ++i) {
      const int64_t micros = uniform(0, spanMicros_ - 1);
      AuditLogsCompanion a = AuditLogsCompanion::insert(idOf(kAuditTag, i), QLatin1String(actions[i % 5]), "transaction", at(micros));
      a.userId = employee();
      // Points at a number that was given out, which holds because the events are written by now.
      // With no transactions at all it names number 1, which keeps the range valid.
      a.entityId = idOf(kTransactionTag, uniform(1, std::max<int64_t>(1, transactionSeq_)));
      a.newValue = QStringLiteral("{\"amount\":%1}").arg(uniform(100, 100000));
      db_.auditLogs().insert(a);
      ++s_.auditLogs;
    }
  }

  void purchaseInvoices() {
    // Stops before the divisions by purchaseInvoices below, and without adding the extra
    // suppliers.
    if (o_.purchaseInvoices <= 0) return;
    constexpr int64_t kSuppliers = 20;
    const DateTime t0 = o_.start;
    for (int64_t i = 0; i < kSuppliers; ++i) {
      db_.suppliers().insert(
          SuppliersCompanion::insert(idOf(kPurchaseSupplierTag, i), QStringLiteral("مورد %1").arg(i + 1), t0, t0));
    }
    // A plain draw from ten entries gives the shares: four received, two partly received, three
    // open and one cancelled.
    static const char* const statuses[] = {"received", "received", "received", "received", "partially_received",
                                           "partially_received", "open", "open", "open", "cancelled"};
    for (int64_t n = 0; n < o_.purchaseInvoices; ++n) {
      // The same running-total spread as in linesForNextSale: 7 lines over 3 invoices give 2, 2
      // and 3.
      const int64_t before = o_.purchaseInvoiceLines * n / o_.purchaseInvoices;
      const int64_t after = o_.purchaseInvoiceLines * (n + 1) / o_.purchaseInvoices;
      // An invoice has at least one line, so asking for fewer lines than invoices gives more than
      // asked. The upper bound keeps a product from appearing twice on an invoice.
      const int64_t lines = std::clamp<int64_t>(after - before, 1, o_.products);
      const QLatin1String status(statuses[uniform(0, 9)]);
      const DateTime t = at(uniform(0, spanMicros_ - 1));
      const QString invoice = idOf(kSeededInvoiceTag, n);
      PurchaseInvoicesCompanion header = PurchaseInvoicesCompanion::insert(
          invoice, idOf(kPurchaseSupplierTag, uniform(0, kSuppliers - 1)), status, QStringLiteral("seeded-invoice:%1").arg(n),
          employee(), t, t);
      if (chance(0.7)) header.reference = QStringLiteral("INV-%1").arg(n);
      db_.purchaseInvoices().insert(header);
      ++s_.purchaseInvoices;
      const int64_t first = uniform(0, o_.products - 1);
      for (int64_t l = 0; l < lines; ++l) {
        // Takes neighbouring products from a random first one and wraps round at the end of the
        // list.
        const size_t product = static_cast<size_t>((first + l) % o_.products);
        // A partly received invoice has its first line partly received.
        const bool partly = status == QLatin1String("partially_received");
        // The first line of a partly received invoice orders at least 2, so that the draw from 1
        // to ordered - 1 below has a valid range.
        const int64_t ordered = uniform(partly && l == 0 ? 2 : 1, 48);
        int64_t received = 0;
        // Open and cancelled invoices keep 0 received. On a partly received one, the lines after
        // the first may have arrived in full, in part or not at all.
        if (status == QLatin1String("received")) received = ordered;
        if (partly) received = l == 0 ? uniform(1, ordered - 1) : uniform(0, ordered);
        PurchaseInvoiceLinesCompanion line = PurchaseInvoiceLinesCompanion::insert(
            idOf(kInvoiceLineTag, ++invoiceLineSeq_), invoice, idOf(kProductTag, static_cast<int64_t>(product)), ordered,
            costs_[product]);
        line.receivedQty = received;
        db_.purchaseInvoiceLines().insert(line);
        ++s_.purchaseInvoiceLines;
      }
    }
  }

  struct CustomerTotals {
    int64_t visits = 0;
    int64_t playSeconds = 0;
    int64_t spent = 0;
    int64_t lastVisitMicros = 0;
  };

  static constexpr int64_t kTaxBps = 1400;
  static constexpr int64_t kHourlyRate = 4000;
  static constexpr int64_t kRoundingMinutes = 1;
  static constexpr const char* kPlanName = "ساعة بلايستيشن";
  // Together with the price below this makes 50 piastres a minute. planCoverage divides by it, so
  // it can't be 0.
  static constexpr int64_t kPackageMinutes = 600;
  static constexpr int64_t kPackagePrice = 30000;
  static constexpr int64_t kPointsPerUnit = 1;
  static constexpr int64_t kUnitPiastres = 1000;
  static constexpr int64_t kPointValuePiastres = 50;
  static constexpr int64_t kMinRedeemPoints = 20;

  AppDatabase& db_;
  const LoungeDataOptions o_;
  // The engine's numbers are fixed by the C++ standard, but those of the distributions are not, so
  // the same seed may give other data with another standard library.
  std::mt19937_64 rng_;
  int64_t spanMicros_ = 0;
  std::vector<Event> events_;
  std::vector<int64_t> prices_, costs_;
  std::vector<SaleRef> recentSales_;
  // Pairs of sale id and customer id, used by refunds and collections. Unlike recentSales_ it
  // isn't trimmed.
  std::vector<std::pair<QString, QString>> onAccountSales_;
  // Packages are added but not removed, even when used up, because packagesOf_ holds indexes into
  // this list.
  std::vector<PackageRef> packages_;
  QHash<QString, std::vector<size_t>> packagesOf_;  // customer id -> indexes into packages_, oldest first
  QHash<QString, int64_t> pointsOf_;                 // customer id -> points balance
  std::map<QString, CustomerTotals> customerTotals_;  // in id order, so the same options give the same file
  // Sales planned, sales written so far, and lines that tournament sales passed on.
  int64_t salesTarget_ = 0, salesDone_ = 0, carriedLines_ = 0;
  // The last number given out for each table; they are raised before use, so ids start at 1.
  int64_t transactionSeq_ = 0, itemSeq_ = 0, tenderSeq_ = 0, sessionSeq_ = 0, orderSeq_ = 0, orderItemSeq_ = 0,
          loyaltySeq_ = 0, packageSeq_ = 0, packageEntrySeq_ = 0, movementSeq_ = 0, receiptSeq_ = 0, invoiceLineSeq_ = 0;
  LoungeDataSummary s_;
};

}  // namespace

LoungeDataSummary generateLoungeData(AppDatabase& db, const LoungeDataOptions& options) {
  // Every insert into a table with an IN-list check opens and closes a scratch b-tree; with the
  // allocator's default trimming that returns memory to the system on every row, which costs
  // more than the insert. Keep the memory for the length of the run.
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
  LoungeDataSummary summary = Generator(db, options).run();
  // mallopt acts on the whole process, so the trim threshold goes back to glibc's usual 128 KiB
  // once the rows are written.
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  return summary;
}

}  // namespace orvanta
