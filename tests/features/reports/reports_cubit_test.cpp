/*
 * Drives the reports cubit through a scripted repository whose generation calls stay pending until
 * the test answers them. Because the test chooses when and in which order answers arrive, it can
 * check loading, failures, late answers and closing without timing tricks. Each call records the
 * period it was asked for, and exports record the report handed to them, so tests can compare what
 * the cubit sent with what its state shows. The last test leaves the fixture and checks how the
 * report services are registered and resolved.
 */
#include "core/config/preferences_store.h"
#include "core/di/service_registry.h"
#include "core/utils/clock.h"
#include "core/utils/ordered_json.h"
#include "features/reports/data/reports_data_registration.h"
#include "features/reports/data/repositories/scheduled_report_repository.h"
#include "features/reports/domain/usecases/generate_accounting_report.h"
#include "features/reports/domain/usecases/report_usecases.h"
#include "features/reports/presentation/cubit/reports_cubit.h"
#include "features/reports/presentation/reports_presentation_registration.h"

#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/fake_platform_channels.h"
#include "support/registry_scope.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QTest>

namespace orvanta::testing {
namespace {

// A call the test answers when it chooses, with the period it was asked for.
template <class T>
struct PendingCall {
  // QPromise can be moved but not copied, while these calls are copied into a vector. The shared
  // pointer lets the stored copy answer the same future the cubit holds.
  std::shared_ptr<QPromise<Result<T>>> promise = std::make_shared<QPromise<Result<T>>>();
  DateTime start, end;

  void answer(Result<T> result) {
    promise->addResult(std::move(result));
    // Adding the result does not complete the future; whoever waits on it is released by finish().
    promise->finish();
  }
  void fail(const std::exception& error) {
    // Rebuilt as a runtime_error from its text, because make_exception_ptr on the base reference
    // would copy only the std::exception part and lose the message.
    promise->setException(std::make_exception_ptr(std::runtime_error(error.what())));
    promise->finish();
  }
};

template <class T>
Future<T> pending(std::vector<PendingCall<T>>& calls, const DateTime& start, const DateTime& end) {
  PendingCall<T> call;
  call.start = start;
  call.end = end;
  // Started before the future is handed out, so the caller sees an operation already running.
  call.promise->start();
  calls.push_back(call);
  return call.promise->future();
}

// Every report kind left pending until the test answers; exports answer at once with `exportAnswer`.
class ScriptedReports : public ReportsRepository {
 public:
  // Calls are kept in the order they were made: back() is the newest, and an index reaches an
  // older one still waiting.
  std::vector<PendingCall<SalesReportData>> sales;
  std::vector<PendingCall<SessionsReportData>> sessions;
  std::vector<PendingCall<ProfitLossReportData>> profitLoss;
  // Inventory, cash register and employee reports share this list, so its order mixes the three
  // kinds.
  std::vector<PendingCall<Report>> envelopes;
  std::vector<Report> exported;
  // A function and not a fixed value, so that a test can swap in a failure or an exception between
  // two exports.
  std::function<Future<QString>()> exportAnswer = [] {
    return QtFuture::makeReadyFuture(Result<QString>(QStringLiteral("/x/r.pdf")));
  };

  Future<SalesReportData> generateSalesReport(const DateTime& s, const DateTime& e) override {
    return pending(sales, s, e);
  }
  Future<SessionsReportData> generateSessionsReport(const DateTime& s, const DateTime& e) override {
    return pending(sessions, s, e);
  }
  Future<Report> generateInventoryReport(const DateTime& s, const DateTime& e, const QString&) override {
    return pending(envelopes, s, e);
  }
  Future<Report> generateCashRegisterReport(const DateTime& s, const DateTime& e, const QString&) override {
    return pending(envelopes, s, e);
  }
  Future<Report> generateEmployeePerformanceReport(const DateTime& s, const DateTime& e, const QString&) override {
    return pending(envelopes, s, e);
  }
  Future<ProfitLossReportData> generateProfitLossReport(const DateTime& s, const DateTime& e) override {
    return pending(profitLoss, s, e);
  }
  Future<QString> exportReportToPDF(std::shared_ptr<const Report> report) override {
    // Copied before answering, so an export counts as attempted even when the answer is a failure.
    exported.push_back(*report);
    return exportAnswer();
  }
  Future<QString> exportReportToExcel(std::shared_ptr<const Report> report) override {
    exported.push_back(*report);
    return exportAnswer();
  }
};

class NoAccounting : public AccountingRepository {
 public:
  // Answers at once with an empty report; it is here only because the use cases cannot be built
  // without an accounting source.
  Future<ManagerialAccountingReport> generateReport(const DateTime&, const DateTime&) override {
    return QtFuture::makeReadyFuture(Result<ManagerialAccountingReport>(ManagerialAccountingReport{}));
  }
};

// The braces fill the members by position, so this order must follow the declaration of
// ReportsUseCases. The report use cases all share the one repository passed in, which is how the
// test sees every call.
ReportsUseCases useCasesOver(const std::shared_ptr<ReportsRepository>& r) {
  return {std::make_shared<ExportReportToExcel>(r),
          std::make_shared<ExportReportToPDF>(r),
          std::make_shared<GenerateAccountingReport>(std::make_shared<NoAccounting>()),
          std::make_shared<GenerateCashRegisterReport>(r),
          std::make_shared<GenerateEmployeePerformanceReport>(r),
          std::make_shared<GenerateInventoryReport>(r),
          std::make_shared<GenerateProfitLossReport>(r),
          std::make_shared<GenerateSalesReport>(r),
          std::make_shared<GenerateSessionsReport>(r)};
}

SalesReportData salesOf(int64_t total) {
  SalesReportData s;
  s.totalSales = total;
  return s;
}

class ReportsCubitTest : public ::testing::Test {
 protected:
  std::shared_ptr<ScriptedReports> reports = std::make_shared<ScriptedReports>();
  std::shared_ptr<test::FakeClock> clock =
      std::make_shared<test::FakeClock>(QDateTime(QDate(2024, 6, 20), QTime(10, 0)));
  // Must stay below the repository and the clock, which it is built from. The lounge edition means
  // each test starts with sessions selected.
  ReportsCubit cubit{useCasesOver(reports), AppEdition::lounge, clock};
  const QString admin = QStringLiteral("admin-1");
  const DateTime mayStart = DateTime::local(2024, 5, 1), mayEnd = DateTime::local(2024, 5, 31);
  const DateTime juneStart = DateTime::local(2024, 6, 1), juneEnd = DateTime::local(2024, 6, 19);

  void waitUntilIdle() {
    // Runs the event loop while waiting, for up to ten seconds, so that queued work of the cubit
    // can finish.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cubit.state().isLoading; }, 10000));
  }
};

TEST_F(ReportsCubitTest, TheFirstKindFollowsTheEdition) {
  struct Case {
    std::optional<AppEdition> edition;
    ReportTypeFilter expected;
  };
  // An unknown edition behaves like the lounge one and starts on sessions; retail starts on sales.
  for (const Case& c :
       {Case{AppEdition::retail, ReportTypeFilter::sales}, Case{AppEdition::lounge, ReportTypeFilter::sessions},
        Case{std::nullopt, ReportTypeFilter::sessions}}) {
    const ReportsCubit holder(useCasesOver(reports), c.edition, clock);
    EXPECT_EQ(holder.state().selectedReportType, c.expected) << reportTypeFilterText(c.expected).toStdString();
  }
  EXPECT_EQ(reportTypeFilterLabel(ReportTypeFilter::employeePerformance), QStringLiteral("الموظفين"));
}

TEST_F(ReportsCubitTest, EachKindKeepsItsResultAndAnExportCarriesThePeriodThatResultWasMadeFor) {
  QFuture<bool> may = cubit.generateSalesReportData(mayStart, mayEnd, admin);
  EXPECT_TRUE(cubit.state().isLoading);
  // Nothing has been awaited yet, so the repository must have been called within the generate call
  // itself; back() on an empty list would be undefined.
  reports->sales.back().answer(salesOf(5000));
  EXPECT_TRUE(await(may));
  QFuture<bool> june = cubit.generateSessionsReportData(juneStart, juneEnd, admin);
  reports->sessions.back().answer(SessionsReportData{});
  EXPECT_TRUE(await(june));
  EXPECT_EQ(cubit.state().selectedReportType, ReportTypeFilter::sessions);  // generation selects nothing
  // The dates in the state follow the latest generation, here June, although the sales result kept
  // from before belongs to May. That difference is what the export below depends on.
  EXPECT_EQ(cubit.state().startDate, juneStart);

  // Switching back brings up the stored sales result without asking the repository again.
  cubit.setReportType(ReportTypeFilter::sales);
  ASSERT_TRUE(cubit.state().salesReport);
  EXPECT_EQ(cubit.state().salesReport->totalSales, 5000);
  EXPECT_EQ(await(cubit.exportToPdf(admin)), QStringLiteral("/x/r.pdf"));
  ASSERT_EQ(reports->exported.size(), 1u);
  const Report& out = reports->exported.back();
  EXPECT_EQ(out.type, ReportType::sales);
  EXPECT_EQ(out.startDate, mayStart);  // not June's: May's sales go out dated May
  EXPECT_EQ(out.endDate, mayEnd);
  EXPECT_EQ(out.data, salesOf(5000).toJson());
  EXPECT_EQ(out.generatedBy, admin);
  // The id is the clock's time in milliseconds since the epoch, so the fake clock makes it
  // predictable.
  EXPECT_EQ(out.id, QString::number(DateTime::fromQDateTime(clock->now()).millisecondsSinceEpoch()));
  EXPECT_FALSE(cubit.state().isLoading);
}

TEST_F(ReportsCubitTest, AnExportWithoutAResultOfTheSelectedKindSaysSoAndWritesNothing) {
  // Sessions is selected and nothing has been generated, so the export is refused before it
  // reaches the repository.
  EXPECT_EQ(await(cubit.exportToExcel(admin)), std::nullopt);
  EXPECT_EQ(cubit.state().error, QStringLiteral("لا توجد بيانات للتقرير الحالي لتصديرها"));
  QFuture<bool> sales = cubit.generateSalesReportData(mayStart, mayEnd, admin);
  reports->sales.back().answer(salesOf(1));
  await(sales);
  // Without this the same text would still be there from the first refusal, and the check after
  // the second export would prove nothing.
  cubit.clearError();
  // A sales result exists, but the export looks only at the selected kind and does not fall back
  // to another one.
  cubit.setReportType(ReportTypeFilter::inventory);
  EXPECT_EQ(await(cubit.exportToPdf(admin)), std::nullopt);
  EXPECT_EQ(cubit.state().error, QStringLiteral("لا توجد بيانات للتقرير الحالي لتصديرها"));
  EXPECT_TRUE(reports->exported.empty());
  EXPECT_FALSE(cubit.state().isLoading);
}

TEST_F(ReportsCubitTest, FailuresBecomeTheKindsTextAndStayUntilCleared) {
  // The dates are reversed, yet the call still reaches the repository: the cubit leaves checking
  // the period to the layer below and only puts the name of the report before the refusal.
  QFuture<bool> refused = cubit.generateSalesReportData(mayEnd, mayStart, admin);
  reports->sales.back().answer(ValidationFailure(QStringLiteral("تاريخ النهاية يجب أن يكون بعد تاريخ البداية")));
  EXPECT_FALSE(await(refused));
  EXPECT_EQ(cubit.state().error,
            QStringLiteral("فشل توليد تقرير المبيعات: تاريخ النهاية يجب أن يكون بعد تاريخ البداية"));

  QFuture<bool> stored = cubit.generateSalesReportData(mayStart, mayEnd, admin);
  reports->sales.back().answer(salesOf(7));
  EXPECT_TRUE(await(stored));
  EXPECT_TRUE(cubit.state().error.has_value());  // a success does not clear it
  EXPECT_TRUE(cubit.state().salesReport);

  // The repository's own unexpected failure already names the report; it is not said twice.
  QFuture<bool> broken = cubit.generateProfitLossReportData(mayStart, mayEnd, admin);
  reports->profitLoss.back().answer(
      UnexpectedFailure(QStringLiteral("فشل توليد تقرير الأرباح والخسائر: disk I/O error")));
  EXPECT_FALSE(await(broken));
  EXPECT_EQ(cubit.state().error, QStringLiteral("فشل توليد تقرير الأرباح والخسائر: disk I/O error"));

  QFuture<bool> thrown = cubit.generateSessionsReportData(mayStart, mayEnd, admin);
  // A future that throws takes a different path from one that returns a failure: the text gets a
  // general prefix and does not name the report.
  reports->sessions.back().fail(std::runtime_error("worker gone"));
  EXPECT_FALSE(await(thrown));
  EXPECT_EQ(cubit.state().error, QStringLiteral("حدث خطأ: worker gone"));

  reports->exportAnswer = [] {
    return QtFuture::makeReadyFuture(
        Result<QString>(UnexpectedFailure(QStringLiteral("فشل تصدير التقرير إلى PDF: full"))));
  };
  // Sales was generated successfully above, so this export has data and gets as far as the
  // scripted failure, whose text is shown unchanged.
  cubit.setReportType(ReportTypeFilter::sales);
  EXPECT_EQ(await(cubit.exportToPdf(admin)), std::nullopt);
  EXPECT_EQ(cubit.state().error, QStringLiteral("فشل تصدير التقرير إلى PDF: full"));
  reports->exportAnswer = [] {
    // A thrown export has no text of its own for the user, so the cubit adds one that names the
    // format, here Excel.
    return QtFuture::makeExceptionalFuture<Result<QString>>(std::make_exception_ptr(std::runtime_error("gone")));
  };
  EXPECT_EQ(await(cubit.exportToExcel(admin)), std::nullopt);
  EXPECT_EQ(cubit.state().error, QStringLiteral("حدث خطأ أثناء التصدير إلى Excel: gone"));

  cubit.clearError();
  EXPECT_FALSE(cubit.state().error);
  int published = 0;
  QObject::connect(&cubit, &CubitSignals::stateChanged, [&] { ++published; });
  // There is no error left to clear, so nothing may be published; listeners would otherwise be
  // notified of a state that did not change.
  cubit.clearError();
  EXPECT_EQ(published, 0);
}

TEST_F(ReportsCubitTest, AnOlderAnswerNeverWins) {
  QFuture<bool> older = cubit.generateSalesReportData(mayStart, mayEnd, admin);
  QFuture<bool> newer = cubit.generateSalesReportData(juneStart, juneEnd, admin);
  // Answered in reverse order: June first, then May. The late May answer resolves to false, and
  // both the total of 2 and the June start date stay.
  reports->sales[1].answer(salesOf(2));
  EXPECT_TRUE(await(newer));
  EXPECT_FALSE(cubit.state().isLoading);
  reports->sales[0].answer(salesOf(1));
  EXPECT_FALSE(await(older));
  EXPECT_EQ(cubit.state().salesReport->totalSales, 2);
  EXPECT_EQ(cubit.state().startDate, juneStart);

  // Still loading while the newest request runs, whatever the older ones answer.
  QFuture<bool> first = cubit.generateSessionsReportData(mayStart, mayEnd, admin);
  QFuture<bool> second = cubit.generateProfitLossReportData(mayStart, mayEnd, admin);
  // The rule holds across kinds too: this sessions answer is dropped because a profit and loss
  // request came after it, and loading ends only with that newer request.
  reports->sessions.back().answer(SessionsReportData{});
  await(first);
  EXPECT_TRUE(cubit.state().isLoading);
  EXPECT_FALSE(cubit.state().sessionsReport);
  reports->profitLoss.back().answer(ProfitLossReportData{});
  EXPECT_TRUE(await(second));
  waitUntilIdle();
}

TEST_F(ReportsCubitTest, AnswersArrivingAfterTheHolderClosedChangeNothing) {
  QFuture<bool> late = cubit.generateSalesReportData(mayStart, mayEnd, admin);
  cubit.close();
  // The future must still complete after closing, with false, or anyone waiting on it would hang;
  // only the state is left alone.
  reports->sales.back().answer(salesOf(9));
  EXPECT_FALSE(await(late));
  EXPECT_FALSE(cubit.state().salesReport);
}

TEST(ReportsRegistrationTest, RegistersEachTypeOnceRefusesASecondRunAndMakesANewHolderPerRequest) {
  TempDataFolder folder;
  ServiceRegistry registry;
  // The registrations are given a database, preferences, a clock and an edition before they run.
  // Retail is chosen so that the starting kind at the end, sales, shows that the edition came from
  // the registry.
  registry.registerSingleton<AppDatabase>(folder.openDatabase());
  registry.registerSingleton<PreferencesStore>(
      std::make_shared<PreferencesStore>(std::make_shared<InMemoryPreferencesChannel>()));
  registry.registerSingleton<Clock>(std::make_shared<SystemClock>());
  registry.registerSingleton<AppEdition>(std::make_shared<AppEdition>(AppEdition::retail));
  auto dashboards = std::make_shared<GenerateProfitLossReport>(std::make_shared<ScriptedReports>());

  registerReportsDataDependencies(registry);
  registerReportsPresentationDependencies(registry);
  RegistryScope scope(RegistryScope::Start::asItIs, registry);
  scope.replace<GenerateProfitLossReport>(dashboards);
  // Counted after the replacement, so only the two refused runs could change it. The equal count
  // afterwards shows that they threw without leaving part of their registrations behind.
  const std::size_t count = registry.registrationCount();
  EXPECT_THROW(registerReportsDataDependencies(registry), std::logic_error);
  EXPECT_THROW(registerReportsPresentationDependencies(registry), std::logic_error);
  EXPECT_EQ(registry.registrationCount(), count);

  // The replaced instance is still the one returned, so the refused runs did not overwrite it
  // either.
  EXPECT_EQ(registry.get<GenerateProfitLossReport>(), dashboards);
  // Use cases are shared: two lookups return the same object. The cubit differs, with a new one
  // for each lookup, so two screens do not share selection, results or errors.
  EXPECT_EQ(registry.get<GenerateSalesReport>(), registry.get<GenerateSalesReport>());
  const auto a = registry.get<ReportsCubit>();
  const auto b = registry.get<ReportsCubit>();
  EXPECT_NE(a, b);
  EXPECT_EQ(a->state().selectedReportType, ReportTypeFilter::sales);
  EXPECT_TRUE(registry.isRegistered<ScheduledReportRepository>());
}

}  // namespace
}  // namespace orvanta::testing
