// One keystroke of the customers search over 50,000 customers, through the customer repository
// (the acting user's right read afresh, the register's search, rows mapped to customers), against
// the same right read by hand and one SQL scan with LIKE over name and phone on the same file: a
// three-letter name fragment, and four digits of a phone.

#include "core/database/app_database.h"
#include "core/utils/logger.h"
#include "features/customers/data/datasources/customer_merge_service.h"
#include "features/customers/data/datasources/customers_local_data_source.h"
#include "features/customers/data/repositories/customer_repository_impl.h"
#include "ratio_runner.h"
#include "support/generated_bench_file.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

using namespace orvanta;

constexpr int64_t kCustomers = 50000;

// The generator's customers renamed from a list of first and family names and given varied
// phones, so a fragment matches a realistic share of them.
std::shared_ptr<AppDatabase> customersFile() {
  return generatedBenchFile(QStringLiteral("customers_%1.db").arg(kCustomers), yearsOfALounge(20000, kCustomers), [](AppDatabase& d) {
    const QStringList first = {QStringLiteral("أحمد"), QStringLiteral("محمد"), QStringLiteral("منى"),
                               QStringLiteral("سارة"), QStringLiteral("يوسف"), QStringLiteral("عمر"),
                               QStringLiteral("ليلى"), QStringLiteral("كريم"), QStringLiteral("نور"),
                               QStringLiteral("هدى"), QStringLiteral("خالد"), QStringLiteral("ياسمين")};
    const QStringList family = {QStringLiteral("حسن"), QStringLiteral("علي"), QStringLiteral("إبراهيم"),
                                QStringLiteral("سعيد"), QStringLiteral("عبد الله"), QStringLiteral("مصطفى"),
                                QStringLiteral("فاروق"), QStringLiteral("شريف"), QStringLiteral("عادل")};
    d.transaction([&] {
      int64_t n = 0;
      for (const SqlRow& row : d.select("SELECT id FROM customers ORDER BY id")) {
        const QString name = first[n % first.size()] + QLatin1Char(' ') + family[(n / 7) % family.size()] +
                             QLatin1Char(' ') + QString::number(n);
        const QString phone = QStringLiteral("01%1").arg((n * 7919 + 12345) % 1000000000, 9, 10, QLatin1Char('0'));
        d.execute("UPDATE customers SET name = ?, phone = ? WHERE id = ?", {name, phone, row.at(0).toText()});
        ++n;
      }
    });
  });
}

struct Search {
  std::shared_ptr<AppDatabase> db;
  std::shared_ptr<CustomerRepositoryImpl> repository;
  QString actor;
};

// The register's own algorithm by hand: the actor's right read afresh (the account and its
// grants), then every active customer scanned once, most recent visit first, for the fragment in
// the name or the phone, each match's customer columns read. Every match is listed, so the scan
// is the cost on both sides.
size_t handWritten(AppDatabase& d, const QString& actor, const QString& query) {
  (void)d.selectOne("SELECT role, is_active FROM users WHERE id = ? AND is_deleted = 0", {actor});
  (void)d.select("SELECT permission, granted FROM user_permission_grants WHERE user_id = ?", {actor});
  const QString pattern = QLatin1Char('%') + query + QLatin1Char('%');
  return d.select("SELECT id, name, phone, email, notes, birth_date, credit_enabled, credit_limit, loyalty_points, "
                  "free_minutes_balance, created_at, updated_at FROM customers WHERE is_deleted = 0 AND "
                  "(name LIKE ? OR phone LIKE ?) ORDER BY last_visit_at DESC NULLS LAST",
                  {pattern, pattern})
      .size();
}

void registerSearch(const std::shared_ptr<Search>& s, const char* label, const QString& query) {
  const size_t found = s->repository->search(s->actor, query).result().value().size();
  const size_t expected = s->db->run([s, query](AppDatabase& d) { return handWritten(d, s->actor, query); }).result();
  std::printf("%s: %zu customers found (hand-written SQL: %zu)\n", label, found, expected);
  registerRatio(std::string("customer search, ") + label + " / hand-written SQL (50,000 customers)", [s, query] {
    return RatioSides{[s, query] { (void)s->repository->search(s->actor, query).result(); },
                      [s, query] { s->db->run([s, query](AppDatabase& d) { return handWritten(d, s->actor, query); }).waitForFinished(); }};
  }, RatioOptions{.repetitions = 9, .minSeconds = 0.3, .target = 1.5});
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  auto s = std::make_shared<Search>();
  s->db = customersFile();
  s->repository = std::make_shared<CustomerRepositoryImpl>(s->db, std::make_shared<CustomersLocalDataSource>(nullptr),
                                                          std::make_shared<CustomerMergeService>(nullptr));
  s->actor = s->db->run([](AppDatabase& d) {
                    return d.selectOne("SELECT id FROM users WHERE role = 'employee' AND is_deleted = 0 LIMIT 1")->at(0).toText();
                  }).result();
  registerSearch(s, "three-letter name fragment", QStringLiteral("حمد"));
  registerSearch(s, "four digits", QStringLiteral("4567"));
  return runRatioBenchmarks(argc, argv);
}
