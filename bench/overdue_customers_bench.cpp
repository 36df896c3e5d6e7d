// The overdue customers list over 200,000 on-account sales and debt collections of 20,000
// customers, through the credit due-dates repository (the acting user's right read afresh, one
// read of the qualifying money rows and one of the customers, grouped by merge family and aged
// in memory), against the same two reads in hand-written SQL on the same file.

#include "core/database/app_database.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"
#include "features/customers/data/repositories/credit_due_dates_repository_impl.h"
#include "ratio_runner.h"
#include "support/generated_bench_file.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <random>

namespace {

using namespace orvanta;

constexpr int64_t kCustomers = 20000;
constexpr int64_t kOnAccountRows = 200000;
const DateTime kNow = DateTime::local(2025, 1, 15, 12);

// The generator's lounge with 20,000 customers, then 200,000 on-account charges (two in three
// with a due date 7 to 60 days on) and collections spread over the year before kNow; a few
// customers merged into others.
std::shared_ptr<AppDatabase> overdueFile() {
  LoungeDataOptions options;
  options.moneyRows = 20000;
  options.customers = kCustomers;
  return generatedBenchFile(QStringLiteral("overdue_%1.db").arg(kOnAccountRows), options, [](AppDatabase& d) {
    std::vector<QString> customers;
    for (const SqlRow& row : d.select("SELECT id FROM customers ORDER BY id")) customers.push_back(row.at(0).toText());
    const QString employee = d.selectOne("SELECT id FROM users LIMIT 1")->at(0).toText();
    std::mt19937_64 random(20250115);
    d.transaction([&] {
      for (size_t i = 0; i + 1 < customers.size(); i += 97) {
        d.execute("UPDATE customers SET merged_into_id = ?, is_deleted = 1 WHERE id = ?", {customers[i + 1], customers[i]});
      }
      const DateTime first = kNow.addDays(-365);
      for (int64_t n = 0; n < kOnAccountRows; ++n) {
        const QString& customer = customers[random() % customers.size()];
        const DateTime at = first.addSeconds(static_cast<int64_t>(random() % (365LL * 24 * 3600)));
        const bool collection = random() % 4 == 0;
        const int64_t amount = 500 + static_cast<int64_t>(random() % 20000);
        const std::optional<DateTime> due =
            !collection && random() % 3 != 0 ? std::optional(at.addDays(7 + static_cast<int>(random() % 54))) : std::nullopt;
        d.execute("INSERT INTO transactions (id, type, amount, payment_method, customer_id, due_at, employee_id, "
                  "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {newUuidV4(),
                   collection ? QStringLiteral("debt_collection") : QStringLiteral("sale"), amount,
                   collection ? QStringLiteral("cash") : QStringLiteral("on_account"), customer, due, employee, at, at});
      }
    });
  });
}

// The same two reads, written by hand, each value taken out of its row.
size_t handWritten(AppDatabase& d) {
  size_t values = 0;
  for (const SqlRow& row :
       d.select("SELECT id, type, amount, payment_method, created_at, due_at, customer_id FROM transactions "
                "WHERE is_deleted = 0 AND customer_id IS NOT NULL AND (type = 'debt_collection' OR payment_method = 'on_account')")) {
    values += static_cast<size_t>(row.size());
  }
  for (const SqlRow& row : d.select("SELECT id, name, phone, merged_into_id, is_deleted FROM customers")) {
    values += static_cast<size_t>(row.size());
  }
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  auto db = overdueFile();
  auto repository = std::make_shared<CreditDueDatesRepositoryImpl>(db);
  const QString actor =
      db->run([](AppDatabase& d) { return d.selectOne("SELECT id FROM users WHERE role = 'admin' AND is_deleted = 0 LIMIT 1")->at(0).toText(); })
          .result();
  const auto rows = repository->overdueCustomers(actor, kNow).result();
  if (rows.isFailure()) {
    std::printf("overdue list failed: %s\n", rows.failure().toString().toUtf8().constData());
    return 1;
  }
  const int64_t rowsRead =
      db->run([](AppDatabase& d) {
          return d.selectOne("SELECT COUNT(*) FROM transactions WHERE is_deleted = 0 AND customer_id IS NOT NULL AND "
                             "(type = 'debt_collection' OR payment_method = 'on_account')")->at(0).toInt();
        }).result();
  std::printf("%zu overdue customers from %lld qualifying money rows\n", rows.value().size(),
              static_cast<long long>(rowsRead));
  registerRatio("overdue customers / the same two reads in hand-written SQL (200,000 rows, 20,000 customers)", [db, repository, actor] {
    return RatioSides{[repository, actor] { (void)repository->overdueCustomers(actor, kNow).result(); },
                      [db] { (void)db->run([](AppDatabase& d) { return handWritten(d); }).result(); }};
  }, RatioOptions{.repetitions = 7, .minSeconds = 1.0, .target = 2.0});
  return runRatioBenchmarks(argc, argv);
}
