/*
 * Supplies the dashboard tests with a seeded database, a controllable profit report and a cubit
 * wired to both. SetUp() creates the users and then builds the repositories over the database;
 * helpers add resources, sessions, orders and products. newCubit() joins these with the fake clock
 * and the current sign-in. Rows are stamped from the same clock that the cubit reads, so times and
 * day limits are predictable. Tests may swap the day count or change the report's fields between
 * loads.
 */
#pragma once

#include "core/database/app_database.h"
#include "core/database/daos/resources_dao.h"
#include "core/database/tables/cafeteria_orders_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/utils/audit_logger.h"
#include "core/utils/tax_policy.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/dashboard/data/datasources/dashboard_local_data_source.h"
#include "features/dashboard/domain/usecases/count_cafeteria_orders_on_day.h"
#include "features/dashboard/presentation/cubit/dashboard_cubit.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/reports/domain/usecases/report_usecases.h"
#include "features/sessions/data/repositories/session_repository_impl.h"
#include "features/sessions/domain/usecases/session_usecases.h"

#include "support/dao_fixture.h"
#include "support/fake_clock.h"
#include "support/seeded_users.h"

#include <QPromise>

#include <deque>

namespace orvanta::testing {

// The profit-and-loss report as the dashboard sees it: records every call and answers `answer`
// (or `failure`) at once, or, while `hold` is set, leaves each call waiting until release().
class RecordingProfitReport final : public GenerateProfitLossReport {
 public:
  // The base class gets no repository; call() is overridden below and does not use one.
  RecordingProfitReport() : GenerateProfitLossReport(nullptr) {}

  // Records the parameters before anything else, so `calls` also includes calls that are still
  // held or that fail.
  Future<ProfitLossReportData> call(const GenerateProfitLossReportParams& params) override {
    calls.push_back(params);
    auto promise = std::make_shared<QPromise<Result<ProfitLossReportData>>>();
    promise->start();
    if (hold) {
      // The queue shares ownership of the promise, which keeps it alive after this function
      // returns and until release() finishes it.
      held.push_back(promise);
      return promise->future();
    }
    answerWith(*promise, failure ? Result<ProfitLossReportData>(*failure) : Result<ProfitLossReportData>(answer));
    return promise->future();
  }

  // Answers the oldest waiting call.
  void release(const ProfitLossReportData& data) {
    // At least one call must be waiting, since front() on an empty deque is undefined. Tests wait
    // for held.size() first. The entry is removed before it is answered, so code that runs on the
    // answer sees only the calls still waiting.
    auto promise = held.front();
    held.pop_front();
    answerWith(*promise, data);
  }

  // Revenue is in hundredths of the currency: 1234550 is shown as 12,345.50.
  static ProfitLossReportData report(int64_t revenue, int64_t unknownCost = 0, int64_t integrity = 0) {
    ProfitLossReportData data;
    data.totalRevenue = revenue;
    data.unknownCostLineCount = unknownCost;
    data.inventoryGainLossIntegrityIssueCount = integrity;
    return data;
  }

  std::vector<GenerateProfitLossReportParams> calls;
  ProfitLossReportData answer;
  // Takes precedence over `answer` while set, and stays set for later calls. A held call ignores
  // both and gets what release() passes.
  std::optional<Failure> failure;
  // Read when a call arrives, so clearing it does not answer the calls that already wait.
  bool hold = false;
  // Oldest call first.
  std::deque<std::shared_ptr<QPromise<Result<ProfitLossReportData>>>> held;

 private:
  static void answerWith(QPromise<Result<ProfitLossReportData>>& promise, Result<ProfitLossReportData> result) {
    // The result must be added before finish(), because a finished promise takes no more results.
    promise.addResult(std::move(result));
    promise.finish();
  }
};

// A lounge on a real file: an administrator "owner" and an employee "cashier", the sessions and
// inventory repositories over it, the recording report and a fake clock at 2026-03-14 10:00.
class DashboardFixture : public DaoTest {
 protected:
  void SetUp() override {
    // The users come first because the rows seeded later carry the employee's id.
    admin = testing::seedUser(*db, {.username = QStringLiteral("owner"), .role = QStringLiteral("admin")});
    employee = testing::seedUser(*db, {.username = QStringLiteral("cashier"), .role = QStringLiteral("employee")});
    auditRepository = std::make_shared<AuditRepositoryImpl>(*db);
    audit = std::make_shared<AuditLogger>(*auditRepository);
    // Every lookup answers "no value", so the policy runs without any stored setting.
    taxPolicy = std::make_shared<TaxPolicy>([](const QString&) -> std::optional<double> { return std::nullopt; });
    sessions = std::make_shared<SessionRepositoryImpl>(db, audit, taxPolicy, nullptr, nullptr, clock);
    inventory = std::make_shared<InventoryRepositoryImpl>(db, audit, nullptr, nullptr);
    dayCount = std::make_shared<DashboardLocalDataSource>(db);
  }

  [[nodiscard]] User userOf(const QString& id, const QString& name, UserRole role) const {
    User user;
    user.id = id;
    user.username = name;
    user.role = role;
    return user;
  }
  // Changes only what the cubit's callback returns; nothing is written to the database. The id is
  // that of the seeded user.
  void signInAdmin() { signedIn = userOf(admin, QStringLiteral("owner"), UserRole::admin); }
  void signInEmployee() { signedIn = userOf(employee, QStringLiteral("cashier"), UserRole::employee); }

  // Takes the members as they are now, so a test must replace `dayCount` before calling this. The
  // sign-in is different: the lambda reads `signedIn` each time it is asked, so later changes are
  // seen. It captures `this`, so the cubit must not be used after the fixture is gone.
  std::shared_ptr<DashboardCubit> newCubit() {
    return std::make_shared<DashboardCubit>(DashboardCubit::Sources{
        std::make_shared<GetActiveSessions>(sessions), std::make_shared<GetAllResources>(sessions),
        std::make_shared<CountCafeteriaOrdersOnDay>(dayCount), std::make_shared<GetLowStockProducts>(inventory),
        profit, [this] { return signedIn; }, clock});
  }

  QString resource(const QString& name, const char* status = "available", bool deleted = false) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = ResourcesCompanion::insert(id, name, QStringLiteral("ps5"), QString::fromUtf8(status), 3000, now(),
                                            now());
      d.resourcesDao().insertResource(row);
    });
    // The row is inserted as a normal one and then flagged, so a deleted resource differs from a
    // live one only in is_deleted.
    if (deleted) sql("UPDATE resources SET is_deleted = 1 WHERE id = ?", {id});
    return id;
  }

  // A session started `minutesAgo` on `resourceId`; a paused one holds `minutesAgo` of play.
  QString session(const QString& resourceId, const char* status = "active", int minutesAgo = 30) {
    const QString id = newId();
    // With the clock at 10:00, the default of 30 minutes gives a start of 09:30.
    const DateTime started = now().addSeconds(-60LL * minutesAgo);
    sync([&](AppDatabase& d) {
      auto row = SessionsCompanion::insert(id, resourceId, QStringLiteral("زائر"), started, QString::fromUtf8(status),
                                           started, started);
      row.employeeId = std::optional<QString>(employee);
      // A paused session keeps its played time as a stored number: 20 minutes become 1200 seconds,
      // last observed now.
      if (std::string_view(status) == "paused") {
        row.accumulatedSeconds = 60LL * minutesAgo;
        row.lastObservedAt = std::optional<DateTime>(now());
      }
      d.sessions().insert(row);
    });
    return id;
  }

  void cafeteriaOrder(const DateTime& at, const char* status = "completed") {
    sync([&](AppDatabase& d) {
      d.cafeteriaOrders().insert(
          CafeteriaOrdersCompanion::insert(newId(), 4500, QString::fromUtf8(status), employee, at, at));
    });
  }

  // A product with `quantity` in stock; at or below the reorder level of 10 it counts as low.
  QString product(const QString& name, int64_t quantity) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = ProductsCompanion::insert(id, name, QStringLiteral("drinks"), 1500, 900, now(), now());
      row.quantity = quantity;
      // Stock on hand gets a matching value at the unit cost of 900, so 4 pieces are worth 3600,
      // and is marked verified. With zero stock the valuation columns keep their defaults.
      if (quantity > 0) {
        row.inventoryValueTotal = 900 * quantity;
        row.inventoryValuationStatus = QStringLiteral("verified");
      }
      d.products().insert(row);
    });
    return id;
  }

  // Reads the fake clock, so rows written after a test advances it carry the later time.
  [[nodiscard]] DateTime now() const { return DateTime::fromQDateTime(clock->now()); }

  std::shared_ptr<test::FakeClock> clock =
      std::make_shared<test::FakeClock>(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
  QString admin;
  QString employee;
  // Empty means nobody is signed in, which is how each test starts.
  std::optional<User> signedIn;
  std::shared_ptr<AuditRepositoryImpl> auditRepository;
  std::shared_ptr<AuditLogger> audit;
  std::shared_ptr<TaxPolicy> taxPolicy;
  std::shared_ptr<SessionRepositoryImpl> sessions;
  std::shared_ptr<InventoryRepositoryImpl> inventory;
  // Held by its interface so that a test can put a failing count in its place.
  std::shared_ptr<CafeteriaOrderDayCount> dayCount;
  std::shared_ptr<RecordingProfitReport> profit = std::make_shared<RecordingProfitReport>();
};

}  // namespace orvanta::testing
