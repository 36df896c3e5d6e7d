#pragma once

#include "core/database/tables/audit_logs_table.h"

#include <functional>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// The filters of an audit search; each given one narrows it, bounds included.
struct AuditLogSearch {
  std::optional<QString> action = std::nullopt;
  std::optional<QString> entityType = std::nullopt;
  std::optional<DateTime> start = std::nullopt;
  std::optional<DateTime> end = std::nullopt;
  // Rows whose entity type or user id (a row without a user counts as "system") contains this
  // text, letters compared in lower case.
  std::optional<QString> text = std::nullopt;
};

// One audit row as every writer of the journal describes it: who (none stands for the system),
// what, on which entity, the states before and after as JSON texts, and when. Written without an
// address or a device, not synced.
struct AuditRow {
  QString action;
  QString entityType;
  std::optional<QString> entityId = std::nullopt;
  std::optional<QString> userId = std::nullopt;
  std::optional<QString> oldValue = std::nullopt;
  std::optional<QString> newValue = std::nullopt;
  DateTime createdAt;
  std::optional<QString> id = std::nullopt;  // a new UUID v4 when none
};

// Where a page of a search stops: the last row it holds. The next page starts after it.
struct AuditLogCursor {
  DateTime createdAt;
  QString id;
};

// The audit journal. Worker only. Rows are only ever inserted.
class AuditLogsDao {
 public:
  static constexpr int kPageSize = 100;

  explicit AuditLogsDao(AppDatabase& db);

  // Engine errors and refused companions pass up unchanged.
  int64_t insertAuditLog(const AuditLogsCompanion& row) const;
  // Inserts `row` (in the caller's transaction when one is open) and answers its id. Engine
  // errors and refused rows pass up, so a failed audit row fails the action it records.
  QString writeAuditRow(const AuditRow& row) const;
  // One page of the matching rows, newest instant first and, within one instant, highest id first,
  // starting after `after` (from the newest when none). Paging by position rather than by count
  // means rows written between two reads neither repeat nor push older ones out of reach.
  [[nodiscard]] std::vector<AuditLogModel> searchAuditLogs(const AuditLogSearch& search,
                                                           const std::optional<AuditLogCursor>& after = std::nullopt,
                                                           int limit = kPageSize) const;
  // How many rows match.
  [[nodiscard]] int64_t countAuditLogs(const AuditLogSearch& search) const;
  // Every matching row in search order, read by one statement (one snapshot), handed to `page` in
  // pages of `pageSize` rows as they are read. Answers the number of rows read.
  int64_t forEachAuditLogPage(const AuditLogSearch& search, int pageSize,
                              const std::function<void(const std::vector<AuditLogModel>&)>& page) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
