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
#include "core/database/tables/shifts_table.h"
#include "core/database/tables/supplier_payments_table.h"
#include "core/database/tables/suppliers_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transaction_tenders_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/tables/users_table.h"
#include "core/database/transaction_kinds.h"
#include "core/database/ledgers/settlement_allocations.h"

#include <malloc.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace orvanta {

void PrintTo(const LoungeDataSummary& s, std::ostream* os) {
  *os << "transactions " << s.transactions << ", items " << s.transactionItems << ", tenders "
      << s.transactionTenders << ", sessions " << s.sessions << ", cafeteria orders " << s.cafeteriaOrders
      << ", loyalty " << s.loyaltyEntries << ", package entries " << s.packageEntries << ", stock pairs "
      << s.inventoryMovements << ", receipts " << s.purchaseReceipts << ", audit " << s.auditLogs;
}

namespace {

// A 36-character id, distinct per table tag and number.
QString idOf(unsigned tag, int64_t n) {
  char text[40];
  std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012llx", tag, static_cast<unsigned long long>(n));
  return QString::fromLatin1(text, 36);
}

enum Tag : unsigned {
  kUserTag = 0x1001, kCustomerTag, kCategoryTag, kProductTag, kResourceTag, kPlanTag, kDefinitionTag,
  kShiftTag, kTransactionTag, kItemTag, kTenderTag, kSessionTag, kOrderTag, kOrderItemTag, kLoyaltyTag,
  kPackageTag, kPackageEntryTag, kMovementTag, kSupplierTag, kInvoiceTag, kReceiptTag, kPaymentTag, kAuditTag,
  kPurchaseSupplierTag, kSeededInvoiceTag, kInvoiceLineTag,
};

enum class Kind : uint8_t { Session, Sale, Return, Expense, DebtCollection, PackageSale, PackageRefund, Walkin, StockCount, Receipt };

struct Event {
  int64_t micros;
  Kind kind;
};

class Generator {
 public:
  Generator(AppDatabase& db, const LoungeDataOptions& o) : db_(db), o_(o), rng_(o.seed) {
    spanMicros_ = int64_t{o.days} * 86400 * 1000000;
  }

  LoungeDataSummary run() {
    db_.transaction([&] {
      seedReference();
      schedule();
      for (const Event& e : events_) writeEvent(e);
      audit();
      purchaseInvoices();
    });
    s_.customers = o_.customers;
    s_.products = o_.products;
    if (!events_.empty()) {
      s_.first = at(events_.front().micros);
      s_.last = at(events_.back().micros);
    }
    return s_;
  }

 private:
  // ---- randomness ----
  int64_t uniform(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng_); }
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
      c.phone = QStringLiteral("010%1").arg(i, 8, 10, QLatin1Char('0'));
      c.creditEnabled = i % 5 == 0;
      c.creditLimit = int64_t{500000};
      db_.customers().insert(c);
    }
    for (int64_t i = 0; i < o_.categories; ++i) {
      db_.categories().insert(CategoriesCompanion::insert(idOf(kCategoryTag, i), QStringLiteral("فئة %1").arg(i), t0, t0));
    }
    prices_.resize(static_cast<size_t>(o_.products));
    costs_.resize(static_cast<size_t>(o_.products));
    for (int64_t i = 0; i < o_.products; ++i) {
      const int64_t cost = uniform(5, 120) * 100;
      const int64_t price = cost + uniform(2, 60) * 100;
      prices_[static_cast<size_t>(i)] = price;
      costs_[static_cast<size_t>(i)] = cost;
      ProductsCompanion p = ProductsCompanion::insert(idOf(kProductTag, i), QStringLiteral("منتج %1").arg(i),
                                                     idOf(kCategoryTag, i % o_.categories), price, cost, t0, t0);
      const int64_t quantity = uniform(0, 80);
      p.quantity = quantity;
      if (quantity > 0) {
        p.inventoryValuationStatus = QString(i % 3 == 0 ? "estimated_opening" : "verified");
        p.inventoryValueTotal = quantity * cost;
      }
      db_.products().insert(p);
    }
    for (int64_t i = 0; i < o_.resources; ++i) {
      db_.resources().insert(ResourcesCompanion::insert(idOf(kResourceTag, i), QStringLiteral("جهاز %1").arg(i + 1),
                                                        "ps5", "available", 4000 + (i % 4) * 1000, t0, t0));
    }
    db_.pricingPlans().insert(PricingPlansCompanion::insert(idOf(kPlanTag, 0), "ساعة بلايستيشن", 4000, t0, t0));
    db_.packageDefinitions().insert(
        PackageDefinitionsCompanion::insert(idOf(kDefinitionTag, 0), "باقة 10 ساعات", idOf(kPlanTag, 0), 600, 30000, t0, t0));
    db_.suppliers().insert(SuppliersCompanion::insert(idOf(kSupplierTag, 0), "مورد المشروبات", t0, t0));
    for (int d = 0; d < o_.days; ++d) {
      const DateTime open = at(int64_t{d} * 86400 * 1000000);
      ShiftsCompanion shift = ShiftsCompanion::insert(idOf(kShiftTag, d), idOf(kUserTag, d % o_.employees), 50000,
                                                      open, open, open);
      db_.shifts().insert(shift);
    }
  }

  // ---- the mix ----
  void schedule() {
    const int64_t sessions = o_.completedSessions >= 0 ? o_.completedSessions : o_.moneyRows * 18 / 100;
    // A session writes about 1.32 money rows (settlements and tab charges).
    const int64_t other = std::max<int64_t>(0, o_.moneyRows - sessions * 132 / 100);
    const int64_t stock = o_.stockCounts >= 0 ? o_.stockCounts : o_.moneyRows / 1000;
    const int64_t receipts = o_.purchaseReceipts >= 0 ? o_.purchaseReceipts : o_.moneyRows / 2000;
    const int64_t walkins = o_.walkInOrders >= 0 ? o_.walkInOrders : o_.moneyRows / 50;
    events_.reserve(static_cast<size_t>(sessions + other + stock + receipts + walkins));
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
    const int64_t sales = other - returns - expenses - collections - packageSales - packageRefunds;
    add(Kind::Sale, sales);
    add(Kind::StockCount, stock);
    add(Kind::Receipt, receipts);
    add(Kind::Walkin, walkins);
    std::sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.micros < b.micros; });
    salesTarget_ = sales;
  }

  // Lines for the next sale: an even spread of `saleLines` over the sales when it is given.
  int64_t linesForNextSale() {
    if (o_.saleLines < 0) return uniform(1, 3);
    if (salesTarget_ <= salesDone_) return std::exchange(carriedLines_, 0);
    const int64_t before = o_.saleLines * salesDone_ / salesTarget_;
    const int64_t after = o_.saleLines * (salesDone_ + 1) / salesTarget_;
    return after - before + std::exchange(carriedLines_, 0);
  }

  std::pair<std::optional<int64_t>, std::optional<QString>> costOf(int64_t quantity, size_t product) {
    const int roll = static_cast<int>(uniform(0, 999));
    if (roll < 2) return {std::nullopt, std::nullopt};  // a line sold before costs were kept
    const int64_t cost = quantity * costs_[product];
    if (roll < 60) return {cost, QStringLiteral("product_cost_at_consumption")};
    if (roll < 120) return {cost, QStringLiteral("moving_weighted_average_estimated")};
    return {cost, QStringLiteral("moving_weighted_average_verified")};
  }

  QString shiftAt(int64_t micros) const { return idOf(kShiftTag, micros / (86400LL * 1000000)); }

  TransactionsCompanion money(const QString& id, const char* type, int64_t amount, const QString& method, int64_t micros) {
    const DateTime t = at(micros);
    TransactionsCompanion c = TransactionsCompanion::insert(id, QLatin1String(type), amount, method, employee(), t, t);
    c.shiftId = shiftAt(micros);
    return c;
  }

  QString nextTransactionId() { return idOf(kTransactionTag, ++transactionSeq_); }

  void insertMoney(const TransactionsCompanion& c) {
    db_.transactions().insert(c);
    ++s_.transactions;
  }

  // Two or three tender parts adding up to `amount`, at most one of them cash.
  void insertTenders(const QString& transactionId, int64_t amount, int64_t micros) {
    const DateTime t = at(micros);
    const bool three = amount >= 300 && chance(0.2);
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
      if (part <= 0) continue;
      TransactionTendersCompanion tender = TransactionTendersCompanion::insert(
          idOf(kTenderTag, ++tenderSeq_), transactionId, ordinal++, QLatin1String(method), part, t, t);
      if (QLatin1String(method) == PaymentMethod::cash) {
        const int64_t received = (part + 999) / 1000 * 1000;
        tender.received = received;
        tender.change = received - part;
      }
      db_.transactionTenders().insert(tender);
      ++s_.transactionTenders;
    }
  }

  QString tenderMethod() {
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

  struct Line {
    size_t product;
    int64_t quantity;
  };

  std::vector<Line> pickLines(int64_t count) {
    std::vector<Line> lines;
    for (int64_t i = 0; i < count; ++i) {
      lines.push_back({static_cast<size_t>(uniform(0, o_.products - 1)), uniform(1, 3)});
    }
    return lines;
  }

  // A line of a session's bill as its settlement's snapshot records it.
  static SettlementLineSnapshot billLine(const QString& ref, size_t product, int64_t quantity, int64_t price,
                                         std::optional<QString> cafeteriaOrderId) {
    const int64_t gross = quantity * price;
    return {ref, idOf(kProductTag, static_cast<int64_t>(product)), QStringLiteral("منتج %1").arg(product), quantity, price,
            gross - taxOf(gross), taxOf(gross), !cafeteriaOrderId, std::move(cafeteriaOrderId)};
  }

  // Writes item lines; quantities and costs take `sign`. Returns the lines' total. `bill`, when
  // given, gets the lines as a settlement snapshot records them.
  int64_t insertItems(const QString& transactionId, const std::vector<Line>& lines, int sign, int64_t micros,
                      std::vector<SettlementLineSnapshot>* bill = nullptr) {
    const DateTime t = at(micros);
    int64_t total = 0;
    for (const Line& l : lines) {
      const int64_t price = prices_[l.product];
      const QString itemId = idOf(kItemTag, ++itemSeq_);
      TransactionItemsCompanion item = TransactionItemsCompanion::insert(
          itemId, transactionId, idOf(kProductTag, static_cast<int64_t>(l.product)),
          QStringLiteral("منتج %1").arg(l.product), sign * l.quantity, price, sign * l.quantity * price, t);
      auto [cost, basis] = costOf(l.quantity, l.product);
      if (cost) item.totalCostSnapshot = sign * *cost;
      item.costBasis = basis;
      db_.transactionItems().insert(item);
      ++s_.transactionItems;
      if (bill) bill->push_back(billLine(itemId, l.product, l.quantity, price, std::nullopt));
      total += l.quantity * price;
    }
    return total;
  }

  static int64_t taxOf(int64_t gross) { return gross * 14 / 114; }

  void sale(int64_t micros) {
    const int64_t lineCount = linesForNextSale();
    ++salesDone_;
    const QString id = nextTransactionId();
    const std::vector<Line> lines = pickLines(lineCount);
    int64_t gross = 0;
    for (const Line& l : lines) gross += l.quantity * prices_[l.product];
    if (gross == 0) gross = uniform(10, 50) * 100;
    const int roll = static_cast<int>(uniform(0, 999));
    QString method = tenderMethod();
    std::optional<QString> customerId;
    std::optional<QString> notes;
    std::optional<QString> key;
    if (roll < 80) {
      method = PaymentMethod::mixed;
    } else if (roll < 110) {
      method = PaymentMethod::onAccount;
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
    if (tournament && o_.saleLines >= 0) carriedLines_ += lineCount;
    if (method == PaymentMethod::mixed) insertTenders(id, gross, micros);
    if (method == PaymentMethod::onAccount) onAccountSales_.push_back({id, *customerId});
    if (!tournament) recentSales_.push_back({id, gross, method, lines});
    if (recentSales_.size() > 400) recentSales_.erase(recentSales_.begin(), recentSales_.begin() + 200);
  }

  struct SaleRef {
    QString id;
    int64_t gross;
    QString method;
    std::vector<Line> lines;
  };

  void refund(int64_t micros) {
    if (recentSales_.empty()) return expense(micros);
    const SaleRef sale = recentSales_[static_cast<size_t>(uniform(0, static_cast<int64_t>(recentSales_.size()) - 1))];
    const std::vector<Line> lines = {sale.lines.empty() ? Line{0, 1} : sale.lines.front()};
    const int64_t gross = lines.front().quantity * prices_[lines.front().product];
    const QString id = nextTransactionId();
    const int roll = static_cast<int>(uniform(0, 99));
    if (roll < 15 && gross >= 200) {
      // A refund split over two payment methods: the first part carries the lines.
      const QString base = QStringLiteral("pos-return:%1").arg(id);
      const int64_t half = gross / 2;
      TransactionsCompanion a = money(id, "return", -half, PaymentMethod::cash, micros);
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
      TransactionsCompanion cash = money(returnCompanionId(id), "return", -uniform(1, 5) * 100, PaymentMethod::cash, micros);
      cash.originalSaleId = saleId;
      insertMoney(cash);
      return;
    }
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
    const int roll = static_cast<int>(uniform(0, 99));
    const QString id = nextTransactionId();
    TransactionsCompanion c = money(id, "expense", -uniform(20, 800) * 100, chance(0.8) ? "cash" : "card", micros);
    if (roll < 10) {
      c.notes = QStringLiteral("inventory_purchase|مشتريات مشروبات");
    } else {
      const char* note = notes[roll % 8];
      if (*note != '\0') c.notes = QString::fromUtf8(note);
    }
    insertMoney(c);
  }

  void collection(int64_t micros) {
    if (onAccountSales_.empty()) return sale(micros);
    const QString customerId = onAccountSales_[static_cast<size_t>(uniform(0, static_cast<int64_t>(onAccountSales_.size()) - 1))].second;
    const QString id = nextTransactionId();
    TransactionsCompanion c = money(id, "debt_collection", uniform(5, 200) * 100, tenderMethod(), micros);
    c.customerId = customerId;
    c.idempotencyKey = debtCollectionIdempotencyKey(id);
    insertMoney(c);
  }

  void packageSale(int64_t micros) {
    const QString id = nextTransactionId();
    const QString customerId = customer();
    TransactionsCompanion c = money(id, "package_sale", 30000, tenderMethod(), micros);
    c.customerId = customerId;
    c.tax = taxOf(30000);
    insertMoney(c);
    const DateTime t = at(micros);
    const QString packageId = idOf(kPackageTag, ++packageSeq_);
    db_.customerPackages().insert(CustomerPackagesCompanion::insert(packageId, customerId, idOf(kDefinitionTag, 0),
                                                                    "باقة 10 ساعات", idOf(kPlanTag, 0), "ساعة بلايستيشن",
                                                                    600, 30000, id, "active", t, t));
    ++s_.customerPackages;
    packages_.push_back({packageId, customerId, id});
  }

  struct PackageRef {
    QString id;
    QString customerId;
    QString saleId;
  };

  void packageRefund(int64_t micros) {
    if (packages_.empty()) return packageSale(micros);
    const PackageRef p = packages_[static_cast<size_t>(uniform(0, static_cast<int64_t>(packages_.size()) - 1))];
    const QString id = nextTransactionId();
    TransactionsCompanion c = money(id, "package_refund", -10000, PaymentMethod::cash, micros);
    c.customerId = p.customerId;
    c.originalSaleId = p.saleId;
    insertMoney(c);
    packageEntry(p.id, "refund", 0, 10000, std::nullopt, id, micros);
  }

  void packageEntry(const QString& packageId, const char* kind, int64_t minutes, int64_t value,
                    const std::optional<QString>& sessionId, const std::optional<QString>& transactionId, int64_t micros) {
    const QString id = idOf(kPackageEntryTag, ++packageEntrySeq_);
    PackageEntriesCompanion e = PackageEntriesCompanion::insert(id, packageId, QLatin1String(kind), minutes, value,
                                                                QStringLiteral("package-entry:%1").arg(id), at(micros));
    e.sessionId = sessionId;
    e.transactionId = transactionId;
    e.employeeId = employee();
    db_.packageEntries().insert(e);
    ++s_.packageEntries;
  }

  void session(int64_t end) {
    const QString id = idOf(kSessionTag, ++sessionSeq_);
    const int64_t minutes = uniform(20, 240);
    const int64_t start = end - minutes * 60 * 1000000;
    const int64_t rate = 4000;
    const int64_t cost = (minutes * rate / 60 + 99) / 100 * 100;
    std::optional<QString> customerId;
    if (chance(0.45)) customerId = customer();
    SessionsCompanion s = SessionsCompanion::insert(id, idOf(kResourceTag, uniform(0, o_.resources - 1)),
                                                    customerId ? QStringLiteral("عميل") : QStringLiteral("زائر"),
                                                    at(start), "completed", at(start), at(end));
    s.customerId = customerId;
    s.endTime = at(end);
    s.totalCost = cost;
    s.lockedHourlyRate = rate;
    s.employeeId = employee();
    db_.sessions().insert(s);
    ++s_.sessions;

    // Things charged to the session before it ended.
    int64_t tab = 0;
    SettlementAllocations snapshot;
    if (chance(0.3)) {
      const QString charge = nextTransactionId();
      const std::vector<Line> lines = pickLines(uniform(1, 2));
      int64_t gross = 0;
      for (const Line& l : lines) gross += l.quantity * prices_[l.product];
      TransactionsCompanion c = money(charge, "session_charge", gross, PaymentMethod::sessionTab, end - 10 * 60 * 1000000);
      c.sessionId = id;
      c.customerId = customerId;
      insertMoney(c);
      insertItems(charge, lines, 1, end - 10 * 60 * 1000000, &snapshot.lines);
      tab += gross;
    }
    if (chance(0.12)) {
      tab += cafeteriaOrder(id, end - 30 * 60 * 1000000, chance(0.1) ? "cancelled" : "completed", &snapshot.lines);
    }
    snapshot.timeNet = cost - taxOf(cost);
    snapshot.timeTax = taxOf(cost);
    const QString notes = snapshot.settlementNotes();

    const int64_t total = cost + tab;
    const int roll = static_cast<int>(uniform(0, 99));
    bool packageCovered = false;
    if (roll < 3 && customerId && !packages_.empty()) {
      // Fully covered by package minutes: no settlement row.
      const PackageRef& p = packages_[static_cast<size_t>(uniform(0, static_cast<int64_t>(packages_.size()) - 1))];
      packageEntry(p.id, "usage", minutes, cost, id, std::nullopt, end);
      packageCovered = true;
    }
    if (!packageCovered) {
      if (roll < 6) {
        settlement(id, customerId, total / 2, PaymentMethod::cash, end, 0, notes);
        settlement(id, customerId, total - total / 2, PaymentMethod::card, end + 1000000, 1, notes);
      } else {
        const int r2 = static_cast<int>(uniform(0, 99));
        const QString method = r2 < 8 ? QString(PaymentMethod::mixed)
                               : (r2 < 11 && customerId && customerNumber(*customerId) % 5 == 0) ? QString(PaymentMethod::onAccount)
                                                                                               : tenderMethod();
        settlement(id, customerId, total, method, end, 0, notes);
      }
    }
    if (customerId && chance(0.3)) loyalty(*customerId, id, cost, end, chance(0.1));
  }

  static int64_t customerNumber(const QString& id) { return id.mid(24).toLongLong(nullptr, 16); }

  void settlement(const QString& sessionId, const std::optional<QString>& customerId, int64_t amount,
                  const QString& method, int64_t micros, int ordinal, const QString& notes) {
    const QString id = nextTransactionId();
    TransactionsCompanion c = money(id, "session_settlement", amount, method, micros);
    c.sessionId = sessionId;
    c.customerId = customerId;
    c.tax = taxOf(amount);
    c.idempotencyKey = sessionSettlementIdempotencyKey(sessionId) + (ordinal > 0 ? QStringLiteral(":%1").arg(ordinal) : QString());
    c.notes = notes;
    insertMoney(c);
    if (method == PaymentMethod::mixed) insertTenders(id, amount, micros);
    if (chance(0.004)) {
      // A later reversal of this settlement.
      const QString reversal = nextTransactionId();
      TransactionsCompanion r = money(reversal, "return", -amount, method == PaymentMethod::mixed ? QString(PaymentMethod::cash) : method, micros + 3600LL * 1000000);
      r.idempotencyKey = settlementReversalIdempotencyKey(id);
      r.tax = -taxOf(amount);
      r.sessionId = sessionId;
      r.customerId = customerId;
      r.notes = QStringLiteral("settlement_correction|عكس تسوية");
      insertMoney(r);
    }
  }

  void loyalty(const QString& customerId, const QString& sessionId, int64_t basis, int64_t micros, bool redeem) {
    const QString id = idOf(kLoyaltyTag, ++loyaltySeq_);
    LoyaltyEntriesCompanion e = LoyaltyEntriesCompanion::insert(id, customerId, redeem ? "redeem" : "earn",
                                                                redeem ? -100 : basis / 1000 + 1,
                                                                QStringLiteral("loyalty:%1").arg(id), at(micros));
    e.moneyBasis = redeem ? int64_t{1000} : basis;
    e.sessionId = sessionId;
    e.employeeId = employee();
    db_.loyaltyEntries().insert(e);
    ++s_.loyaltyEntries;
  }

  // Returns the order's total when it counts toward a bill; `bill`, when given, then gets its lines.
  int64_t cafeteriaOrder(const std::optional<QString>& sessionId, int64_t micros, const char* status,
                         std::vector<SettlementLineSnapshot>* bill = nullptr) {
    const QString id = idOf(kOrderTag, ++orderSeq_);
    const DateTime t = at(micros);
    const std::vector<Line> lines = pickLines(uniform(1, 3));
    int64_t total = 0;
    for (const Line& l : lines) total += l.quantity * prices_[l.product];
    CafeteriaOrdersCompanion o = CafeteriaOrdersCompanion::insert(id, total, QLatin1String(status), employee(), t, t);
    o.sessionId = sessionId;
    if (QLatin1String(status) == QLatin1String("completed")) o.completedAt = t;
    db_.cafeteriaOrders().insert(o);
    ++s_.cafeteriaOrders;
    for (const Line& l : lines) {
      const int64_t price = prices_[l.product];
      const QString itemId = idOf(kOrderItemTag, ++orderItemSeq_);
      CafeteriaOrderItemsCompanion item = CafeteriaOrderItemsCompanion::insert(
          itemId, id, idOf(kProductTag, static_cast<int64_t>(l.product)),
          QStringLiteral("منتج %1").arg(l.product), l.quantity, price, l.quantity * price, t);
      auto [cost, basis] = costOf(l.quantity, l.product);
      item.totalCostSnapshot = cost;
      item.costBasis = basis;
      db_.cafeteriaOrderItems().insert(item);
      ++s_.cafeteriaOrderItems;
      if (bill && QLatin1String(status) != QLatin1String("cancelled")) {
        bill->push_back(billLine(itemId, l.product, l.quantity, price, id));
      }
    }
    return QLatin1String(status) == QLatin1String("cancelled") ? 0 : total;
  }

  // A walk-in order: no session, so no bill of its own here.
  void walkIn(int64_t micros) { cafeteriaOrder(std::nullopt, micros, chance(0.05) ? "cancelled" : "completed"); }

  void stockCount(int64_t micros) {
    const QString id = idOf(kMovementTag, ++movementSeq_);
    const int64_t product = uniform(0, o_.products - 1);
    const int64_t cost = costs_[static_cast<size_t>(product)];
    const bool loss = chance(0.7);
    const int64_t delta = uniform(1, 4);
    const int64_t before = uniform(delta + 1, 60);
    const int64_t after = loss ? before - delta : before + delta;
    const DateTime t = at(micros);
    InventoryMovementsCompanion m = InventoryMovementsCompanion::insert(
        id, idOf(kProductTag, product), "adjustment", loss ? -delta : delta, before, after, employee(), t);
    m.referenceId = id;
    m.referenceType = QString(loss ? "inventory_loss" : "inventory_gain");
    db_.inventoryMovements().insert(m);
    ++s_.inventoryMovements;
    const int64_t valueBefore = before * cost;
    const int64_t valueAfter = after * cost;
    // One count in fifty has a valuation record that does not match its movement.
    const int64_t cogs = loss ? (valueBefore - valueAfter) + (chance(0.02) ? 1 : 0) : 0;
    db_.inventoryValueEvents().insert(InventoryValueEventsCompanion::insert(
        id, idOf(kProductTag, product), loss ? "consume" : "receive", before, after, valueBefore, valueAfter, cogs,
        "verified", "verified", QStringLiteral("count:%1").arg(id), t));
    ++s_.inventoryValueEvents;
  }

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
    c.notes = QStringLiteral("supplier_payment|مورد المشروبات");
    insertMoney(c);
    SupplierPaymentsCompanion p = SupplierPaymentsCompanion::insert(idOf(kPaymentTag, n), idOf(kSupplierTag, 0), paid,
                                                                    "cash", QStringLiteral("payment:%1").arg(n), employee(), t);
    p.invoiceId = invoice;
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
      a.entityId = idOf(kTransactionTag, uniform(1, std::max<int64_t>(1, transactionSeq_)));
      a.newValue = QStringLiteral("{\"amount\":%1}").arg(uniform(100, 100000));
      db_.auditLogs().insert(a);
      ++s_.auditLogs;
    }
  }

  void purchaseInvoices() {
    if (o_.purchaseInvoices <= 0) return;
    constexpr int64_t kSuppliers = 20;
    const DateTime t0 = o_.start;
    for (int64_t i = 0; i < kSuppliers; ++i) {
      db_.suppliers().insert(
          SuppliersCompanion::insert(idOf(kPurchaseSupplierTag, i), QStringLiteral("مورد %1").arg(i + 1), t0, t0));
    }
    static const char* const statuses[] = {"received", "received", "received", "received", "partially_received",
                                           "partially_received", "open", "open", "open", "cancelled"};
    for (int64_t n = 0; n < o_.purchaseInvoices; ++n) {
      const int64_t before = o_.purchaseInvoiceLines * n / o_.purchaseInvoices;
      const int64_t after = o_.purchaseInvoiceLines * (n + 1) / o_.purchaseInvoices;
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
        const size_t product = static_cast<size_t>((first + l) % o_.products);
        // A partly received invoice has its first line partly received.
        const bool partly = status == QLatin1String("partially_received");
        const int64_t ordered = uniform(partly && l == 0 ? 2 : 1, 48);
        int64_t received = 0;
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

  AppDatabase& db_;
  const LoungeDataOptions o_;
  std::mt19937_64 rng_;
  int64_t spanMicros_ = 0;
  std::vector<Event> events_;
  std::vector<int64_t> prices_, costs_;
  std::vector<SaleRef> recentSales_;
  std::vector<std::pair<QString, QString>> onAccountSales_;
  std::vector<PackageRef> packages_;
  int64_t salesTarget_ = 0, salesDone_ = 0, carriedLines_ = 0;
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
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  return summary;
}

}  // namespace orvanta
