// Ending a play session with a 20-line tab (five tab charges and five cafeteria orders of two
// lines each) for a member with loyalty points, a prepaid package and a membership, on the
// generated lounge file of 100,000 and of 1,000,000 money rows, against hand-written SQL that
// reads and writes the same rows in one transaction.
//
// The generated file is copied once per size and the session is started on the copy; each run
// ends it inside a transaction that is rolled back afterwards, so every run finds the same
// running session. Both sides write each row once: the session with its time, end and points in
// one update, the settlement with its final notes.

#include "core/database/app_database.h"
#include "core/database/tables/transactions_table.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/utils/invoice_calculator.h"
#include "core/utils/logger.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/customers/domain/entities/customer_membership.h"
#include "features/sessions/data/datasources/session_local_data_source.h"
#include "features/sessions/domain/entities/session.h"
#include "core/database/ledgers/settlement_allocations.h"
#include "features/sessions/domain/services/settlement_allocation.h"
#include "ratio_runner.h"
#include "support/generated_bench_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace orvanta;

// Both times are fixed instead of read from the wall clock, so the bill does not depend on the day
// the benchmark runs. The session starts at 18:00 and ends 95 minutes later, at 19:35, which is
// longer than the 60 minute package: the end has to use the package up and still charge for time.
const DateTime kStart = DateTime::local(2025, 1, 20, 18);
const DateTime kEnd = kStart.addSeconds(95 * 60);
constexpr int64_t kTaxBps = 1400;
// Stays under the 1000 points the fixture gives the member. endByHand also uses this number
// directly as the discount in piastres, which holds because the fixture sets the value of a point
// to 1.
constexpr int64_t kPoints = 400;

// The rows the fixture adds, under fixed ids.
const QString kEmployee = QStringLiteral("b0000000-0000-4000-8000-000000000001");
const QString kCustomer = QStringLiteral("b0000000-0000-4000-8000-000000000002");
const QString kActivity = QStringLiteral("b0000000-0000-4000-8000-000000000003");
const QString kPlan = QStringLiteral("b0000000-0000-4000-8000-000000000004");
// runningSession finds the session through this resource, so the fixture must not leave a second
// active session on it.
const QString kResource = QStringLiteral("b0000000-0000-4000-8000-000000000005");
const QString kDefinition = QStringLiteral("b0000000-0000-4000-8000-000000000006");
const QString kPackage = QStringLiteral("b0000000-0000-4000-8000-000000000007");

// Gives the data source one unmoving time: kStart when the session is started, kEnd when it is
// ended. The played time is therefore 95 minutes however long the benchmark itself takes.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(DateTime at) : at_(at) {}
  [[nodiscard]] QDateTime now() const override { return at_.toQDateTime(); }

 private:
  DateTime at_;
};

// The logger is built on a reference to the repository, so the two travel together. The repository
// sits on the heap and keeps its address when the struct is returned or moved, and because it is
// declared first it is destroyed after this struct's hold on the logger.
struct Services {
  std::unique_ptr<AuditRepositoryImpl> repository;
  std::shared_ptr<AuditLogger> audit;
};

Services servicesOver(AppDatabase& d) {
  Services s;
  s.repository = std::make_unique<AuditRepositoryImpl>(d);
  s.audit = std::make_shared<AuditLogger>(*s.repository);
  return s;
}

// The member, his package, membership and points, an open shift, and his session started at
// kStart with its tab.
void addRunningSession(AppDatabase& d) {
  // Ten days before the session, so the membership and the package are already in force when it
  // starts. Their expiry dates count from kEnd instead (30 and 20 days later), so neither runs out
  // during the session.
  const DateTime at = kStart.addDays(-10);
  // One transaction holds the whole fixture, including the session start, so a failure part of the
  // way does not leave half a tab behind.
  d.transaction([&] {
    d.execute("INSERT INTO users (id, username, password_hash, role, created_at, updated_at) VALUES (?, 'bench-cashier', 'x', "
              "'employee', ?, ?)", {kEmployee, at, at});
    d.execute("INSERT INTO customers (id, name, phone, created_at, updated_at) VALUES (?, 'عضو الصالة', '01099990000', ?, ?)",
              {kCustomer, at, at});
    d.execute("INSERT INTO activities (id, name, created_at, updated_at) VALUES (?, 'نشاط القياس', ?, ?)", {kActivity, at, at});
    d.execute("INSERT INTO pricing_plans (id, name, hourly_rate, minimum_charge, rounding_increment_minutes, activity_id, "
              "created_at, updated_at) VALUES (?, 'ساعة', 3000, 500, 15, ?, ?, ?)", {kPlan, kActivity, at, at});
    d.execute("INSERT INTO resources (id, name, type, status, hourly_rate, activity_id, pricing_plan_id, created_at, updated_at) "
              "VALUES (?, 'جهاز القياس', 'playstation', 'available', 3000, ?, ?, ?, ?)",
              {kResource, kActivity, kPlan, at, at});
    d.execute("INSERT INTO resource_pricing_options (resource_id, pricing_plan_id) VALUES (?, ?)", {kResource, kPlan});
    // The first entry spells out std::tuple so that the element type of the list can be deduced;
    // the bare braces after it are then converted to that type.
    for (const auto& [key, value, type] : {std::tuple{"loyalty_enabled", "true", "bool"}, {"loyalty_points_per_unit", "1", "int"},
                                          {"loyalty_unit_piastres", "100", "int"}, {"loyalty_point_value_piastres", "1", "int"}}) {
      // REPLACE because the generated file may already hold these keys. endByHand does not use the
      // values it reads back: its point value of 1 and its rate of 1 point per 100 piastres are
      // written into its code, so a change here has to be made there too.
      d.execute("INSERT OR REPLACE INTO settings (key, value, data_type, updated_at) VALUES (?, ?, ?, ?)",
                {QString::fromLatin1(key), QString::fromLatin1(value), QString::fromLatin1(type), at});
    }
    d.execute("INSERT INTO customer_memberships (id, customer_id, discount_percent, starts_at, expires_at, created_by, reason, "
              "created_at, updated_at) VALUES (?, ?, 10, ?, ?, ?, 'عضوية', ?, ?)",
              {newUuidV4(), kCustomer, at, kEnd.addDays(30), kEmployee, at, at});
    d.execute("INSERT INTO loyalty_entries (id, customer_id, kind, points, idempotency_key, created_at) "
              "VALUES (?, ?, 'earn', 1000, ?, ?)", {newUuidV4(), kCustomer, QStringLiteral("bench-earn:") + kCustomer, at});
    d.execute("INSERT INTO package_definitions (id, name, pricing_plan_id, minutes, price, created_at, updated_at) "
              "VALUES (?, 'باقة ساعة', ?, 60, 3000, ?, ?)", {kDefinition, kPlan, at, at});
    // The sale comes before the package because the package row names it in sale_transaction_id.
    const QString sale = newUuidV4();
    d.execute("INSERT INTO transactions (id, type, amount, payment_method, customer_id, employee_id, idempotency_key, created_at, "
              "updated_at) VALUES (?, 'package_sale', 3000, 'card', ?, ?, ?, ?, ?)",
              {sale, kCustomer, kEmployee, QStringLiteral("package-sale:") + sale, at, at});
    d.execute("INSERT INTO customer_packages (id, customer_id, definition_id, name_snapshot, pricing_plan_id, "
              "pricing_option_name_snapshot, total_minutes, price_paid, sale_transaction_id, expires_at, status, created_at, "
              "updated_at) VALUES (?, ?, ?, 'باقة ساعة', ?, 'ساعة', 60, 3000, ?, ?, 'active', ?, ?)",
              {kPackage, kCustomer, kDefinition, kPlan, sale, kEnd.addDays(20), at, at});
    // Left open, with no closed_at, because endByHand books the settlement on the newest open
    // shift and reads its id without checking that there is one.
    d.execute("INSERT INTO shifts (id, employee_id, opening_balance, opened_at, created_at, updated_at) VALUES (?, ?, 0, ?, ?, ?)",
              {newUuidV4(), kEmployee, kStart, kStart, kStart});

    // The session is started by the program's own code and not by an INSERT, so the locked rates,
    // the member discount and the membership id that endByHand reads are the ones that code
    // stored. It has to come after the plan, resource, membership and shift above.
    Services services = servicesOver(d);
    StartSessionParams start;
    start.resourceId = kResource;
    start.employeeId = kEmployee;
    start.customerId = kCustomer;
    const Session session =
        SessionLocalDataSource(d, std::make_shared<FixedClock>(kStart), services.audit).startSession(start);

    // The tab needs 20 products that are not deleted: charges take rows 0 to 9 and orders rows 10
    // to 19, two per round. In the last round, n = 4, the charge uses 8 and 9 and the order 18 and
    // 19. Ordering by rowid picks the same products on each build of the file.
    const auto products = d.select("SELECT id, name, price FROM products WHERE is_deleted = 0 ORDER BY rowid LIMIT 20");
    for (int n = 0; n < 5; ++n) {
      // The rounds fall ten minutes apart, from 18:10 to 18:50, all inside the session. Distinct
      // times also give the newest-first reads in endByHand a definite order.
      const DateTime when = kStart.addSeconds(600 * (n + 1));
      const QString charge = newUuidV4();
      int64_t total = 0;
      // The charge is inserted before its items, which refer to it, so its total is added up in a
      // separate pass first.
      for (int i = 0; i < 2; ++i) total += products.at(2 * n + i).at(2).toInt();
      d.execute("INSERT INTO transactions (id, type, amount, tax, payment_method, session_id, customer_id, employee_id, "
                "created_at, updated_at) VALUES (?, 'session_charge', ?, 0, 'on_account', ?, ?, ?, ?, ?)",
                {charge, total, session.id, kCustomer, kEmployee, when, when});
      for (int i = 0; i < 2; ++i) {
        const SqlRow& p = products.at(2 * n + i);
        d.execute("INSERT INTO transaction_items (id, transaction_id, product_id, product_name, quantity, unit_price, total, "
                  "total_cost_snapshot, cost_basis, created_at) VALUES (?, ?, ?, ?, 1, ?, ?, ?, 'product_cost_at_consumption', ?)",
                  {newUuidV4(), charge, p.at(0), p.at(1), p.at(2), p.at(2), p.at(2).toInt() / 2, when});
      }
      const QString order = newUuidV4();
      total = 0;
      for (int i = 0; i < 2; ++i) total += products.at(10 + 2 * n + i).at(2).toInt();
      // Rounds 0, 2 and 4 give pending orders and rounds 1 and 3 served ones, so the end meets
      // both cases of the restockable flag.
      d.execute("INSERT INTO cafeteria_orders (id, session_id, total, status, employee_id, created_at, updated_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                {order, session.id, total, n % 2 == 0 ? QStringLiteral("pending") : QStringLiteral("served"),
                 kEmployee, when, when});
      for (int i = 0; i < 2; ++i) {
        const SqlRow& p = products.at(10 + 2 * n + i);
        // The items are one microsecond apart because endByHand sorts an order's items by
        // created_at; equal times would leave their order open.
        d.execute("INSERT INTO cafeteria_order_items (id, order_id, product_id, product_name, quantity, unit_price, total, "
                  "created_at) VALUES (?, ?, ?, ?, 1, ?, ?, ?)",
                  {newUuidV4(), order, p.at(0), p.at(1), p.at(2), p.at(2), when.addMicroseconds(i)});
      }
    }
  });
}

// The generated lounge of `moneyRows` (the ledger benchmarks' file), copied once with the
// running session added.
std::shared_ptr<AppDatabase> sessionFile(int64_t moneyRows) {
  // A finished file is reused as it stands. After a change to addRunningSession,
  // session_end_100000.db and session_end_1000000.db must be deleted from the scratch folder, or
  // the benchmark goes on using the old rows.
  const QString scratch = QString::fromStdString(benchScratchFolder());
  const QString path = QDir(scratch).filePath(QStringLiteral("session_end_%1.db").arg(moneyRows));
  if (QFile::exists(path)) return AppDatabase::overFile(path);
  {
    // Makes sure the source file exists, then closes it before it is copied as a plain file, since
    // content still held by an open database could be missing from the copy.
    auto source = generatedBenchFile(QStringLiteral("lounge_%1.db").arg(moneyRows), yearsOfABusyLounge(moneyRows));
    source->close();
  }
  // The fixture is built under a temporary name and renamed once complete, so an interrupted run
  // cannot leave a half-filled file that the exists check above would accept. Removing a leftover
  // first is necessary because QFile::copy does not overwrite.
  const QString partial = path + QStringLiteral(".partial");
  QFile::remove(partial);
  if (!QFile::copy(QDir(scratch).filePath(QStringLiteral("lounge_%1.db").arg(moneyRows)), partial)) {
    throw std::runtime_error("could not copy the generated file");
  }
  {
    auto db = AppDatabase::overFile(partial);
    db->run([](AppDatabase& d) { addRunningSession(d); }).waitForFinished();
    // Closed before the rename: SQLite names its side files after the database file, and they
    // would not follow it to the new name.
    db->close();
  }
  if (!QFile::rename(partial, path)) throw std::runtime_error("could not rename the session file");
  return AppDatabase::overFile(path);
}

// rolledBack fills this by position, so the order of the fields must match its brace list: amount,
// tax, discount, row changes, notes.
struct Ended {
  int64_t amount = 0, tax = 0, discount = 0, rowsWritten = 0;
  QString notes;
};

// Thrown to leave a transaction on purpose. It is a type of its own so that the catch in
// rolledBack takes nothing else, and a real error from the work still reaches the caller.
struct RolledBack {};

template <class Work>
Ended rolledBack(AppDatabase& db, Work work) {
  // The work runs inside an outer transaction, around the one it opens itself. The settlement is
  // read back while it still exists, then the throw undoes everything. The final result() blocks
  // until that is done, so two runs do not overlap.
  return db.run([work](AppDatabase& d) {
    Ended result;
    try {
      d.transaction([&] {
        // total_changes() counts from the opening of the connection, so the rows written by this
        // run are the difference between two readings. The second is taken before the throw.
        const int64_t changesBefore = d.selectOne("SELECT total_changes()")->at(0).toInt();
        work(d);
        // The employee id narrows this to the fixture's settlement, as the generated lounge holds
        // sessions of its own. The row must exist: a work function that writes no settlement
        // breaks the read below.
        const auto row = d.selectOne("SELECT amount, tax, discount, notes FROM transactions WHERE type = 'session_settlement' "
                                     "AND idempotency_key LIKE 'session-settlement:%' AND employee_id = ?", {kEmployee});
        result = {row->at(0).toInt(), row->at(1).toInt(), row->at(2).toInt(),
                  d.selectOne("SELECT total_changes()")->at(0).toInt() - changesBefore, row->at(3).toText()};
        // Comes after result is assigned; result lives outside the transaction and so survives the
        // rollback.
        throw RolledBack{};
      });
    } catch (const RolledBack&) {
    }
    return result;
  }).result();
}

// Works before and between runs alike, because the rollback makes the session active again.
QString runningSession(AppDatabase& d) {
  return d.selectOne("SELECT id FROM sessions WHERE resource_id = ? AND status = 'active'", {kResource})->at(0).toText();
}

// ---- the repository's end ----

void endThroughTheDataSource(AppDatabase& d, const QString& sessionId) {
  // Kept in a local variable so that the repository outlives the call that logs through it.
  Services services = servicesOver(d);
  EndSessionParams p;
  p.sessionId = sessionId;
  p.employeeId = kEmployee;
  // The same method as the literal 'cash' in the settlement insert of endByHand; the two have to
  // agree for the rows to match.
  p.paymentMethod = QStringLiteral("cash");
  p.loyaltyPoints = kPoints;
  (void)SessionLocalDataSource(d, std::make_shared<FixedClock>(kEnd), services.audit).endSession(p, kTaxBps);
}

// ---- the same reads and writes by hand ----

void endByHand(AppDatabase& d, const QString& sessionId) {
  d.transaction([&] {
    // One instant in two forms. The session, resource and audit rows get the UTC form, while the
    // settlement and the ledger entries get the local one.
    const DateTime now = kEnd.toUtc();
    const DateTime stamp = kEnd;
    // The session, its time brought up to now (written with the end below).
    const auto s = d.selectOne(
        "SELECT accumulated_seconds, last_observed_at, start_time, customer_id, locked_hourly_rate, locked_minimum_charge, "
        "locked_rounding_minutes, pricing_plan_id, member_discount_percent, membership_id, resource_id FROM sessions "
        "WHERE id = ? AND is_deleted = 0 AND status IN ('active', 'paused')",
        {sessionId});
    // A session that has not been observed since it began counts from its start time.
    const DateTime observed = s->at(1).isNull() ? s->at(2).toDateTime() : s->at(1).toDateTime();
    // Adds the time since the last observation to what was already counted, dropping fractions of
    // a second. With nothing accumulated and a last observation at 18:00, an end at 19:35 gives
    // 5700 seconds.
    const int64_t seconds = s->at(0).toInt() + (now.microsecondsSinceEpoch() - observed.microsecondsSinceEpoch()) / 1000000;
    const QString customer = s->at(3).toText();
    const QString resource = s->at(10).toText();
    // The employee's right.
    d.selectOne("SELECT role, is_active FROM users WHERE id = ? AND is_deleted = 0", {kEmployee});
    // This result and the one above are dropped: the reads are here for their cost, as part of the
    // same work.
    d.selectOne("SELECT granted FROM user_permission_grants WHERE user_id = ? AND permission = 'endSession'", {kEmployee});
    // The member's family, his due packages (none), the resource.
    const auto family = d.select("SELECT id FROM customers WHERE id = ? OR merged_into_id = ?", {customer, customer});
    // The limit is one second past the end with a strict comparison, so a package expiring exactly
    // at kEnd would count as due. The fixture's package has 20 days left and is not returned.
    d.select("SELECT id FROM customer_packages WHERE customer_id = ? AND status IN ('active', 'used_up') "
             "AND expires_at IS NOT NULL AND julianday(expires_at) < julianday(?)",
             {customer, kEnd.addSeconds(1)});
    d.selectOne("SELECT name FROM resources WHERE id = ? AND is_deleted = 0", {resource});

    // The tab.
    std::vector<SettledPosCharge> charges;
    std::vector<SettledCafeteriaOrder> orders;
    std::vector<SettlementLineSnapshot> lines;
    int64_t linesTotal = 0, chargeTax = 0, chargeDiscount = 0, cafeteria = 0;
    // Items are read with one query per charge, and further down one per order, so this tab costs
    // ten item queries besides the two lists.
    for (const SqlRow& c : d.select("SELECT id, amount, discount, tax FROM transactions WHERE session_id = ? AND "
                                    "type = 'session_charge' AND is_deleted = 0 ORDER BY julianday(created_at) DESC",
                                    {sessionId})) {
      SettledPosCharge charge{c.at(1).toInt(), c.at(3).toInt(), {}};
      // Turns a charge back into its price before discount and without tax. An amount of 1000 with
      // 100 discount and 120 tax counts as 980 here; billTotal later adds the 120 and takes off
      // the 100, which returns 1000.
      linesTotal += charge.amount + c.at(2).toInt() - charge.tax;
      chargeDiscount += c.at(2).toInt();
      chargeTax += charge.tax;
      for (const SqlRow& i : d.select("SELECT id, product_id, product_name, quantity, unit_price, total, discount, tax "
                                      "FROM transaction_items WHERE transaction_id = ? ORDER BY rowid",
                                      {c.at(0)})) {
        charge.lines.push_back({i.at(0).toText(), i.at(5).toInt() - i.at(6).toInt(), i.at(7).toInt()});
        // A charge line has true where an order line has its restockable flag, and no order id at
        // the end.
        lines.push_back({i.at(0).toText(), i.at(1).toText(), i.at(2).toText(), i.at(3).toInt(), i.at(4).toInt(), 0, 0, true,
                         std::nullopt});
      }
      charges.push_back(std::move(charge));
    }
    for (const SqlRow& o : d.select("SELECT id, total, status FROM cafeteria_orders WHERE session_id = ? AND status <> 'cancelled' "
                                    "AND is_deleted = 0 ORDER BY julianday(created_at) DESC",
                                    {sessionId})) {
      SettledCafeteriaOrder order{o.at(1).toInt(), {}};
      cafeteria += order.total;
      // Goods already served cannot go back on the shelf, so lines of served orders are marked
      // false in the snapshot.
      const bool restockable = o.at(2).toText() != QLatin1String("served");
      for (const SqlRow& i : d.select("SELECT id, product_id, product_name, quantity, unit_price, total FROM cafeteria_order_items "
                                      "WHERE order_id = ? ORDER BY created_at",
                                      {o.at(0)})) {
        order.items.emplace_back(i.at(0).toText(), i.at(5).toInt());
        lines.push_back({i.at(0).toText(), i.at(1).toText(), i.at(2).toText(), i.at(3).toInt(), i.at(4).toInt(), 0, 0,
                         restockable, o.at(0).toText()});
      }
      orders.push_back(std::move(order));
    }
    // The cafeteria sum joins the lines but also stays separate, because it is taxed together with
    // the time below, while charges bring their own tax.
    linesTotal += cafeteria;

    // The package's minutes, then the time, membership and tax.
    const int64_t minutes = calculateBillableMinutes(seconds);
    // Reversals give minutes back: 40 used and 15 reversed leave 25 used, so 35 of 60 remain. The
    // query expects the member to have an active package on the session's plan, as the fixture
    // arranges.
    const auto package = d.selectOne(
        "SELECT p.id, p.total_minutes, p.price_paid, "
        "(SELECT COALESCE(SUM(CASE e.kind WHEN 'usage' THEN e.minutes WHEN 'usage_reversal' THEN -e.minutes ELSE 0 END), 0) "
        " FROM package_entries e WHERE e.customer_package_id = p.id), "
        "(SELECT COALESCE(SUM(e.value), 0) FROM package_entries e WHERE e.customer_package_id = p.id) "
        "FROM customer_packages p WHERE p.customer_id = ? AND p.pricing_plan_id = ? AND p.status = 'active'",
        {customer, s->at(7)});
    const int64_t left = package->at(1).toInt() - package->at(3).toInt();
    const int64_t covered = std::min(minutes, left);
    // A partial use takes its share of the price, rounded to the nearest piastre: 2 of 3 minutes
    // at 100 give (400 + 3) / 6 = 67. A use that empties the package takes whatever value is left
    // instead, so the rounded parts add up to the price paid. Here 60 of 60 minutes take the full
    // 3000.
    const int64_t coveredValue = covered < left ? (2 * covered * package->at(2).toInt() + package->at(1).toInt()) /
                                                      (2 * package->at(1).toInt())
                                                : package->at(2).toInt() - package->at(4).toInt();
    // Charges just the minutes the package did not cover. If 95 minutes are billable and 60 are
    // covered, 35 minutes go in as 2100 seconds.
    const int64_t timeCost = calculateTimeCostPiastres((minutes - covered) * 60, std::nullopt, s->at(4).toInt(), 0,
                                                       s->at(6).toInt());
    const int64_t percent = s->at(8).toInt();
    // The membership lowers the price of the time alone, not that of the products.
    const int64_t memberDiscount = CustomerMembership::discountOn(timeCost, percent);
    // The new tax falls on time and cafeteria after the member discount, never on less than zero.
    // The tax already inside the charges is added unchanged, so it is not taxed twice.
    const int64_t tax = InvoiceCalculator::taxOnNet(std::max<int64_t>(0, timeCost + cafeteria - memberDiscount), kTaxBps) + chargeTax;
    const int64_t billTotal = std::max<int64_t>(0, timeCost + linesTotal + tax - memberDiscount - chargeDiscount);

    // The points.
    d.select("SELECT key, value FROM settings WHERE key IN ('loyalty_enabled', 'loyalty_points_per_unit', "
             "'loyalty_unit_piastres', 'loyalty_point_value_piastres')");
    d.selectOne("SELECT COALESCE(SUM(points), 0) FROM loyalty_entries WHERE customer_id = ?", {customer});
    const int64_t loyaltyDiscount = kPoints;
    // Nothing holds this at zero, so the bill must come to at least 400 piastres; a fixture with a
    // much smaller tab would break that.
    const int64_t amount = billTotal - loyaltyDiscount;

    // The allocation snapshot.
    const SettlementAllocation allocation = allocateSettlement(billTotal, charges, orders, tax);
    SettlementAllocations snapshot = paidShares(allocation, amount, std::move(lines));
    snapshot.loyaltyDiscount = loyaltyDiscount;
    snapshot.memberDiscount = memberDiscount;
    // When the discount comes to nothing the percentage is stored as 0 too, so the snapshot does
    // not show a rate that had no effect.
    snapshot.memberDiscountPercent = memberDiscount >= 1 ? percent : 0;
    snapshot.membershipId = s->at(9).isNull() ? std::nullopt : std::optional<QString>(s->at(9).toText());

    // The writes.
    d.execute("UPDATE sessions SET status = 'completed', end_time = ?, total_cost = ?, accumulated_seconds = ?, "
              "last_observed_at = ?, end_trigger = 'manual', loyalty_discount = ?, updated_at = ? WHERE id = ?",
              {now, amount, seconds, now, loyaltyDiscount, now, sessionId});
    d.execute("UPDATE resources SET status = 'available', updated_at = ? WHERE id = ?", {now, resource});
    const auto shift = d.selectOne("SELECT id FROM shifts WHERE closed_at IS NULL AND is_deleted = 0 "
                                   "ORDER BY julianday(opened_at) DESC LIMIT 1");
    const QString settlement = newUuidV4();
    // These ids are made ahead of their rows because settlementNotes() is called within the next
    // insert. Whatever the snapshot should hold has to be set by then, or the settlement would
    // need a second update.
    snapshot.loyaltyRedeemEntryId = newUuidV4();
    snapshot.loyaltyEarnEntryId = newUuidV4();
    snapshot.packageUsageEntryIds = {newUuidV4()};
    d.execute("INSERT INTO transactions (id, type, amount, discount, tax, payment_method, idempotency_key, session_id, shift_id, "
              "customer_id, employee_id, notes, created_at, updated_at) "
              "VALUES (?, 'session_settlement', ?, ?, ?, 'cash', ?, ?, ?, ?, ?, ?, ?, ?)",
              {settlement, amount, loyaltyDiscount + memberDiscount, snapshot.tax(),
               QStringLiteral("session-settlement:") + sessionId, sessionId, shift->at(0), customer, kEmployee,
               snapshot.settlementNotes(), stamp, stamp});
    // Redeemed points are stored as a negative number because the balance is a plain sum: 1000
    // earned and 400 redeemed leave 600. The value per point is 400 / 400 = 1.
    d.execute("INSERT INTO loyalty_entries (id, customer_id, kind, points, money_basis, redeem_value_piastres, transaction_id, "
              "session_id, employee_id, idempotency_key, created_at) VALUES (?, ?, 'redeem', ?, ?, ?, ?, ?, ?, ?, ?)",
              {*snapshot.loyaltyRedeemEntryId, customer, -kPoints, loyaltyDiscount, loyaltyDiscount / kPoints, settlement,
               sessionId, kEmployee, QStringLiteral("loyalty-redeem:session:") + sessionId, stamp});
    // Points are earned on the amount left after the discount, and part units are dropped: 12345
    // piastres would earn 123 points.
    d.execute("INSERT INTO loyalty_entries (id, customer_id, kind, points, money_basis, rate_points_per_unit, rate_unit_piastres, "
              "transaction_id, session_id, employee_id, idempotency_key, created_at) "
              "VALUES (?, ?, 'earn', ?, ?, 1, 100, ?, ?, ?, ?, ?)",
              {*snapshot.loyaltyEarnEntryId, customer, amount / 100, amount, settlement, sessionId, kEmployee,
               QStringLiteral("loyalty-earn:") + settlement, stamp});
    d.execute("INSERT INTO package_entries (id, customer_package_id, kind, minutes, value, session_id, employee_id, "
              "idempotency_key, created_at) VALUES (?, ?, 'usage', ?, ?, ?, ?, ?, ?)",
              {snapshot.packageUsageEntryIds[0], package->at(0), covered, coveredValue, sessionId, kEmployee,
               QStringLiteral("pkg-usage:") + sessionId + QStringLiteral(":") + package->at(0).toText(), stamp});
    // An emptied package leaves the 'active' state, which is the state the package query above
    // looks for.
    if (covered == left) {
      d.execute("UPDATE customer_packages SET status = 'used_up', updated_at = ? WHERE id = ?", {stamp, package->at(0)});
    }
    d.execute("UPDATE customers SET total_visits = total_visits + 1, total_play_seconds = total_play_seconds + ?, "
              "total_spent = total_spent + ?, last_visit_at = ?, updated_at = ? WHERE id = ?",
              {seconds, amount, stamp, now, customer});
    d.execute("INSERT INTO audit_logs (id, user_id, action, entity_type, entity_id, new_value, created_at) "
              "VALUES (?, ?, 'update', 'session', ?, ?, ?)",
              {newUuidV4(), kEmployee, sessionId,
               QStringLiteral(R"({"action":"end","total_cost_piastres":%1,"billable_minutes":%2})").arg(amount).arg(minutes),
               now});
    (void)family;
  });
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Discards log records, so that writing them does not add to the measured time.
  Logger::setSinkForTesting([](const LogRecord&) {});
  std::vector<int64_t> sizes = {100000, 1000000};
  // Replaces both sizes with a single one. The value must be a plain number, as atoll turns other
  // text into 0.
  if (const char* only = std::getenv("SESSION_END_BENCH_ROWS")) sizes = {std::atoll(only)};
  for (const int64_t rows : sizes) {
    auto db = sessionFile(rows);
    const QString session = db->run(runningSession).result();
    // Each side runs once before any timing, and the totals are printed together so that a reader
    // can see whether both did the same work. The notes are compared by length because their ids
    // are new in each run while a UUID's text keeps its length.
    const Ended a = rolledBack(*db, [session](AppDatabase& d) { endThroughTheDataSource(d, session); });
    const Ended b = rolledBack(*db, [session](AppDatabase& d) { endByHand(d, session); });
    std::printf("%lld rows: the end wrote amount %lld tax %lld discount %lld (%lld row changes); by hand %lld %lld %lld (%lld)%s\n",
                static_cast<long long>(rows), (long long)a.amount, (long long)a.tax, (long long)a.discount,
                (long long)a.rowsWritten, (long long)b.amount, (long long)b.tax, (long long)b.discount,
                (long long)b.rowsWritten, a.notes.size() == b.notes.size() ? "" : " (notes differ in length)");
    // The timed functions run later, inside runRatioBenchmarks, so they hold the database and the
    // session id by value; references to these loop variables would be dead by then.
    registerRatio("end session, 20-line tab / hand-written SQL (" + std::to_string(rows) + " rows)", [db, session] {
      return RatioSides{[db, session] { rolledBack(*db, [session](AppDatabase& d) { endThroughTheDataSource(d, session); }); },
                        [db, session] { rolledBack(*db, [session](AppDatabase& d) { endByHand(d, session); }); }};
    }, RatioOptions{.repetitions = 9, .minSeconds = 0.3, .target = 1.5});
  }
  // Pushes the comparison lines out before the benchmarks begin, even when the output goes to a
  // file and is buffered.
  std::fflush(stdout);
  return runRatioBenchmarks(argc, argv);
}
