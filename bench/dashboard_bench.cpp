// The home dashboard's load for an administrator on one busy day of the generated lounge file
// (1,000,000 money rows over two years): through the state holder, the day's profit and loss
// report, then the running sessions, the resources, the day's cafeteria orders and the low-stock
// products together; against the same reads in hand-written SQL, each value taken out of its row,
// the report first and the four reads after it, each its own database request. Timed by the
// process's CPU time, so other programs on a loaded machine fall on neither side.

#include "core/database/app_database.h"
#include "core/database/instant_range.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "core/utils/tax_policy.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/dashboard/data/datasources/dashboard_local_data_source.h"
#include "features/dashboard/domain/usecases/count_cafeteria_orders_on_day.h"
#include "features/dashboard/presentation/cubit/dashboard_cubit.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/reports/data/repositories/reports_repository_impl.h"
#include "features/reports/domain/usecases/report_usecases.h"
#include "features/sessions/data/repositories/session_repository_impl.h"
#include "features/sessions/domain/usecases/session_usecases.h"
#include "ratio_runner.h"

#include "support/generated_bench_file.h"
#include "support/hand_written_reports.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>

#include <cstdio>

namespace {

using namespace orvanta;

// Both sides take their day from this one instant: the dashboard through StandingClock, the
// hand-written reads through handWrittenPeriod. Changing it moves both together.
const QDateTime kEvening(QDate(2024, 6, 15), QTime(21, 30));

// A clock that stands still, so the benchmark loads the same day whenever it is run. The sessions,
// the reports and the state holder share one instance.
class StandingClock final : public Clock {
 public:
  [[nodiscard]] QDateTime now() const override { return kEvening; }
};

// loadedDashboard fills these by position, and they all have the same type. Moving or inserting a
// field without changing that list would put figures under the wrong names with no compile error.
struct DashboardFigures {
  int64_t revenue = 0, unknownLines = 0, integrity = 0, sessions = 0, resources = 0, orders = 0, lowStock = 0;
};

// Adds up the column counts of the rows: 3 rows of 12 columns give 36, and no rows give 0.
size_t valuesOf(const std::vector<SqlRow>& rows) {
  size_t values = 0;
  for (const SqlRow& row : rows) values += static_cast<size_t>(row.size());
  return values;
}

// The report is waited for before anything else is requested. The four reads after it are all
// requested before the first of them is waited for, so they are outstanding together, as in the
// dashboard's load.
DashboardFigures handWrittenDashboard(AppDatabase& db) {
  const SqlArgs day = handWrittenPeriod(DateTime::fromQDateTime(kEvening), DateTime::fromQDateTime(kEvening));
  DashboardFigures f;
  const ProfitFigures profit = db.run([day](AppDatabase& d) { return handWrittenProfitLoss(d, day); }).result();
  f.revenue = profit.revenue;
  f.unknownLines = profit.unknownLines;
  f.integrity = profit.integrityIssues;
  auto sessions = db.run([](AppDatabase& d) {
    return d.select("SELECT * FROM sessions WHERE is_deleted = 0 AND status IN ('active', 'paused')");
  });
  auto resources = db.run([](AppDatabase& d) { return d.select("SELECT * FROM resources WHERE is_deleted = 0"); });
  auto orders = db.run([day](AppDatabase& d) {
    // `day` already holds the two bounds for the BETWEEN, so the appended status lands on the
    // third placeholder. The copy leaves `day` itself with just the bounds.
    SqlArgs args = day;
    args.push_back(SqlValue("cancelled"));
    // IS NOT also counts an order whose status is NULL, which <> would leave out. COUNT gives a
    // row even when nothing matches, so at(0) has a value to read.
    return d.selectOne("SELECT COUNT(id) FROM cafeteria_orders WHERE julianday(created_at) BETWEEN julianday(?) AND "
                       "julianday(?) AND is_deleted = 0 AND status IS NOT ?",
                       args)
        ->at(0)
        .toInt();
  });
  // A product exactly at its reorder level counts as low: quantity 5 with level 5 is included, 6
  // is not.
  auto lowStock = db.run(
      [](AppDatabase& d) { return d.select("SELECT * FROM products WHERE is_deleted = 0 AND quantity <= reorder_level"); });
  // Each result() blocks until its own read is done. The order of these waits doesn't matter,
  // since all four requests have been made by now.
  const std::vector<SqlRow> sessionRows = sessions.result();
  const std::vector<SqlRow> resourceRows = resources.result();
  const std::vector<SqlRow> lowRows = lowStock.result();
  (void)(valuesOf(sessionRows) + valuesOf(resourceRows) + valuesOf(lowRows));
  f.sessions = static_cast<int64_t>(sessionRows.size());
  f.resources = static_cast<int64_t>(resourceRows.size());
  f.orders = orders.result();
  f.lowStock = static_cast<int64_t>(lowRows.size());
  return f;
}

// Starts one load, waits for its end and copies the figures out of the state, so the timed call
// covers the whole load and not merely its start.
DashboardFigures loadedDashboard(DashboardCubit& cubit) {
  // The answers reach the state holder on this thread: wait in an event loop that sleeps until
  // they come, so the waiting costs no processor time.
  QFuture<void> done = cubit.loadDashboardData();
  QEventLoop loop;
  QFutureWatcher<void> watcher;
  // Connected before setFuture, so that the finished signal cannot be missed.
  QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(done);
  // A load that is already done needs no loop. One that finishes between this test and exec()
  // still ends the loop, because the watcher receives the news as an event on this thread.
  if (!done.isFinished()) loop.exec();
  const DashboardState& s = cubit.state();
  return {s.todayRevenue,       s.unknownCostLineCount, s.inventoryIntegrityIssueCount,
          s.activeSessionsCount, s.totalResources,      s.todaySalesCount,
          s.lowStockAlerts};
}

// The casts fit %lld on platforms where int64_t is a plain long. The two printed lines are there
// to be compared by eye; the program goes on whether or not they agree.
void print(const char* side, const DashboardFigures& f) {
  std::printf("%s: revenue %lld, unknown-cost lines %lld, integrity issues %lld, running sessions %lld, resources %lld, "
              "cafeteria orders %lld, low stock %lld\n",
              side, (long long)f.revenue, (long long)f.unknownLines, (long long)f.integrity, (long long)f.sessions,
              (long long)f.resources, (long long)f.orders, (long long)f.lowStock);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  const LoungeDataOptions options = yearsOfABusyLounge(1000000);
  // With its default row count, the backup benchmark uses this same file name and the same
  // options. Whichever runs first generates the file, so the options must stay alike in both.
  auto db = generatedBenchFile(QStringLiteral("lounge_%1.db").arg(options.moneyRows), options);

  auto clock = std::make_shared<StandingClock>();
  auto auditRepository = std::make_shared<AuditRepositoryImpl>(*db);
  auto audit = std::make_shared<AuditLogger>(*auditRepository);
  // Each lookup of a tax setting answers that there is none.
  auto taxPolicy = std::make_shared<TaxPolicy>([](const QString&) -> std::optional<double> { return std::nullopt; });
  // The null arguments here and below are collaborators that the dashboard's reads have to manage
  // without.
  auto sessions = std::make_shared<SessionRepositoryImpl>(db, audit, taxPolicy, nullptr, nullptr, clock);
  auto inventory = std::make_shared<InventoryRepositoryImpl>(db, audit, nullptr, nullptr);
  auto reports = std::make_shared<ReportsRepositoryImpl>(db, nullptr, nullptr, clock);
  // The id belongs to an administrator account in the file; the name and role are filled in by
  // hand, the role matching the query's filter.
  User owner;
  owner.id = db->run([](AppDatabase& d) {
                 return d.selectOne("SELECT id FROM users WHERE role = 'admin' AND is_deleted = 0 LIMIT 1")->at(0).toText();
               }).result();
  owner.username = QStringLiteral("owner");
  owner.role = UserRole::admin;
  // Filled by position, so the order has to follow the declaration of Sources. The user callback
  // holds its own copy of `owner`.
  const DashboardCubit::Sources sources{std::make_shared<GetActiveSessions>(sessions),
                                        std::make_shared<GetAllResources>(sessions),
                                        std::make_shared<CountCafeteriaOrdersOnDay>(
                                            std::make_shared<DashboardLocalDataSource>(db)),
                                        std::make_shared<GetLowStockProducts>(inventory),
                                        std::make_shared<GenerateProfitLossReport>(reports),
                                        [owner] { return std::optional<User>(owner); },
                                        clock};
  auto cubit = std::make_shared<DashboardCubit>(sources);
  // This first load is not timed. It shows that the sources work together: an error in the state
  // ends the program before any figures are printed or compared.
  const DashboardFigures loaded = loadedDashboard(*cubit);
  if (cubit->state().error) {
    std::printf("dashboard load failed: %s\n", cubit->state().error->toUtf8().constData());
    return 1;
  }
  print("dashboard", loaded);
  print("hand-written", handWrittenDashboard(*db));
  // Pushes the figures out before the long runs, even when the output goes to a pipe or a file.
  std::fflush(stdout);

  // The same state holder is loaded again in each run. Process CPU time adds up all the threads,
  // so work done away from this thread is counted, while the sleep in loadedDashboard costs
  // nothing.
  registerRatio(
      "dashboard load of one day / the same reads in hand-written SQL (1,000,000 rows)",
      [db, cubit] {
        return RatioSides{[cubit] { (void)loadedDashboard(*cubit); }, [db] { (void)handWrittenDashboard(*db); }};
      },
      RatioOptions{.repetitions = 9, .minSeconds = 0.3, .batch = 1, .clock = RatioClock::processCpu, .target = 2.0});
  return runRatioBenchmarks(argc, argv);
}
