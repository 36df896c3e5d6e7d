#pragma once

#include "core/database/tables/audit_logs_table.h"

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
};

// The audit journal. Worker only. Rows are only ever inserted.
class AuditLogsDao {
 public:
  static constexpr int kSearchLimit = 100;

  explicit AuditLogsDao(AppDatabase& db);

  // Engine errors and refused companions pass up unchanged.
  int64_t insertAuditLog(const AuditLogsCompanion& row) const;
  // At most 100 rows, newest created_at first; older matches are reached only by narrower filters.
  [[nodiscard]] std::vector<AuditLogModel> searchAuditLogs(const AuditLogSearch& search) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
