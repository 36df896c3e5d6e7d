#include "core/database/daos/audit_logs_dao.h"

#include "core/database/app_database.h"

namespace orvanta {

AuditLogsDao& AppDatabase::auditLogsDao() { return dao<AuditLogsDao>(); }

AuditLogsDao::AuditLogsDao(AppDatabase& db) : db_(db) {}

int64_t AuditLogsDao::insertAuditLog(const AuditLogsCompanion& row) const { return db_.auditLogs().insert(row); }

std::vector<AuditLogModel> AuditLogsDao::searchAuditLogs(const AuditLogSearch& search) const {
  std::string where;
  SqlArgs args;
  const auto add = [&](const char* condition, SqlValue value) {
    where += where.empty() ? "WHERE " : " AND ";
    where += condition;
    args.push_back(std::move(value));
  };
  if (search.action) add("\"action\" = ?", *search.action);
  if (search.entityType) add("\"entity_type\" = ?", *search.entityType);
  // Rows are stamped in local time; bounds are bound in the same form so the texts compare.
  if (search.start) add("\"created_at\" >= ?", search.start->toLocal());
  if (search.end) add("\"created_at\" <= ?", search.end->toLocal());
  args.emplace_back(kSearchLimit);
  return db_.auditLogs().list(where + " ORDER BY \"created_at\" DESC LIMIT ?", args);
}

}  // namespace orvanta
