// The overdue customers list over 200,000 on-account sales and debt collections of 20,000
// customers, through the credit due-dates repository (the acting user's right read afresh, one
// read of the qualifying money rows and one of the customers, grouped by merge family and aged
// in memory), against the same right, reads and ageing written by hand on the same file.

#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"
#include "features/customers/data/repositories/credit_due_dates_repository_impl.h"
#include "features/customers/domain/entities/debt_aging.h"
#include "ratio_runner.h"
#include "support/generated_bench_file.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

using namespace orvanta;

// Fills a generated database with customer debts and times two ways of listing who is overdue. The
// program first runs the repository and the hand-written function once each and prints their
// counts side by side with the number of qualifying money rows, then registers the pair as a
// ratio. Both sides use the same database, acting user and fixed date, so they age the same debts.
// The hand-written side turns money rows into charges and payments per merge family, lets payments
// use up the charges, and keeps what is left past its due date.
constexpr int64_t kCustomers = 20000;
constexpr int64_t kOnAccountRows = 200000;
// Fixed rather than read from the clock: the rows are dated backwards from it and aged against it,
// so the overdue set doesn't depend on the day of the run.
const DateTime kNow = DateTime::local(2025, 1, 15, 12);

// The generator's lounge with 20,000 customers, then 200,000 on-account charges (two in three
// with a due date 7 to 60 days on) and collections spread over the year before kNow; a few
// customers merged into others.
std::shared_ptr<AppDatabase> overdueFile() {
  return generatedBenchFile(QStringLiteral("overdue_%1.db").arg(kOnAccountRows), yearsOfALounge(20000, kCustomers), [](AppDatabase& d) {
    std::vector<QString> customers;
    for (const SqlRow& row : d.select("SELECT id FROM customers ORDER BY id")) customers.push_back(row.at(0).toText());
    const QString employee = d.selectOne("SELECT id FROM users LIMIT 1")->at(0).toText();
    // The constant seed gives the same sequence of draws for each generation; the row ids come
    // from newUuidV4 instead.
    std::mt19937_64 random(20250115);
    // One transaction around the merges and the 200,000 inserts, so SQLite commits once instead of
    // once per statement.
    d.transaction([&] {
      // Customers 0, 97, 194 and so on are merged into the next one. A target's index is never a
      // multiple of 97, so these chains are one link long. The bound on i + 1 keeps the target
      // inside the vector.
      for (size_t i = 0; i + 1 < customers.size(); i += 97) {
        d.execute("UPDATE customers SET merged_into_id = ?, is_deleted = 1 WHERE id = ?", {customers[i + 1], customers[i]});
      }
      const DateTime first = kNow.addDays(-365);
      for (int64_t n = 0; n < kOnAccountRows; ++n) {
        // Drawn from all customers, merged ones included, so some families hold rows under more
        // than one customer id.
        const QString& customer = customers[random() % customers.size()];
        const DateTime at = first.addSeconds(static_cast<int64_t>(random() % (365LL * 24 * 3600)));
        const bool collection = random() % 4 == 0;
        const int64_t amount = 500 + static_cast<int64_t>(random() % 20000);
        // A late charge may fall due after kNow: one made on 10 January 2025 is due on 17 January
        // at the earliest, so it is unpaid without being overdue.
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

// The same work by hand: the actor's right read afresh (the account and its grants), the same
// two reads, each money row's debt change, the customers' merge chains followed to their root,
// and each family's charges paid oldest first by its payments, the rest aged by calendar days past
// due; the families with overdue debt, oldest due date first.
size_t handWritten(AppDatabase& d, const QString& actor, const DateTime& now) {
  (void)d.selectOne("SELECT role, is_active FROM users WHERE id = ? AND is_deleted = 0", {actor});
  (void)d.select("SELECT permission, granted FROM user_permission_grants WHERE user_id = ?", {actor});
  struct Charge {
    DateTime at;
    QString id;
    int64_t amount;
    std::optional<DateTime> due;
  };
  struct Family {
    std::vector<Charge> charges;
    // A positive total, even though payments arrive as negative changes.
    int64_t paid = 0;
  };
  struct Person {
    QString name;
    std::optional<QString> phone, mergedInto;
    bool deleted;
  };
  QHash<QString, Person> people;
  // Deleted customers are read too, because a merged customer is marked deleted and its chain must
  // still be followed from it.
  for (const SqlRow& row : d.select("SELECT id, name, phone, merged_into_id, is_deleted FROM customers")) {
    people.insert(row.at(0).toText(), {row.at(1).toText(), row.at(2).isNull() ? std::nullopt : std::optional(row.at(2).toText()),
                                       row.at(3).isNull() ? std::nullopt : std::optional(row.at(3).toText()), row.at(4).toBool()});
  }
  QHash<QString, QString> rootOf;
  // Gives nothing for an unknown customer or a chain that loops back on itself; the caller then
  // skips the row. With A merged into B, the walk moves from A to B, stops there and stores B as
  // the root of A, so A's later rows cost one lookup.
  auto root = [&](const QString& id) -> std::optional<QString> {
    if (const auto known = rootOf.constFind(id); known != rootOf.constEnd()) return *known;
    QString at = id;
    QSet<QString> seen;
    while (true) {
      const auto person = people.constFind(at);
      if (person == people.constEnd() || seen.contains(at)) return std::nullopt;
      seen.insert(at);
      if (!person->mergedInto) break;
      at = *person->mergedInto;
    }
    rootOf.insert(id, at);
    return at;
  };
  QHash<QString, Family> families;
  // The money rows streamed, as the ledger reads them.
  PreparedStatement& statement = d.connection().statement(
      "SELECT id, type, amount, payment_method, created_at, due_at, customer_id FROM transactions "
      "WHERE is_deleted = 0 AND customer_id IS NOT NULL AND (type = 'debt_collection' OR payment_method = 'on_account')");
  while (statement.step()) {
    const QString type = statement.column(1).toText();
    const int64_t amount = statement.column(2).toInt();
    const bool onAccount = statement.column(3).toText() == QLatin1String("on_account");
    // Positive adds debt, negative pays it off: an on-account sale of 3000 gives 3000, a
    // collection of 1000 gives -1000 whichever sign was stored. Other on-account types stay at 0
    // and are skipped.
    int64_t change = 0;
    if (onAccount && (type == QLatin1String("sale") || type == QLatin1String("session_settlement"))) change = amount;
    if (type == QLatin1String("debt_collection") || (onAccount && type == QLatin1String("return"))) change = -std::abs(amount);
    if (change == 0) continue;
    const std::optional<QString> family = root(statement.column(6).toText());
    if (!family) continue;
    Family& f = families[*family];
    if (change < 0) {
      f.paid -= change;
    } else {
      const SqlValue due = statement.column(5);
      f.charges.push_back({statement.column(4).toDateTime(), statement.column(0).toText(), change,
                           due.isNull() ? std::nullopt : std::optional(due.toDateTime())});
    }
  }
  statement.reset();
  struct Overdue {
    QString id;
    int64_t amount;
    DateTime oldest;
  };
  std::vector<Overdue> overdue;
  for (auto it = families.begin(); it != families.end(); ++it) {
    // Only the root's own deleted flag counts here; a deleted member merged into a live root still
    // contributes its charges and payments.
    if (people.value(it.key()).deleted) continue;
    std::vector<Charge>& charges = it->charges;
    // Payments settle charges by creation time, not by due date; the id breaks ties so the order
    // is fully determined.
    std::sort(charges.begin(), charges.end(), [](const Charge& a, const Charge& b) { return a.at != b.at ? a.at < b.at : a.id < b.id; });
    int64_t pool = it->paid, late = 0;
    std::optional<DateTime> oldest;
    for (const Charge& c : charges) {
      // With 4000 paid against charges of 3000 and then 2000, the first takes 3000 and the second
      // the remaining 1000, leaving 1000 owed. The pool is reduced before the checks below, so
      // charges without a due date or not yet due use up payments as well.
      const int64_t applied = std::min(pool, c.amount);
      pool -= applied;
      // A charge due today is zero days past due and doesn't count as overdue yet.
      if (c.amount == applied || !c.due || calendarDaysBetween(*c.due, now) <= 0) continue;
      late += c.amount - applied;
      // The earliest due date needn't belong to the earliest charge: one made on day 1 with 60
      // days falls due on day 61, one made on day 10 with 7 days on day 17.
      if (!oldest || *c.due < *oldest) oldest = c.due;
    }
    if (late >= 1 && oldest) overdue.push_back({it.key(), late, *oldest});
  }
  std::sort(overdue.begin(), overdue.end(), [](const Overdue& a, const Overdue& b) { return a.oldest != b.oldest ? a.oldest < b.oldest : a.id < b.id; });
  return overdue.size();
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
  // Run once before any timing, because the timed call discards its outcome and a failing list
  // would otherwise be measured as if it were work done.
  const auto rows = repository->overdueCustomers(actor, kNow).result();
  if (rows.isFailure()) {
    std::printf("overdue list failed: %s\n", rows.failure().toString().toUtf8().constData());
    return 1;
  }
  // Uses the same conditions as the hand-written read, so the printed figure is the number of rows
  // that read steps through.
  const int64_t rowsRead =
      db->run([](AppDatabase& d) {
          return d.selectOne("SELECT COUNT(*) FROM transactions WHERE is_deleted = 0 AND customer_id IS NOT NULL AND "
                             "(type = 'debt_collection' OR payment_method = 'on_account')")->at(0).toInt();
        }).result();
  const size_t byHand = db->run([actor](AppDatabase& d) { return handWritten(d, actor, kNow); }).result();
  std::printf("%zu overdue customers (by hand %zu) from %lld qualifying money rows\n", rows.value().size(), byHand,
              static_cast<long long>(rowsRead));
  // The lambdas hold the database and repository by shared pointer, and both sides wait for their
  // result, so each measurement covers the finished work.
  registerRatio("overdue customers / the same right, reads and ageing by hand (200,000 rows, 20,000 customers)", [db, repository, actor] {
    return RatioSides{[repository, actor] { (void)repository->overdueCustomers(actor, kNow).result(); },
                      [db, actor] { (void)db->run([actor](AppDatabase& d) { return handWritten(d, actor, kNow); }).result(); }};
  }, RatioOptions{.repetitions = 7, .minSeconds = 1.0, .target = 1.5});
  return runRatioBenchmarks(argc, argv);
}
