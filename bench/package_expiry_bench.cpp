// The start-up sweep of prepaid packages over 100,000 sold packages of which 1,000 are due,
// through the package repository's sweep (one transaction: the due rows read, each package's entries
// folded, its expiry entry written and its status set), against hand-written SQL that writes the
// same entries and statuses in one transaction. Each side runs inside a transaction that is
// rolled back afterwards, so every run finds the same 1,000 due packages.

#include "core/database/app_database.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"
#include "core/database/ledgers/package_ledger.h"
#include "ratio_runner.h"
#include "support/lounge_data_generator.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <memory>
#include <random>

namespace {

using namespace orvanta;

constexpr int64_t kPackages = 100000;
constexpr int64_t kDue = 1000;
const DateTime kNow = DateTime::local(2025, 1, 15, 12);

class FixedClock final : public Clock {
 public:
  [[nodiscard]] QDateTime now() const override { return kNow.toQDateTime(); }
};

// The generator's lounge, then 100,000 package sales: every hundredth package expired before
// kNow, the others valid after it or without expiry; a third of them partly used.
std::shared_ptr<AppDatabase> packagesFile() {
  const QString path = QString::fromStdString(benchScratchFolder()) + QStringLiteral("/package_expiry_%1.db").arg(kPackages);
  const bool exists = QFile::exists(path);
  auto db = AppDatabase::overFile(path);
  if (exists) return db;
  db->run([](AppDatabase& d) {
      (void)generateLoungeData(d, yearsOfALounge(5000, 5000));
      std::vector<QString> customers;
      for (const SqlRow& row : d.select("SELECT id FROM customers WHERE is_deleted = 0 ORDER BY id")) customers.push_back(row.at(0).toText());
      const QString employee = d.selectOne("SELECT id FROM users LIMIT 1")->at(0).toText();
      const QString plan = newUuidV4();
      const QString definition = newUuidV4();
      std::mt19937_64 random(20250115);
      d.transaction([&] {
        d.execute("INSERT INTO pricing_plans (id, name, hourly_rate, created_at, updated_at) VALUES (?, 'ساعة', 4000, ?, ?)",
                  {plan, kNow, kNow});
        d.execute("INSERT INTO package_definitions (id, name, pricing_plan_id, minutes, price, validity_days, created_at, "
                  "updated_at) VALUES (?, 'باقة 10 ساعات', ?, 600, 30000, 30, ?, ?)",
                  {definition, plan, kNow, kNow});
        for (int64_t n = 0; n < kPackages; ++n) {
          const QString& customer = customers[random() % customers.size()];
          const bool due = n % (kPackages / kDue) == 0;
          const DateTime sold = kNow.addSeconds(-static_cast<int64_t>(random() % (60LL * 86400)) - (due ? 31LL * 86400 : 0));
          const std::optional<DateTime> expires =
              due ? std::optional(kNow.addSeconds(-1 - static_cast<int64_t>(random() % 86400)))
                  : (n % 3 == 0 ? std::nullopt : std::optional(kNow.addSeconds(1 + static_cast<int64_t>(random() % (30LL * 86400)))));
          const QString sale = newUuidV4();
          const QString package = newUuidV4();
          d.execute("INSERT INTO transactions (id, type, amount, payment_method, idempotency_key, customer_id, employee_id, "
                    "notes, created_at, updated_at) VALUES (?, 'package_sale', 30000, 'card', ?, ?, ?, 'بيع باقة', ?, ?)",
                    {sale, QStringLiteral("package-sale:") + newUuidV4(), customer, employee, sold, sold});
          d.execute("INSERT INTO customer_packages (id, customer_id, definition_id, name_snapshot, pricing_plan_id, "
                    "pricing_option_name_snapshot, total_minutes, price_paid, sale_transaction_id, expires_at, status, "
                    "created_at, updated_at) VALUES (?, ?, ?, 'باقة 10 ساعات', ?, 'ساعة', 600, 30000, ?, ?, 'active', ?, ?)",
                    {package, customer, definition, plan, sale, expires, sold, sold});
          if (n % 3 == 1 || due) {
            d.execute("INSERT INTO package_entries (id, customer_package_id, kind, minutes, value, employee_id, "
                      "idempotency_key, created_at) VALUES (?, ?, 'usage', 120, 6000, ?, ?, ?)",
                      {newUuidV4(), package, employee, QStringLiteral("bench-usage:") + package, sold});
          }
        }
      });
    }).waitForFinished();
  return db;
}

// The same writes by hand: the due rows with what is left of each, one expiry entry for each
// with something left, and the statuses.
size_t handWritten(AppDatabase& d) {
  const DateTime now = kNow;
  size_t written = 0;
  const auto due = d.select(
      "SELECT p.id, p.total_minutes, p.price_paid, "
      "(SELECT COALESCE(SUM(CASE e.kind WHEN 'usage' THEN e.minutes WHEN 'usage_reversal' THEN -e.minutes ELSE 0 END), 0) "
      " FROM package_entries e WHERE e.customer_package_id = p.id), "
      "(SELECT COALESCE(SUM(e.value), 0) FROM package_entries e WHERE e.customer_package_id = p.id) "
      "FROM customer_packages p "
      "WHERE p.status IN ('active', 'used_up') AND p.expires_at IS NOT NULL AND julianday(p.expires_at) < julianday(?)",
      {now});
  for (const SqlRow& row : due) {
    const QString id = row.at(0).toText();
    const int64_t minutesLeft = std::max<int64_t>(row.at(1).toInt() - row.at(3).toInt(), 0);
    const int64_t valueLeft = row.at(2).toInt() - row.at(4).toInt();
    if (minutesLeft > 0 || valueLeft > 0) {
      d.execute("INSERT INTO package_entries (id, customer_package_id, kind, minutes, value, idempotency_key, created_at) "
                "VALUES (?, ?, 'expiry', ?, ?, ?, ?)",
                {newUuidV4(), id, -minutesLeft, std::max<int64_t>(valueLeft, 0), QStringLiteral("pkg-expiry:") + id, now});
    }
    d.execute("UPDATE customer_packages SET status = 'expired', updated_at = ? WHERE id = ?", {now, id});
    ++written;
  }
  return written;
}

struct RolledBack {};

// Runs `work` on the worker inside a transaction that is rolled back afterwards.
template <class Work>
auto rolledBack(AppDatabase& db, Work work) {
  return db.run([work](AppDatabase& d) {
    std::invoke_result_t<Work, AppDatabase&> result{};
    try {
      d.transaction([&] {
        result = work(d);
        throw RolledBack{};
      });
    } catch (const RolledBack&) {
    }
    return result;
  }).result();
}

// The repository's sweep: its own transaction (a savepoint here) around the ledger's expiry of
// every due package.
int sweep(AppDatabase& d, const std::shared_ptr<const Clock>& clock) {
  return d.transaction([&] { return PackageLedger(d, clock).expireDue(); });
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  auto db = packagesFile();
  std::shared_ptr<const Clock> clock = std::make_shared<FixedClock>();
  const int expired = rolledBack(*db, [clock](AppDatabase& d) { return sweep(d, clock); });
  const size_t byHand = rolledBack(*db, [](AppDatabase& d) { return handWritten(d); });
  std::printf("the sweep expired %d packages, the hand-written SQL %zu, of %lld sold\n", expired, byHand,
              static_cast<long long>(kPackages));
  if (expired != static_cast<int>(kDue) || byHand != static_cast<size_t>(kDue)) return 1;
  registerRatio("package expiry sweep / the same writes in hand-written SQL (100,000 packages, 1,000 due)", [db, clock] {
    return RatioSides{[db, clock] { (void)rolledBack(*db, [clock](AppDatabase& d) { return sweep(d, clock); }); },
                      [db] { (void)rolledBack(*db, [](AppDatabase& d) { return handWritten(d); }); }};
  }, RatioOptions{.repetitions = 7, .minSeconds = 1.0, .target = 2.0});
  return runRatioBenchmarks(argc, argv);
}
