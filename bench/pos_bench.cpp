// The point of sale on a copy of the generated lounge file of 1,000,000 money rows, each against
// hand-written SQL of the same writes or reads, measured in one run:
//   - a 50-line sale paid in cash and by card for a customer, through POSLocalDataSource, against
//     one transaction of the same reads and writes (shift, customer, loyalty settings, products,
//     the money row, two tender parts, the earn entry, per product the pool read, pool update,
//     value event and movement, the 50 line rows and the audit row), each statement prepared
//     once and reused from the connection's cache. The transaction begins IMMEDIATE, so the pool
//     reads need no write of their own to hold the lock;
//   - the sales history's first page of the busiest day with its display lookup (the money-event
//     projection and SalesHistoryDisplayData.read), against the same rows read by hand, each set
//     in one statement by the index that finds it.
// The copy is made once per run (VACUUM INTO), so the shared generated file is never written.

#include "core/database/app_database.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/database/ledgers/money_event_projection.h"
#include "core/database/tables/settings_table.h"
#include "core/utils/date_preset.h"
#include "core/database/tables/shifts_table.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"
#include "features/customers/domain/services/loyalty_settings_keys.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/datasources/mwa_stock_writer.h"
#include "features/inventory/data/datasources/stock_line_mutations.h"
#include "features/pos/data/datasources/pos_local_data_source.h"
#include "features/sales_history/data/sales_history_display_data.h"
#include "ratio_runner.h"
#include "support/generated_bench_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace orvanta;

constexpr int kSaleLines = 50;
constexpr int64_t kLinePrice = 1500;

struct Seeded {
  QTemporaryDir dir{QString::fromStdString(benchScratchFolder()) + QStringLiteral("/orvanta-pos-bench-XXXXXX")};
  std::shared_ptr<AppDatabase> db;
  std::vector<QString> products;
  QString admin;
  QString customer;
  DateRange busyDay;
  std::shared_ptr<InventoryValuePoolStore> store;
  std::shared_ptr<MwaStockWriter> writer;
  size_t next = 0;

  Seeded() {
    LoungeDataOptions options;
    options.moneyRows = 1000000;
    options.customers = options.moneyRows / 200;
    const QString copy = dir.filePath(QStringLiteral("pos.db"));
    {
      std::shared_ptr<AppDatabase> shared = generatedBenchFile(QStringLiteral("lounge_1000000.db"), options);
      shared->run([copy](AppDatabase& d) { d.execute("VACUUM INTO ?", {copy}); }).waitForFinished();
      shared->close();
    }
    db = AppDatabase::overFile(copy);
    store = std::make_shared<InventoryValuePoolStore>(*db);
    writer = std::make_shared<MwaStockWriter>(*db, store);
    db->run([this](AppDatabase& d) {
        d.execute(
            "UPDATE products SET quantity = 1000000000, inventory_value_total = 250000000000, "
            "inventory_valuation_status = 'verified', is_deleted = 0");
        for (const SqlRow& row : d.select("SELECT id FROM products ORDER BY id")) products.push_back(row.at(0).toText());
        admin = d.selectOne("SELECT id FROM users WHERE role = 'admin' LIMIT 1")->at(0).toText();
        customer = d.selectOne("SELECT id FROM customers WHERE is_deleted = 0 AND merged_into_id IS NULL LIMIT 1")->at(0).toText();
        const DateTime now = DateTime::now();
        d.shifts().insert(ShiftsCompanion::insert(newUuidV4(), admin, 0, now, now, now));
        d.execute("DELETE FROM settings WHERE key LIKE 'loyalty_%'");
        for (const auto& [key, value] : {std::pair{loyalty_keys::enabled, QStringLiteral("true")},
                                         std::pair{loyalty_keys::pointsPerUnit, QStringLiteral("1")},
                                         std::pair{loyalty_keys::unitPiastres, QStringLiteral("100")},
                                         std::pair{loyalty_keys::pointValuePiastres, QStringLiteral("10")}}) {
          d.settings().insert(SettingsCompanion::insert(key, value, key == loyalty_keys::enabled ? QStringLiteral("bool")
                                                                                                  : QStringLiteral("int"),
                                                        now));
        }
        const QString day = d.selectOne("SELECT substr(created_at, 1, 10) AS day FROM transactions "
                                        "GROUP BY day ORDER BY COUNT(*) DESC LIMIT 1")
                                ->at(0)
                                .toText();
        const QDate date = QDate::fromString(day, Qt::ISODate);
        busyDay = {DateTime::fromQDateTime(QDateTime(date, QTime(0, 0))),
                   DateTime::fromQDateTime(QDateTime(date, QTime(23, 59, 59, 999)))};
      })
        .waitForFinished();
  }

  std::vector<QString> saleProducts() {
    std::vector<QString> out;
    for (int i = 0; i < kSaleLines; ++i) out.push_back(products[next++ % products.size()]);
    return out;
  }

  static Seeded& instance() {
    static Seeded seeded;
    return seeded;
  }
};

ProcessSaleParams saleParams(Seeded& s) {
  ProcessSaleParams p;
  for (const QString& product : s.saleProducts()) {
    p.items.push_back({std::nullopt, std::nullopt, product, QStringLiteral("صنف"), 1, kLinePrice, kLinePrice, 0, 0});
  }
  p.subtotal = p.total = kSaleLines * kLinePrice;
  p.paymentMethod = PaymentMethodKind::mixed;
  p.tenderParts = std::vector<TenderPart>{{QStringLiteral("cash"), 25000, 30000}, {QStringLiteral("card"), p.total - 25000, std::nullopt}};
  p.employeeId = s.admin;
  p.customerId = s.customer;
  p.idempotencyKey = newUuidV4();
  return p;
}

void engineSale() {
  Seeded& s = Seeded::instance();
  const ProcessSaleParams p = saleParams(s);
  s.db->run([&s, p](AppDatabase& d) { (void)POSLocalDataSource(d, *s.writer).processSale(p); }).waitForFinished();
}

void handWrittenSale() {
  Seeded& s = Seeded::instance();
  const ProcessSaleParams p = saleParams(s);
  s.db->run([&s, p](AppDatabase& d) {
        d.transaction([&] {
          const DateTime now = DateTime::now();
          const QString sale = newUuidV4();
          (void)d.selectOne("SELECT id FROM transactions WHERE idempotency_key = ?", {*p.idempotencyKey});
          (void)d.selectOne("SELECT merged_into_id FROM customers WHERE id = ?", {s.customer});
          const QString shift = d.selectOne("SELECT id FROM shifts WHERE closed_at IS NULL AND is_deleted = 0 "
                                            "ORDER BY opened_at DESC LIMIT 1")
                                    ->at(0)
                                    .toText();
          for (const SaleItem& item : p.items) (void)d.selectOne("SELECT id FROM products WHERE id = ? AND is_deleted = 0", {item.productId});
          d.execute("INSERT INTO transactions (id, type, amount, discount, tax, payment_method, idempotency_key, shift_id, "
                    "customer_id, employee_id, created_at, updated_at, is_deleted) "
                    "VALUES (?, 'sale', ?, 0, 0, 'mixed', ?, ?, ?, ?, ?, ?, 0)",
                    {sale, p.total, *p.idempotencyKey, shift, s.customer, s.admin, now, now});
          for (int64_t ordinal = 0; ordinal < 2; ++ordinal) {
            const TenderPart& part = (*p.tenderParts)[static_cast<size_t>(ordinal)];
            d.execute("INSERT INTO transaction_tenders (id, transaction_id, ordinal, method, amount, received, change, "
                      "created_at, updated_at, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
                      {newUuidV4(), sale, ordinal, part.method, part.amount,
                       part.received ? SqlValue(*part.received) : SqlValue(),
                       part.received ? SqlValue(*part.received - part.amount) : SqlValue(), now, now});
          }
          for (const SqlRow& r : d.select("SELECT key, value FROM settings WHERE key LIKE 'loyalty_%'")) (void)r;
          d.execute("INSERT INTO loyalty_entries (id, customer_id, kind, points, money_basis, rate_points_per_unit, "
                    "rate_unit_piastres, transaction_id, employee_id, idempotency_key, created_at) "
                    "VALUES (?, ?, 'earn', ?, ?, 1, 100, ?, ?, ?, ?)",
                    {newUuidV4(), s.customer, p.total / 100, p.total, sale, s.admin, QStringLiteral("loyalty-earn:") + sale, now});
          for (const SaleItem& item : p.items) {
            const QString requestId = passiveMovementId(StockDirection::outbound, item.productId, sale, "sale");
            const SqlRow pool = *d.selectOne(
                "SELECT quantity, inventory_value_total FROM products WHERE id = ? AND is_deleted = 0", {item.productId});
            const int64_t before = pool.at(0).toInt();
            const int64_t value = pool.at(1).toInt();
            const int64_t cogs = static_cast<int64_t>(static_cast<__int128>(value) / before);
            d.execute("UPDATE products SET quantity = ?, inventory_value_total = ?, inventory_valuation_status = 'verified', "
                      "updated_at = ? WHERE id = ?",
                      {before - 1, value - cogs, now, item.productId});
            d.execute("INSERT INTO inventory_value_events (request_id, product_id, operation, quantity_before, quantity_after, "
                      "value_before, value_after, cogs_piastres, status_before, status_after, request_fingerprint, created_at) "
                      "VALUES (?, ?, 'consume', ?, ?, ?, ?, ?, 'verified', 'verified', ?, ?)",
                      {requestId, item.productId, before, before - 1, value, value - cogs, cogs, requestId, now});
            d.execute("INSERT INTO inventory_movements (id, product_id, type, quantity, quantity_before, quantity_after, "
                      "reason, reference_id, reference_type, performed_by, created_at) "
                      "VALUES (?, ?, 'subtraction', -1, ?, ?, 'بيع', ?, 'sale', ?, ?)",
                      {requestId, item.productId, before, before - 1, sale, s.admin, now});
            d.execute("INSERT INTO transaction_items (id, transaction_id, product_id, product_name, quantity, unit_price, "
                      "total, discount, tax, total_cost_snapshot, cost_basis, created_at) "
                      "VALUES (?, ?, ?, ?, 1, ?, ?, 0, 0, ?, 'moving_weighted_average_verified', ?)",
                      {newUuidV4(), sale, item.productId, item.productName, item.unitPrice, item.total, cogs, now});
          }
          d.execute("INSERT INTO audit_logs (id, user_id, action, entity_type, entity_id, new_value, created_at) "
                    "VALUES (?, ?, 'process_sale', 'transaction', ?, ?, ?)",
                    {newUuidV4(), s.admin, sale, QStringLiteral("{\"transaction_id\":\"") + sale + QStringLiteral("\"}"), now});
        });
      })
      .waitForFinished();
}

size_t enginePage() {
  Seeded& s = Seeded::instance();
  return s.db
      ->run([range = s.busyDay](AppDatabase& d) {
        const MoneyEventPage page = MoneyEventProjection(d).load(range.start, range.end);
        const SalesHistoryDisplayData names = SalesHistoryDisplayData::read(d, page.events());
        return page.events().size() + static_cast<size_t>(names.items.size());
      })
      .result();
}

// The rows the page and its lookup need, each set in one statement by the index that finds it:
// the day's money rows, ended sessions with their settlements, redemptions and package entries;
// the originals, the extra sessions and the rows that return or correct a row of the set; the
// tender parts, entries and packages of the set; then the names (every user and customer, as the
// lookup reads them), the sessions' labels, the settlements' notes and the item lines.
size_t handWrittenPage() {
  Seeded& s = Seeded::instance();
  return s.db
      ->run([range = s.busyDay](AppDatabase& d) {
        size_t rows = 0;
        std::vector<QString> ids;          // the working set of money rows
        std::vector<QString> eventRows;    // the day's money rows: the events listed
        std::vector<QString> sessions;
        std::vector<QString> mixed;
        std::vector<QString> pointedAt;    // originals and sessions named by the rows read
        std::vector<QString> pointedSessions;
        QSet<QString> known;
        auto take = [&](const std::vector<SqlRow>& read) {
          for (const SqlRow& r : read) {
            const QString id = r.at(0).toText();
            if (known.contains(id)) continue;
            known.insert(id);
            ids.push_back(id);
            if (r.at(1).toText() == QLatin1String("mixed")) mixed.push_back(id);
            if (!r.at(2).isNull()) pointedAt.push_back(r.at(2).toText());
            if (!r.at(3).isNull()) pointedSessions.push_back(r.at(3).toText());
            ++rows;
          }
        };
        const char* columns = "SELECT t.id, t.payment_method, t.original_sale_id, t.session_id, t.type, t.amount, t.tax, "
                              "t.discount, t.idempotency_key, t.notes, t.employee_id, t.customer_id, t.created_at FROM ";
        const std::string in = " IN (SELECT value FROM json_each(?))";
        d.transaction([&] {
          const SqlArgs window{SqlValue(range.start), SqlValue(range.end)};
          const std::vector<SqlRow> day = d.select(
              std::string(columns) + "transactions t WHERE julianday(t.created_at) BETWEEN julianday(?) AND julianday(?) "
              "AND t.is_deleted = 0", window);
          for (const SqlRow& r : day) eventRows.push_back(r.at(0).toText());
          take(day);
          for (const SqlRow& r : d.select("SELECT * FROM sessions WHERE julianday(end_time) BETWEEN julianday(?) AND "
                                          "julianday(?) AND +status = 'completed' AND is_deleted = 0",
                                          window)) {
            sessions.push_back(r.at(0).toText());
            ++rows;
          }
          take(d.select(std::string(columns) + "sessions s JOIN transactions t ON t.session_id = s.id AND "
                        "+t.type = 'session_settlement' AND t.is_deleted = 0 WHERE julianday(s.end_time) BETWEEN "
                        "julianday(?) AND julianday(?) AND +s.status = 'completed' AND s.is_deleted = 0",
                        window));
          for (const char* sql : {"SELECT transaction_id, session_id FROM loyalty_entries WHERE julianday(created_at) "
                                  "BETWEEN julianday(?) AND julianday(?) AND kind = 'redeem'",
                                  "SELECT transaction_id, session_id, customer_package_id FROM package_entries WHERE "
                                  "julianday(created_at) BETWEEN julianday(?) AND julianday(?)"}) {
            for (const SqlRow& r : d.select(sql, window)) {
              if (!r.at(0).isNull()) pointedAt.push_back(r.at(0).toText());
              if (!r.at(1).isNull()) pointedSessions.push_back(r.at(1).toText());
              ++rows;
            }
          }
          take(d.select(std::string(columns) + "transactions t WHERE t.id" + in + " AND t.is_deleted = 0", {ledger::idSet(pointedAt)}));
          // Sessions the set names beyond the day's, with their settlements.
          const QSet<QString> ended(sessions.begin(), sessions.end());
          std::vector<QString> extra;
          for (const QString& id : pointedSessions) {
            if (!ended.contains(id)) extra.push_back(id);
          }
          const SqlArgs extraSet{ledger::idSet(extra)};
          if (!extra.empty()) {
            rows += d.select("SELECT * FROM sessions WHERE id" + in + " AND +status = 'completed' AND is_deleted = 0", extraSet).size();
            take(d.select(std::string(columns) + "transactions t WHERE t.session_id" + in +
                          " AND +t.type = 'session_settlement' AND t.is_deleted = 0", extraSet));
          }
          sessions.insert(sessions.end(), extra.begin(), extra.end());
          // What returns or corrects a row of the set: by its original, or by the keys that name it.
          const SqlArgs set{ledger::idSet(ids)};
          take(d.select(std::string(columns) + "transactions t WHERE t.original_sale_id" + in + " AND t.is_deleted = 0", set));
          take(d.select(std::string(columns) + "json_each(?) j JOIN transactions t ON t.idempotency_key IN "
                        "('settlement-reversal:' || j.value, 'tournament-refund:' || j.value) WHERE +t.type = 'return' "
                        "AND t.is_deleted = 0", set));
          take(d.select(std::string(columns) + "json_each(?) j JOIN transactions t ON t.idempotency_key > "
                        "'settlement-credit-note:' || j.value || ':' AND t.idempotency_key < 'settlement-credit-note:' || "
                        "j.value || ';' WHERE +t.type = 'return' AND t.is_deleted = 0", set));
          const SqlArgs all{ledger::idSet(ids)};
          const SqlArgs sessionSet{ledger::idSet(sessions)};
          rows += d.select("SELECT * FROM transaction_tenders WHERE transaction_id" + in, {ledger::idSet(mixed)}).size();
          rows += d.select("SELECT * FROM loyalty_entries WHERE transaction_id" + in + " AND kind = 'redeem'", all).size();
          rows += d.select("SELECT * FROM loyalty_entries WHERE session_id" + in + " AND kind = 'redeem'", sessionSet).size();
          std::vector<QString> packages;
          for (const auto& [sql, args] : {std::pair{"SELECT * FROM package_entries WHERE transaction_id" + in, all},
                                          std::pair{"SELECT * FROM package_entries WHERE session_id" + in, sessionSet}}) {
            for (const SqlRow& r : d.select(sql, args)) {
              packages.push_back(r.at(1).toText());
              ++rows;
            }
          }
          rows += d.select("SELECT id, customer_id FROM customer_packages WHERE id" + in, {ledger::idSet(packages)}).size();
        });
        // The names and lines beside the listed events.
        rows += d.select("SELECT id, username FROM users").size();
        rows += d.select("SELECT id, name FROM customers").size();
        rows += d.select("SELECT id, activity_name, pricing_option_name, customer_name FROM sessions WHERE id" + in,
                         {ledger::idSet(sessions)})
                    .size();
        const SqlArgs listed{ledger::idSet(eventRows)};
        rows += d.select("SELECT id, notes FROM transactions WHERE id" + in + " AND +type = 'session_settlement'", listed).size();
        rows += d.select("SELECT transaction_id, product_name, quantity, total FROM transaction_items WHERE transaction_id" + in,
                         listed)
                    .size();
        return rows;
      })
      .result();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  Seeded& s = Seeded::instance();
  std::printf("busiest day %s: %zu projected events and lines, %zu rows read by hand\n",
              qPrintable(s.busyDay.start.toQDateTime().date().toString(Qt::ISODate)), enginePage(), handWrittenPage());
  std::fflush(stdout);
  registerRatio(
      "50-line sale (cash + card, a customer): POSLocalDataSource / hand-written SQL",
      [] { return RatioSides{engineSale, handWrittenSale}; }, RatioOptions{.repetitions = 9, .minSeconds = 0.5, .target = 1.5});
  registerRatio(
      "sales history first page of the busiest day with its display lookup / hand-written SQL",
      [] { return RatioSides{[] { (void)enginePage(); }, [] { (void)handWrittenPage(); }}; },
      RatioOptions{.repetitions = 9, .minSeconds = 0.5, .target = 1.5});
  return runRatioBenchmarks(argc, argv);
}
