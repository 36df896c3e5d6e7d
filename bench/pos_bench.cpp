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
//     in one statement by the index that finds it, and the names, session labels, item lines and
//     membership discount lines the page shows, read by the C API into plain maps (the run
//     checks at its start that both sides give the same names and lines).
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
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace {

using namespace orvanta;

// With every line at quantity 1, a sale comes to 50 * 1500 = 75000 piastres. The tender split in
// saleParams and the loyalty points of the hand-written sale both follow from that total.
constexpr int kSaleLines = 50;
constexpr int64_t kLinePrice = 1500;

// The state both sides share. Member order matters: members are destroyed in reverse, so the
// writer and the pool store, which are built on *db, go before this struct's hold on the database,
// and the temporary folder with the copy inside goes last.
struct Seeded {
  QTemporaryDir dir{QString::fromStdString(benchScratchFolder()) + QStringLiteral("/orvanta-pos-bench-XXXXXX")};
  std::shared_ptr<AppDatabase> db;
  std::vector<QString> products;
  QString admin;
  QString customer;
  DateRange busyDay;
  std::shared_ptr<InventoryValuePoolStore> store;
  std::shared_ptr<MwaStockWriter> writer;
  // Position in `products` for the next sale line. Engine sales and hand-written sales advance the
  // same counter, so the two sides walk through one catalogue in turn.
  size_t next = 0;

  Seeded() {
    // The target lies in a temporary folder created for this run, because VACUUM INTO refuses to
    // write over a file that already has content.
    const QString copy = dir.filePath(QStringLiteral("pos.db"));
    {
      std::shared_ptr<AppDatabase> shared = generatedBenchFile(QStringLiteral("lounge_1000000.db"), yearsOfABusyLounge(1000000));
      // SQLite rejects VACUUM inside an open transaction, so the statement is issued directly and
      // not through d.transaction. Waiting for the job ensures the copy is complete before the
      // shared file is closed and the copy is opened below.
      shared->run([copy](AppDatabase& d) { d.execute("VACUUM INTO ?", {copy}); }).waitForFinished();
      shared->close();
    }
    db = AppDatabase::overFile(copy);
    store = std::make_shared<InventoryValuePoolStore>(*db);
    writer = std::make_shared<MwaStockWriter>(*db, store);
    db->run([this](AppDatabase& d) {
        // Sets each pool to a unit cost of exactly 250 piastres (250000000000 / 1000000000), with
        // stock that the repetitions cannot use up. Clearing is_deleted makes every product pass
        // the is_deleted = 0 filters of the sale's reads.
        d.execute(
            "UPDATE products SET quantity = 1000000000, inventory_value_total = 250000000000, "
            "inventory_valuation_status = 'verified', is_deleted = 0");
        // The order by id gives the catalogue the same sequence in each run, so the n-th sale of a
        // run takes the same positions in it.
        for (const SqlRow& row : d.select("SELECT id FROM products ORDER BY id")) products.push_back(row.at(0).toText());
        admin = d.selectOne("SELECT id FROM users WHERE role = 'admin' LIMIT 1")->at(0).toText();
        // A customer merged into another is left out, so the sale's lookup of merged_into_id finds
        // null. The row is dereferenced without a check, as is the admin's above: the generated
        // data must hold one of each.
        customer = d.selectOne("SELECT id FROM customers WHERE is_deleted = 0 AND merged_into_id IS NULL LIMIT 1")->at(0).toText();
        const DateTime now = DateTime::now();
        // Opens a shift for the sales to belong to. handWrittenSale dereferences the newest
        // unclosed shift directly, so it depends on this row.
        d.shifts().insert(ShiftsCompanion::insert(newUuidV4(), admin, 0, now, now, now));
        // Generated loyalty settings are cleared first, so the four values below are the ones in
        // force: 1 point for each 100 piastres, which makes 75000 / 100 = 750 points for a sale.
        // handWrittenSale writes the same 1 and 100 as literals, so a change here must be made
        // there too.
        d.execute("DELETE FROM settings WHERE key LIKE 'loyalty_%'");
        for (const auto& [key, value] : {std::pair{loyalty_keys::enabled, QStringLiteral("true")},
                                         std::pair{loyalty_keys::pointsPerUnit, QStringLiteral("1")},
                                         std::pair{loyalty_keys::unitPiastres, QStringLiteral("100")},
                                         std::pair{loyalty_keys::pointValuePiastres, QStringLiteral("10")}}) {
          d.settings().insert(SettingsCompanion::insert(key, value, key == loyalty_keys::enabled ? QStringLiteral("bool")
                                                                                                  : QStringLiteral("int"),
                                                        now));
        }
        // The first ten characters of the stored timestamp are its date, so grouping by them
        // counts money rows by day, and the day with the largest count comes first.
        const QString day = d.selectOne("SELECT substr(created_at, 1, 10) AS day FROM transactions "
                                        "GROUP BY day ORDER BY COUNT(*) DESC LIMIT 1")
                                ->at(0)
                                .toText();
        const QDate date = QDate::fromString(day, Qt::ISODate);
        // Both ends belong to the day, since the hand-written page reads the range with BETWEEN.
        // The end is therefore the last millisecond and not the next midnight, which would let in
        // a row of the following day.
        busyDay = {DateTime::fromQDateTime(QDateTime(date, QTime(0, 0))),
                   DateTime::fromQDateTime(QDateTime(date, QTime(23, 59, 59, 999)))};
      })
        .waitForFinished();
  }

  // Takes the next 50 products and wraps round at the end. With 120 products the first sale takes
  // positions 0 to 49, the second 50 to 99, the third 100 to 119 and then 0 to 29. A catalogue of
  // fewer than 50 repeats products within one sale, and an empty one would divide by zero.
  std::vector<QString> saleProducts() {
    std::vector<QString> out;
    for (int i = 0; i < kSaleLines; ++i) out.push_back(products[next++ % products.size()]);
    return out;
  }

  // Built on the first call. main makes that call after creating the application object and before
  // registering the ratios, so copying and seeding the file stay out of the measured time.
  static Seeded& instance() {
    static Seeded seeded;
    return seeded;
  }
};

// Builds one sale of 75000 piastres: 25000 in cash, for which 30000 was handed over, and the
// remaining 50000 by card with no received amount. The idempotency key is new on each call, so
// every repetition is a sale of its own and not a repeat of an earlier one.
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

// The parameters are built on the calling thread, as in handWrittenSale, so that cost falls on
// both sides alike. Waiting for the job puts the whole sale inside the measured time. Nothing here
// undoes the sale, so the copy grows from run to run.
void engineSale() {
  Seeded& s = Seeded::instance();
  const ProcessSaleParams p = saleParams(s);
  s.db->run([&s, p](AppDatabase& d) { (void)POSLocalDataSource(d, *s.writer).processSale(p); }).waitForFinished();
}

// Reads whose results are thrown away are still issued, because they are part of the work being
// compared. The money row goes in before its tenders, loyalty entry, movements and lines, which
// all carry its id, and one transaction covers the whole, so a sale is stored entirely or not at
// all.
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
          // One lookup for each line, ahead of any write. The quantity and value are read again in
          // the loop further down, just before each pool changes.
          for (const SaleItem& item : p.items) (void)d.selectOne("SELECT id FROM products WHERE id = ? AND is_deleted = 0", {item.productId});
          d.execute("INSERT INTO transactions (id, type, amount, discount, tax, payment_method, idempotency_key, shift_id, "
                    "customer_id, employee_id, created_at, updated_at, is_deleted) "
                    "VALUES (?, 'sale', ?, 0, 0, 'mixed', ?, ?, ?, ?, ?, ?, 0)",
                    {sale, p.total, *p.idempotencyKey, shift, s.customer, s.admin, now, now});
          // Ordinal 0 is the cash part, with change of 30000 - 25000 = 5000. Ordinal 1 is the card
          // part, where `received` is empty, so both received and change are stored as NULL and
          // not as zero.
          for (int64_t ordinal = 0; ordinal < 2; ++ordinal) {
            const TenderPart& part = (*p.tenderParts)[static_cast<size_t>(ordinal)];
            d.execute("INSERT INTO transaction_tenders (id, transaction_id, ordinal, method, amount, received, change, "
                      "created_at, updated_at, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
                      {newUuidV4(), sale, ordinal, part.method, part.amount,
                       part.received ? SqlValue(*part.received) : SqlValue(),
                       part.received ? SqlValue(*part.received - part.amount) : SqlValue(), now, now});
          }
          // The rows are fetched for the cost of the read only; the entry below uses the rate as
          // literals equal to the seeded settings.
          for (const SqlRow& r : d.select("SELECT key, value FROM settings WHERE key LIKE 'loyalty_%'")) (void)r;
          d.execute("INSERT INTO loyalty_entries (id, customer_id, kind, points, money_basis, rate_points_per_unit, "
                    "rate_unit_piastres, transaction_id, employee_id, idempotency_key, created_at) "
                    "VALUES (?, ?, 'earn', ?, ?, 1, 100, ?, ?, ?, ?)",
                    {newUuidV4(), s.customer, p.total / 100, p.total, sale, s.admin, QStringLiteral("loyalty-earn:") + sale, now});
          // Each line reads its pool inside the loop and not in advance. If a product occurs twice
          // in a sale, the second line must start from the quantity and value that the first one
          // left.
          for (const SaleItem& item : p.items) {
            // One id ties the two records of a stock change together: it is the request id and
            // fingerprint of the value event and also the id of the movement.
            const QString requestId = passiveMovementId(StockDirection::outbound, item.productId, sale, "sale");
            const SqlRow pool = *d.selectOne(
                "SELECT quantity, inventory_value_total FROM products WHERE id = ? AND is_deleted = 0", {item.productId});
            const int64_t before = pool.at(0).toInt();
            const int64_t value = pool.at(1).toInt();
            // One unit's share of the pool's value, with any fraction dropped. From the seeded
            // pool this is 250000000000 / 1000000000 = 250, which leaves 999999999 units worth
            // 249999999750, again 250 each. `before` must not be zero.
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
          // The JSON is joined by hand without escaping, which works because the only value put in
          // is a generated UUID.
          d.execute("INSERT INTO audit_logs (id, user_id, action, entity_type, entity_id, new_value, created_at) "
                    "VALUES (?, ?, 'process_sale', 'transaction', ?, ?, ?)",
                    {newUuidV4(), s.admin, sale, QStringLiteral("{\"transaction_id\":\"") + sale + QStringLiteral("\"}"), now});
        });
      })
      .waitForFinished();
}

// The display lookup's values by the C API into plain maps: the names of the users and customers
// the events name, the sessions' labels, the item lines and the membership discount lines, texts in UTF-8.
struct HandDisplay {
  std::unordered_map<std::string, std::string> employees;
  std::unordered_map<std::string, std::string> customers;
  // A session that was found has an entry even when all parts of its label are missing; the label
  // is then an empty string.
  std::unordered_map<std::string, std::string> sessions;
  // Keyed by the id of the money row, with one text for each item in the order the statement
  // returns them. main compares these lists position by position.
  std::unordered_map<std::string, std::vector<std::string>> items;
  // Keyed by the settlement's id. Only settlements with a discount of at least 1 piastre have an
  // entry.
  std::unordered_map<std::string, std::string> memberDiscounts;
};

// NULL becomes an empty string. The text is copied because SQLite's pointer is good only until the
// statement moves on, and the byte count is asked for after the text so that it measures the UTF-8
// form.
std::string columnText(sqlite3_stmt* st, int i) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(st, i))) : std::string();
}

// Prepares the statement, binds the id list to its single parameter if there is one, hands each
// row to `onRow` and finalizes. `onRow` must copy what it wants to keep. SQL that cannot be
// prepared ends the program, so a wrong statement cannot pass as an empty result.
template <class OnRow>
void eachRow(sqlite3* db, const char* sql, const std::string* idSet, OnRow&& onRow) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
  // SQLITE_STATIC means SQLite keeps the pointer and makes no copy, so the string must outlive the
  // loop below. That is why handDisplay holds each list in a named local.
  if (idSet) sqlite3_bind_text(st, 1, idSet->data(), static_cast<int>(idSet->size()), SQLITE_STATIC);
  while (sqlite3_step(st) == SQLITE_ROW) onRow(st);
  sqlite3_finalize(st);
}

// Arabic-Indic digits of `value`, grouped by three with U+066C when `grouped`.
void appendArabicDigits(std::string& out, uint64_t value, bool grouped) {
  // Room for the largest 64-bit value, 18446744073709551615, which has exactly 20 digits.
  char digits[20];
  int count = 0;
  // Digits are collected lowest first. Testing after the body lets zero yield one digit instead of
  // none.
  do {
    digits[count++] = static_cast<char>(value % 10);
    value /= 10;
  } while (value != 0);
  // U+0660 to U+0669 are the bytes D9 A0 to D9 A9, so adding the digit to A0 gives the second
  // byte. `i` is also the number of digits still to come, so 1234567 gets a separator after the 1
  // (i = 6) and after the 4 (i = 3), and none at the end.
  for (int i = count - 1; i >= 0; --i) {
    out += '\xD9';
    out += static_cast<char>(0xA0 + digits[i]);
    if (grouped && i > 0 && i % 3 == 0) out += "\xD9\xAC";
  }
}

// Writes -123456 piastres as a minus sign, 1234 in grouped digits, the decimal separator U+066B,
// then 5 and 6, then the currency sign. The fraction has two digits even when it is zero. Negating
// in unsigned arithmetic keeps the smallest int64_t from overflowing.
void appendMoney(std::string& out, int64_t piastres) {
  const uint64_t magnitude = piastres < 0 ? 0 - static_cast<uint64_t>(piastres) : static_cast<uint64_t>(piastres);
  if (piastres < 0) out += '-';
  appendArabicDigits(out, magnitude / 100, true);
  out += "\xD9\xAB";
  out += '\xD9';
  out += static_cast<char>(0xA0 + magnitude % 100 / 10);
  out += '\xD9';
  out += static_cast<char>(0xA0 + magnitude % 10);
  out += " \xD8\xAC.\xD9\x85";  // " ج.م"
}

// The two members of a settlement's snapshot that the discount line needs, read as the parser goes.
struct DiscountSax : nlohmann::json_sax<nlohmann::json> {
  // `depth` counts the open objects and arrays, and `target` points at the field the next scalar
  // belongs to, or is null. In {"member_discount":500,"x":{"member_discount":9}} the first key is
  // met at depth 1 and stores 500; the second is met at depth 2, gets no target, and the 9 is
  // dropped.
  int depth = 0;
  int64_t* target = nullptr;
  int64_t discount = 0;
  int64_t percent = 0;
  // Stores the value if the last key was a wanted one, then clears the target so that one key
  // takes one value. Scalars that are not integers arrive here as 0. Returning true lets the parse
  // go on.
  bool take(int64_t v) {
    if (target) *target = v;
    target = nullptr;
    return true;
  }
  bool null() override { return take(0); }
  bool boolean(bool) override { return take(0); }
  bool number_integer(number_integer_t v) override { return take(v); }
  bool number_unsigned(number_unsigned_t v) override { return take(static_cast<int64_t>(v)); }
  bool number_float(number_float_t, const string_t&) override { return take(0); }
  bool string(string_t&) override { return take(0); }
  bool binary(binary_t&) override { return take(0); }
  // Clearing the target means a wanted key whose value is an object or array leaves its field
  // unchanged, instead of picking up the first scalar inside.
  bool start_object(std::size_t) override { target = nullptr; return ++depth, true; }
  bool end_object() override { return --depth, true; }
  bool start_array(std::size_t) override { target = nullptr; return ++depth, true; }
  bool end_array() override { return --depth, true; }
  bool key(string_t& k) override {
    // Depth 1 is the outermost object; the same names further in are ignored.
    target = depth != 1 ? nullptr : k == "member_discount" ? &discount : k == "member_discount_percent" ? &percent : nullptr;
    return true;
  }
  // Returning false makes sax_parse report failure, and the settlement then gets no discount line.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

// Each id list travels as one JSON array bound to a single parameter and unpacked by json_each, so
// the SQL text stays the same for any number of ids. An id listed twice still gives one row,
// because IN only tests membership. `db` is the raw handle of the connection, so this must run
// inside a job of that database.
HandDisplay handDisplay(sqlite3* db, const std::vector<QString>& sessions, const std::vector<QString>& eventRows,
                        const std::vector<QString>& employees, const std::vector<QString>& customers) {
  HandDisplay out;
  const std::string employeeSet = ledger::idSet(employees).toText().toStdString();
  eachRow(db, "SELECT id, username FROM users WHERE id IN (SELECT value FROM json_each(?))", &employeeSet,
          [&](sqlite3_stmt* st) { out.employees.emplace(columnText(st, 0), columnText(st, 1)); });
  const std::string customerSet = ledger::idSet(customers).toText().toStdString();
  eachRow(db, "SELECT id, name FROM customers WHERE id IN (SELECT value FROM json_each(?))", &customerSet,
          [&](sqlite3_stmt* st) { out.customers.emplace(columnText(st, 0), columnText(st, 1)); });
  const std::string sessionSet = ledger::idSet(sessions).toText().toStdString();
  eachRow(db, "SELECT id, activity_name, pricing_option_name, customer_name FROM sessions WHERE id IN "
              "(SELECT value FROM json_each(?))",
          &sessionSet, [&](sqlite3_stmt* st) {
            std::string label;
            // Columns 1 to 3 are joined with a middle dot, and NULL or empty parts are passed
            // over. An activity A without a pricing option and with a customer C becomes "A · C",
            // with no doubled separator.
            for (int i = 1; i <= 3; ++i) {
              const auto* part = sqlite3_column_text(st, i);
              if (!part || !*part) continue;
              if (!label.empty()) label += " \xC2\xB7 ";
              label.append(reinterpret_cast<const char*>(part), static_cast<size_t>(sqlite3_column_bytes(st, i)));
            }
            out.sessions.emplace(columnText(st, 0), std::move(label));
          });
  const std::string listed = ledger::idSet(eventRows).toText().toStdString();
  // The unary plus on `type` keeps SQLite from using an index on that column, so the rows are
  // found by their ids and the type is only checked afterwards.
  eachRow(db, "SELECT id, notes FROM transactions WHERE id IN (SELECT value FROM json_each(?)) AND "
              "+type = 'session_settlement'",
          &listed, [&](sqlite3_stmt* st) {
            const std::string notes = columnText(st, 1);
            const size_t marker = notes.find("|settlement_allocations_v1=");
            if (marker == std::string::npos) return;
            DiscountSax sax;
            // 27 is the length of the marker, so parsing starts at the first character of the
            // JSON. It must run to the end of the notes, because trailing text fails the parse. A
            // failed parse, an absent discount or one below 1 gives no line.
            if (!nlohmann::json::sax_parse(notes.begin() + static_cast<std::ptrdiff_t>(marker + 27), notes.end(), &sax) ||
                sax.discount < 1) {
              return;
            }
            std::string line = "\xD8\xAE\xD8\xB5\xD9\x85 \xD8\xA7\xD9\x84\xD8\xB9\xD8\xB6\xD9\x88\xD9\x8A\xD8\xA9 ";  // "خصم العضوية "
            // The sign is written separately, since the digit writer takes an unsigned value. A
            // snapshot without a percentage leaves it at 0, and the line then shows zero percent.
            if (sax.percent < 0) line += '-';
            appendArabicDigits(line, static_cast<uint64_t>(sax.percent < 0 ? -sax.percent : sax.percent), true);
            line += "\xD9\xAA  \xE2\x88\x92";  // "٪", two spaces, "−"
            appendMoney(line, sax.discount);
            out.memberDiscounts.emplace(columnText(st, 0), std::move(line));
          });
  // Gives lines such as "name × 1 — 15.00" for a total of 1500 piastres, in Arabic-Indic digits
  // and followed by the currency sign. The quantity is written without grouping, unlike the money.
  eachRow(db, "SELECT transaction_id, product_name, quantity, total FROM transaction_items WHERE transaction_id IN "
              "(SELECT value FROM json_each(?))",
          &listed, [&](sqlite3_stmt* st) {
            std::string line = columnText(st, 1);
            line += " \xC3\x97 ";  // " × "
            const int64_t quantity = sqlite3_column_int64(st, 2);
            if (quantity < 0) line += '-';
            appendArabicDigits(line, static_cast<uint64_t>(quantity < 0 ? -quantity : quantity), false);
            line += " \xE2\x80\x94 ";  // " — "
            appendMoney(line, sqlite3_column_int64(st, 3));
            out.items[columnText(st, 0)].push_back(std::move(line));
          });
  return out;
}

// Loads the day's events and then the names for exactly those events, in one job. The result adds
// the number of events to the number of item lists; it is a different count from the one
// handWrittenPage returns, so the two need not be equal.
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
// tender parts, entries and packages of the set; then the names of the users and customers the
// listed rows name (as the lookup reads them), the sessions' labels, the settlements' notes and the item lines.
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
        std::vector<QString> employees;    // the users and customers the listed events name
        std::vector<QString> customers;
        // One money row can be reached by several of the reads below, for instance as a row of the
        // day and as the settlement of a session that ended that day. This set keeps it to one
        // place in `ids` and one count.
        QSet<QString> known;
        // Adds new money rows to the working set and notes where they lead: mixed payments to
        // their tender parts, returns to their original, settlements to their session. It reads
        // columns 0 to 3 by position.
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
        // The order of the columns is relied on below: `take` uses 0 to 3, and the loop over the
        // day uses 10 for the employee and 11 for the customer.
        const char* columns = "SELECT t.id, t.payment_method, t.original_sale_id, t.session_id, t.type, t.amount, t.tax, "
                              "t.discount, t.idempotency_key, t.notes, t.employee_id, t.customer_id, t.created_at FROM ";
        const std::string in = " IN (SELECT value FROM json_each(?))";
        // One transaction makes every read in it see the same state of the file. The order inside
        // matters as well, since each step looks up ids that the earlier ones collected.
        d.transaction([&] {
          const SqlArgs window{SqlValue(range.start), SqlValue(range.end)};
          const std::vector<SqlRow> day = d.select(
              std::string(columns) + "transactions t WHERE julianday(t.created_at) BETWEEN julianday(?) AND julianday(?) "
              "AND t.is_deleted = 0", window);
          for (const SqlRow& r : day) {
            eventRows.push_back(r.at(0).toText());
            if (!r.at(10).isNull()) employees.push_back(r.at(10).toText());
            if (!r.at(11).isNull()) customers.push_back(r.at(11).toText());
          }
          take(day);
          for (const SqlRow& r : d.select("SELECT * FROM sessions WHERE julianday(end_time) BETWEEN julianday(?) AND "
                                          "julianday(?) AND +status = 'completed' AND is_deleted = 0",
                                          window)) {
            sessions.push_back(r.at(0).toText());
            ++rows;
          }
          // A session that ended on the day may have its settlement recorded on another, so
          // settlements are found through the session's end time and not through their own date.
          take(d.select(std::string(columns) + "sessions s JOIN transactions t ON t.session_id = s.id AND "
                        "+t.type = 'session_settlement' AND t.is_deleted = 0 WHERE julianday(s.end_time) BETWEEN "
                        "julianday(?) AND julianday(?) AND +s.status = 'completed' AND s.is_deleted = 0",
                        window));
          // Both statements give the transaction first and the session second, so one loop serves
          // them. The ids only go on the lists to follow; the rows they name may lie outside the
          // day.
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
          // Follows the collected ids one step. An original that names a further original puts it
          // on `pointedAt`, but the list is not read again.
          take(d.select(std::string(columns) + "transactions t WHERE t.id" + in + " AND t.is_deleted = 0", {ledger::idSet(pointedAt)}));
          // Sessions the set names beyond the day's, with their settlements.
          const QSet<QString> ended(sessions.begin(), sessions.end());
          // Sessions named by a row but not among those that ended on the day. An id may occur
          // here more than once, which the IN test tolerates.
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
          // From here on the list covers both kinds, so the loyalty entries, package entries and
          // labels are read for the extra sessions too.
          sessions.insert(sessions.end(), extra.begin(), extra.end());
          // What returns or corrects a row of the set: by its original, or by the keys that name it.
          const SqlArgs set{ledger::idSet(ids)};
          // `set` is fixed before this read and the two after it, so a return found by one of them
          // is not itself searched for returns.
          take(d.select(std::string(columns) + "transactions t WHERE t.original_sale_id" + in + " AND t.is_deleted = 0", set));
          // Each id is turned into the two complete keys that could name it, so the match is by
          // equality on the key and not by a search within the text.
          take(d.select(std::string(columns) + "json_each(?) j JOIN transactions t ON t.idempotency_key IN "
                        "('settlement-reversal:' || j.value, 'tournament-refund:' || j.value) WHERE +t.type = 'return' "
                        "AND t.is_deleted = 0", set));
          // ';' is the character straight after ':' in ASCII, so the range from
          // "settlement-credit-note:ID:" to "settlement-credit-note:ID;" holds just the keys that
          // start with the first text and go on, such as one ending in "ID:1". Written as a range,
          // the prefix match can use an index on the key.
          take(d.select(std::string(columns) + "json_each(?) j JOIN transactions t ON t.idempotency_key > "
                        "'settlement-credit-note:' || j.value || ':' AND t.idempotency_key < 'settlement-credit-note:' || "
                        "j.value || ';' WHERE +t.type = 'return' AND t.is_deleted = 0", set));
          // Built anew, because the three reads above may have added returns to `ids`.
          const SqlArgs all{ledger::idSet(ids)};
          const SqlArgs sessionSet{ledger::idSet(sessions)};
          rows += d.select("SELECT * FROM transaction_tenders WHERE transaction_id" + in, {ledger::idSet(mixed)}).size();
          rows += d.select("SELECT * FROM loyalty_entries WHERE transaction_id" + in + " AND kind = 'redeem'", all).size();
          rows += d.select("SELECT * FROM loyalty_entries WHERE session_id" + in + " AND kind = 'redeem'", sessionSet).size();
          std::vector<QString> packages;
          for (const auto& [sql, args] : {std::pair{"SELECT * FROM package_entries WHERE transaction_id" + in, all},
                                          std::pair{"SELECT * FROM package_entries WHERE session_id" + in, sessionSet}}) {
            for (const SqlRow& r : d.select(sql, args)) {
              // at(1) goes by the table's own column order under SELECT *, so the package id must
              // remain the second column of package_entries.
              packages.push_back(r.at(1).toText());
              ++rows;
            }
          }
          rows += d.select("SELECT id, customer_id FROM customer_packages WHERE id" + in, {ledger::idSet(packages)}).size();
        });
        // The names and lines beside the listed events, as the page shows them.
        const HandDisplay display = handDisplay(d.connection().handle(), sessions, eventRows, employees, customers);
        // Adds one for each money row that has items, not one for each item line.
        rows += display.employees.size() + display.customers.size() + display.sessions.size() +
                display.items.size() + display.memberDiscounts.size();
        return rows;
      })
      .result();
}

}  // namespace

// Seeds the copy, checks that the two display lookups agree, runs each page once for the printed
// counts, and only then registers the two ratios and runs them.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  Seeded& s = Seeded::instance();
  // Both sides must show the same names and lines, or the figure compares different work.
  const bool same = s.db
                        ->run([range = s.busyDay](AppDatabase& d) {
                          const MoneyEventPage page = MoneyEventProjection(d).load(range.start, range.end);
                          const SalesHistoryDisplayData names = SalesHistoryDisplayData::read(d, page.events());
                          std::vector<QString> sessions;
                          std::vector<QString> listed;
                          std::vector<QString> employees;
                          std::vector<QString> customers;
                          for (const MoneyEvent& e : page.events()) {
                            if (e.sessionId) sessions.push_back(*e.sessionId);
                            if (e.sourceType == QLatin1String("transaction")) listed.push_back(e.sourceId);
                            if (e.employeeId) employees.push_back(*e.employeeId);
                            if (e.customerId) customers.push_back(*e.customerId);
                          }
                          // The hand-written lookup gets the ids of the projection's own events,
                          // so this compares the texts for one and the same set of rows.
                          const HandDisplay hand = handDisplay(d.connection().handle(), sessions, listed, employees, customers);
                          // With equal sizes, finding every key of `a` in `b` with the same text
                          // is enough to show the maps equal. Texts are compared as UTF-8.
                          const auto sameMap = [](const QHash<QString, QString>& a, const std::unordered_map<std::string, std::string>& b) {
                            if (static_cast<size_t>(a.size()) != b.size()) return false;
                            for (auto it = a.cbegin(); it != a.cend(); ++it) {
                              const auto found = b.find(it.key().toStdString());
                              if (found == b.end() || found->second != it.value().toStdString()) return false;
                            }
                            return true;
                          };
                          bool itemsSame = static_cast<size_t>(names.items.size()) == hand.items.size();
                          // `itemsSame` is part of both loop conditions, so the comparison stops
                          // at the first difference and does not index a list whose length
                          // differs.
                          for (auto it = names.items.cbegin(); itemsSame && it != names.items.cend(); ++it) {
                            const auto found = hand.items.find(it.key().toStdString());
                            itemsSame = found != hand.items.end() && found->second.size() == it->size();
                            for (size_t i = 0; itemsSame && i < it->size(); ++i) itemsSame = (*it)[i].toStdString() == found->second[i];
                          }
                          std::printf("%lld member discounts, %lld item lists\n", static_cast<long long>(names.memberDiscounts.size()),
                                      static_cast<long long>(names.items.size()));
                          return sameMap(names.employees, hand.employees) && sameMap(names.customers, hand.customers) &&
                                 sameMap(names.sessions, hand.sessions) && sameMap(names.memberDiscounts, hand.memberDiscounts) &&
                                 itemsSame;
                        })
                        .result();
  // Leaves with an error before anything is measured, so no ratio is reported for sides that show
  // different texts.
  if (!same) {
    std::fprintf(stderr, "the hand-written display values differ from the program's\n");
    return 1;
  }
  std::printf("busiest day %s: %zu projected events and lines, %zu rows read by hand\n",
              qPrintable(s.busyDay.start.toQDateTime().date().toString(Qt::ISODate)), enginePage(), handWrittenPage());
  // Pushes the lines above out of the buffer before the long measurements begin.
  std::fflush(stdout);
  // Both sides write to the same copy and draw on the same product counter, so the tables they
  // insert into grow for both alike.
  registerRatio(
      "50-line sale (cash + card, a customer): POSLocalDataSource / hand-written SQL",
      [] { return RatioSides{engineSale, handWrittenSale}; }, RatioOptions{.repetitions = 9, .minSeconds = 0.5, .target = 1.5});
  registerRatio(
      "sales history first page of the busiest day with its display lookup / hand-written SQL",
      [] { return RatioSides{[] { (void)enginePage(); }, [] { (void)handWrittenPage(); }}; },
      RatioOptions{.repetitions = 9, .minSeconds = 0.5, .target = 1.5});
  return runRatioBenchmarks(argc, argv);
}
