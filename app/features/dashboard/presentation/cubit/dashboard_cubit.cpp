/*
 * Runs a numbered dashboard load from its start to the published figures. loadDashboardData emits
 * the loading state and asks for the day's profit; the answer leads to readFigures, which starts
 * four reads together, and the last one to arrive calls finish. A shared Load record travels
 * through the callbacks and gathers the partial answers, so new figures reach the state in a
 * single step. The continuations check a QPointer before touching the cubit, which may be gone by
 * then.
 */
#include "features/dashboard/presentation/cubit/dashboard_cubit.h"

#include "core/error/exceptions.h"
#include "core/utils/clock.h"
#include "core/utils/continuation_context.h"
#include "features/dashboard/domain/usecases/count_cafeteria_orders_on_day.h"
#include "features/dashboard/presentation/dashboard_permissions.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/reports/domain/usecases/report_usecases.h"
#include "features/sessions/domain/usecases/session_usecases.h"

#include <QPointer>
#include <QPromise>

#include <algorithm>

namespace orvanta {

// The working record of one load, kept alive by the callbacks that capture it. An empty optional
// is a source without an answer, a failed Result one that answered with a failure; finish turns
// both into a zero figure.
struct DashboardCubit::Load {
  uint64_t number = 0;
  DateTime day;
  QPromise<void> done;
  DayProfit profit;
  std::optional<Result<std::vector<Session>>> sessions;
  std::optional<Result<std::vector<Resource>>> resources;
  std::optional<Result<int>> cafeteriaOrders;
  std::optional<Result<std::vector<Product>>> lowStock;
  int pending = 0;
  std::optional<QString> fault;  // the text of the first exception out of a source

  void failWith(const std::exception_ptr& error) {
    if (!fault) fault = errorText(error);
  }
};

DashboardCubit::DashboardCubit(Sources sources) : sources_(std::move(sources)) {}

DateTime DashboardCubit::today() const {
  const QDate date = (sources_.clock ? sources_.clock->now() : QDateTime::currentDateTime()).date();
  return DateTime::local(date.year(), date.month(), date.day());
}

QFuture<void> DashboardCubit::loadDashboardData() {
  auto load = std::make_shared<Load>();
  // From here on isCurrent() is false for the loads already running, so their late answers are
  // dropped.
  load->number = ++loadNumber_;
  load->done.start();
  QFuture<void> done = load->done.future();

  // Copying the present state keeps the other figures during the load; only the revenue and the
  // error are cleared.
  DashboardState loading = state();
  loading.isLoading = true;
  loading.todayRevenue = 0;
  loading.error.reset();
  emitState(std::move(loading));

  QFuture<DayProfit> profit;
  // Reading the clock or starting the report can throw before there is a future to continue from.
  // The fault then goes straight to finish, which also completes the returned future.
  try {
    load->day = today();
    profit = profitForDay(load->day);
  } catch (...) {
    load->failWith(std::current_exception());
    finish(load);
    return done;
  }
  profit.then(continuationContext(this), [this, alive = QPointer<QObject>(this), load](QFuture<DayProfit> answered) {
    if (!alive) return;
    try {
      load->profit = answered.result();
    } catch (...) {
      load->failWith(std::current_exception());
      finish(load);
      return;
    }
    readFigures(load);
  });
  return done;
}

QFuture<DashboardCubit::DayProfit> DashboardCubit::profitForDay(const DateTime& day) {
  const std::optional<User> user = sources_.currentUser ? sources_.currentUser() : std::nullopt;
  // Missing rights give a ready zero instead of an error, so the load goes on to the other
  // figures. Passing this check also means `user` holds a value, which the next statement
  // dereferences.
  if (!canViewDashboardFinancials(user) || !sources_.generateProfitLossReport) return QtFuture::makeReadyFuture(DayProfit{});
  return sources_.generateProfitLossReport->call({day, day, user->id})
      .then(continuationContext(this),
            [this, alive = QPointer<QObject>(this)](QFuture<Result<ProfitLossReportData>> answered) -> DayProfit {
              const Result<ProfitLossReportData> report = answered.result();  // an exception passes on
              // A failed report counts as zero profit figures and does not end the load.
              if (!alive || report.isFailure()) return {};
              // The right may have gone while the report ran.
              if (!canViewDashboardFinancials(sources_.currentUser())) return {};
              const ProfitLossReportData& data = report.value();
              return {data.totalRevenue, data.unknownCostLineCount, data.inventoryGainLossIntegrityIssueCount};
            });
}

namespace {

// Starts one read of a load and hands its answer to `store`; `arrived` runs after every answer
// (or after the start itself threw).
template <class T, class Start, class Store, class Arrived>
void collectDashboardFigure(QObject* owner, Start start, Store store, Arrived arrived) {
  QFuture<T> future;
  try {
    future = start();
  } catch (...) {
    // A start that throws must still count as an arrival, or pending would never reach 0 and the
    // load would never end.
    arrived(std::current_exception());
    return;
  }
  future.then(continuationContext(owner), [alive = QPointer<QObject>(owner), store, arrived](QFuture<T> answered) {
    if (!alive) return;
    try {
      store(answered.result());
    } catch (...) {
      arrived(std::current_exception());
      return;
    }
    arrived(nullptr);
  });
}

}  // namespace

void DashboardCubit::readFigures(const std::shared_ptr<Load>& load) {
  if (!isCurrent(load->number) || isClosed()) {
    // Overtaken by a newer load: its reads would be thrown away.
    load->done.finish();
    return;
  }
  // Set to the full number before the first read, because a start that throws reports at once.
  // Counting up read by read would let a first failure go from 1 to 0 and finish the load with
  // three reads still to start.
  load->pending = 4;
  // A failed read lowers the count just as a good one does, so finish runs once, after 4, 3, 2, 1,
  // 0; the fault only decides what it publishes.
  auto arrived = [this, load](const std::exception_ptr& error) {
    if (error) load->failWith(error);
    if (--load->pending == 0) finish(load);
  };
  collectDashboardFigure<Result<std::vector<Session>>>(
      this, [this] { return sources_.getActiveSessions->call(); },
      [load](Result<std::vector<Session>> r) { load->sessions = std::move(r); }, arrived);
  collectDashboardFigure<Result<std::vector<Resource>>>(
      this, [this] { return sources_.getAllResources->call(); },
      [load](Result<std::vector<Resource>> r) { load->resources = std::move(r); }, arrived);
  // Uses the day fixed when the load began, so the count and the revenue cover the same date even
  // if midnight passes between the two reads.
  collectDashboardFigure<Result<int>>(
      this, [this, day = load->day] { return sources_.countCafeteriaOrdersOnDay->call({day}); },
      [load](Result<int> r) { load->cafeteriaOrders = std::move(r); }, arrived);
  collectDashboardFigure<Result<std::vector<Product>>>(
      this, [this] { return sources_.getLowStockProducts->call(NoParams{}); },
      [load](Result<std::vector<Product>> r) { load->lowStock = std::move(r); }, arrived);
}

void DashboardCubit::finish(const std::shared_ptr<Load>& load) {
  // A newer load may have started while the reads ran. The state is left to that load, but the
  // promise still finishes for whoever waits on this one.
  if (!isCurrent(load->number)) {
    load->done.finish();
    return;
  }
  DashboardState next = state();
  next.isLoading = false;
  if (load->fault) {
    next.error = QStringLiteral("حدث خطأ: ") + *load->fault;
    emitState(std::move(next));
    load->done.finish();
    return;
  }
  next.error.reset();

  // A failed source leaves its figure at 0 and its list empty.
  next.resources.clear();
  if (load->resources && load->resources->isOk()) {
    for (const Resource& resource : load->resources->value()) {
      if (!resource.isDeleted) next.resources.push_back(resource);
    }
  }
  // Counts over the filtered list, so deleted resources are in none of the status figures.
  auto countWith = [&next](ResourceStatus status) {
    return static_cast<int>(std::count_if(next.resources.begin(), next.resources.end(),
                                          [status](const Resource& r) { return r.status == status; }));
  };
  next.totalResources = static_cast<int>(next.resources.size());
  next.availableResources = countWith(ResourceStatus::Available);
  next.busyResources = countWith(ResourceStatus::Busy);
  next.reservedResources = countWith(ResourceStatus::Reserved);

  next.activeSessions = load->sessions && load->sessions->isOk() ? load->sessions->value() : std::vector<Session>{};
  next.activeSessionsCount = static_cast<int>(next.activeSessions.size());
  // Resources whose stored status was never moved to busy still play: the running sessions
  // stand in for them.
  if (next.busyResources == 0 && next.activeSessionsCount > 0) {
    next.busyResources = next.activeSessionsCount;
    // With 10 resources, 3 sessions and 2 reserved, 5 remain available. With 4 resources, 4
    // sessions and 1 reserved the difference is -1, which max lifts to 0.
    next.availableResources = std::max(0, next.totalResources - next.activeSessionsCount - next.reservedResources);
  }

  next.todaySalesCount = load->cafeteriaOrders && load->cafeteriaOrders->isOk() ? load->cafeteriaOrders->value() : 0;
  next.lowStockAlerts =
      load->lowStock && load->lowStock->isOk() ? static_cast<int>(load->lowStock->value().size()) : 0;
  next.todayRevenue = load->profit.revenue;
  next.unknownCostLineCount = load->profit.unknownCostLineCount;
  next.inventoryIntegrityIssueCount = load->profit.integrityIssueCount;
  // The state is emitted before the promise finishes, so code waiting on the future runs after the
  // figures went out.
  emitState(std::move(next));
  load->done.finish();
}

}  // namespace orvanta
