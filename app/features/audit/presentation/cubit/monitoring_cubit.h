#pragma once

#include "core/state/cubit.h"
#include "core/security/audit_log.h"
#include "features/audit/domain/services/audit_log_export.h"
#include "features/audit/domain/usecases/audit_usecases.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

struct MonitoringState {
  bool isLoading = false;      // the first page of a load is being read
  bool isLoadingMore = false;  // a further page is being read
  std::optional<QString> error;
  // The pages read so far of the entries that match every filter and the search, newest first.
  std::vector<AuditLog> filteredLogs;
  int64_t totalCount = 0;  // every matching entry in the database
  bool hasMore = false;    // older matching entries remain to be read
  std::optional<AuditAction> selectedAction;
  std::optional<QString> selectedEntityType;  // exact match
  std::optional<DateTime> startDate;          // inclusive
  std::optional<DateTime> endDate;            // inclusive
  QString searchQuery;                        // entity type or user id, letter case ignored

  [[nodiscard]] bool hasFilters() const { return selectedAction || selectedEntityType || startDate || endDate; }

  friend bool operator==(const MonitoringState&, const MonitoringState&) = default;
};

// The audit log screen's state: the filters, and the matching entries read page by page.
//
// Every change of a filter or of the search starts a new load of the first page. Loads overlap
// (one per keystroke in a text field); only the answer of the newest one is taken, and a further
// page is taken only while the load it continues is still the newest.
class MonitoringCubit : public Cubit<MonitoringState> {
 public:
  using ActorSource = std::function<std::optional<QString>()>;

  MonitoringCubit(std::shared_ptr<GetAuditLogs> getAuditLogs, ActorSource actor);

  QFuture<void> loadAuditLogs();
  // The next page after the entries shown; nothing while a load runs or when none remain.
  QFuture<void> loadMore();
  QFuture<void> searchLogs(const QString& query);
  QFuture<void> filterByAction(std::optional<AuditAction> action);
  QFuture<void> filterByEntityType(std::optional<QString> entityType);
  QFuture<void> setDateRange(std::optional<DateTime> start, std::optional<DateTime> end);
  QFuture<void> clearFilters();
  void clearError();

  // What an export of the current filters and search reads.
  [[nodiscard]] GetAuditLogsParams exportParams() const;
  // Writes every matching entry to a new file in `folder`, away from this thread.
  QFuture<Result<AuditExportOutcome>> exportLogs(AuditExportFormat format, const QString& folder,
                                                 const DateTime& localTime) const;

 private:
  QFuture<void> load(MonitoringState next);
  void applyPage(uint64_t generation, Result<AuditLogPage> result, bool appends);

  std::shared_ptr<GetAuditLogs> getAuditLogs_;
  ActorSource actor_;
  uint64_t generation_ = 0;  // of the newest first-page load
};

}  // namespace orvanta
