/*
 * Keeps the audit list's filters and rows in one state and turns each filter change into a read.
 * The filter and search methods copy the state, alter their part and pass it to load, which emits
 * it and reads the first page; loadMore reads on from the last row. Both answers end in applyPage,
 * where the generation number decides whether they still count.
 */
#include "features/audit/presentation/cubit/monitoring_cubit.h"

#include <QtConcurrent/QtConcurrentRun>

namespace orvanta {

namespace {

const QString kLoadFailed = QStringLiteral("فشل تحميل السجلات: ");

}  // namespace

MonitoringCubit::MonitoringCubit(std::shared_ptr<GetAuditLogs> getAuditLogs, ActorSource actor)
    : getAuditLogs_(std::move(getAuditLogs)), actor_(std::move(actor)) {}

// Also the base of load and loadMore, so the screen and an export use the same filters. The actor
// is asked anew each time, and an empty search becomes none.
GetAuditLogsParams MonitoringCubit::exportParams() const {
  const MonitoringState& s = state();
  GetAuditLogsParams params;
  params.actorUserId = actor_ ? actor_() : std::nullopt;
  params.action = s.selectedAction;
  params.entityType = s.selectedEntityType;
  params.startDate = s.startDate;
  params.endDate = s.endDate;
  if (!s.searchQuery.isEmpty()) params.search = s.searchQuery;
  return params;
}

QFuture<void> MonitoringCubit::load(MonitoringState next) {
  next.isLoading = true;
  next.isLoadingMore = false;
  next.error.reset();
  // Emitted first, because exportParams reads the filters back from the state.
  emitState(std::move(next));
  // A page requested under generation 3 is dropped once this makes it 4.
  const uint64_t generation = ++generation_;
  return watch(getAuditLogs_->call(exportParams()), [this, generation](Result<AuditLogPage> result) {
    applyPage(generation, std::move(result), false);
  });
}

// Appending keeps the rows and adds the page; otherwise the page replaces them. A failure leaves
// rows, total and hasMore as they were, ends the loading flags and sets the error.
void MonitoringCubit::applyPage(uint64_t generation, Result<AuditLogPage> result, bool appends) {
  if (generation != generation_) return;  // a newer load answers for the filters in force
  MonitoringState s = state();
  s.isLoading = false;
  s.isLoadingMore = false;
  if (result.isFailure()) {
    s.error = kLoadFailed + result.failure().message();
  } else {
    AuditLogPage page = std::move(result).value();
    if (!appends) s.filteredLogs.clear();
    s.filteredLogs.insert(s.filteredLogs.end(), std::make_move_iterator(page.entries.begin()),
                          std::make_move_iterator(page.entries.end()));
    s.hasMore = page.hasMore;
    // A page may come without a total; the last known one then stays.
    if (page.total) s.totalCount = *page.total;
  }
  emitState(std::move(s));
}

QFuture<void> MonitoringCubit::loadAuditLogs() { return load(state()); }

QFuture<void> MonitoringCubit::loadMore() {
  const MonitoringState& current = state();
  // The scroll bar can ask many times near the end, so a running read turns further calls into
  // nothing. The empty check also guards back() below.
  if (current.isLoading || current.isLoadingMore || !current.hasMore || current.filteredLogs.empty()) {
    return QtFuture::makeReadyFuture();
  }
  GetAuditLogsParams params = exportParams();
  params.after = AuditLogPosition{current.filteredLogs.back().timestamp, current.filteredLogs.back().id};
  MonitoringState loading = current;
  loading.isLoadingMore = true;
  emitState(std::move(loading));
  // Not raised: a further page belongs to the load it continues.
  const uint64_t generation = generation_;
  return watch(getAuditLogs_->call(params), [this, generation](Result<AuditLogPage> result) {
    applyPage(generation, std::move(result), true);
  });
}

QFuture<void> MonitoringCubit::searchLogs(const QString& query) {
  MonitoringState next = state();
  next.searchQuery = query;
  return load(std::move(next));
}

QFuture<void> MonitoringCubit::filterByAction(std::optional<AuditAction> action) {
  MonitoringState next = state();
  next.selectedAction = action;
  return load(std::move(next));
}

QFuture<void> MonitoringCubit::filterByEntityType(std::optional<QString> entityType) {
  MonitoringState next = state();
  next.selectedEntityType = std::move(entityType);
  return load(std::move(next));
}

QFuture<void> MonitoringCubit::setDateRange(std::optional<DateTime> start, std::optional<DateTime> end) {
  MonitoringState next = state();
  next.startDate = start;
  next.endDate = end;
  return load(std::move(next));
}

// A default state drops the search and the rows along with the filters.
QFuture<void> MonitoringCubit::clearFilters() { return load(MonitoringState()); }

void MonitoringCubit::clearError() {
  MonitoringState next = state();
  next.error.reset();
  emitState(next);  // a copy: moving the just-emptied error trips g++ 12's uninitialised-read warning
}

QFuture<Result<AuditExportOutcome>> MonitoringCubit::exportLogs(AuditExportFormat format, const QString& folder,
                                                                const DateTime& localTime) const {
  // The captures are filled on the calling thread, so the worker touches neither the state nor the
  // actor source and does not need this cubit to live on.
  return QtConcurrent::run([getAuditLogs = getAuditLogs_, params = exportParams(), format, folder, localTime] {
    return exportAuditLogs(*getAuditLogs, params, format, folder, localTime);
  });
}

}  // namespace orvanta
