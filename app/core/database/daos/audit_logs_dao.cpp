#include "core/database/daos/audit_logs_dao.h"

#include "core/database/app_database.h"
#include "core/database/instant_range.h"

namespace orvanta {

AuditLogsDao& AppDatabase::auditLogsDao() { return dao<AuditLogsDao>(); }

AuditLogsDao::AuditLogsDao(AppDatabase& db) : db_(db) {}

int64_t AuditLogsDao::insertAuditLog(const AuditLogsCompanion& row) const { return db_.auditLogs().insert(row).value_or(0); }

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
  // Stored texts carry the offset they were written under: the bounds compare instants.
  if (search.start) add("julianday(\"created_at\") >= julianday(?)", *search.start);
  if (search.end) add("julianday(\"created_at\") <= julianday(?)", *search.end);
  args.emplace_back(kSearchLimit);
  return db_.auditLogs().list(where + " ORDER BY " + newestFirst("\"created_at\"") + ", rowid DESC LIMIT ?", args);
}

}  // namespace orvanta
