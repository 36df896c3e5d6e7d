/*
 * Moves audit entries between the domain value and the database's audit rows, and gives failures
 * one exception type. Writes turn the old and new values into JSON text, while reads pass each row
 * through auditLogFromRow. Errors become a CacheException, except a std::logic_error, which goes
 * up as it is, and an exception of the caller's page handler, which is wrapped in SinkError and
 * unwrapped at the end.
 */
#include "features/audit/data/datasources/audit_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/daos/audit_logs_dao.h"
#include "core/error/exceptions.h"
#include "core/utils/ordered_json.h"
#include "features/audit/data/models/audit_log_mapper.h"

namespace orvanta {
namespace {

// An absent value stays absent instead of becoming the JSON text "null", so reading it back gives
// no value again.
std::optional<QString> jsonOrNull(const std::optional<AuditValues>& values) {
  if (!values) return std::nullopt;
  return jsonText(*values);
}

}  // namespace

AuditLocalDataSourceImpl::AuditLocalDataSourceImpl(AppDatabase& db) : db_(db) {}

AuditLog AuditLocalDataSourceImpl::createAuditLog(const AuditLog& entry) const {
  try {
    // The entry's IP address, device info and sync time are not handed on, and the value returned
    // below is the argument itself, not a row read back.
    db_.auditLogsDao().writeAuditRow({.action = auditActionName(entry.action),
                                      .entityType = entry.entityType,
                                      .entityId = entry.entityId,
                                      .userId = entry.userId,
                                      .oldValue = jsonOrNull(entry.oldValue),
                                      .newValue = jsonOrNull(entry.newValue),
                                      .createdAt = entry.timestamp,
                                      .id = entry.id});
    return entry;
  } catch (const std::logic_error&) {
    throw;
  } catch (...) {
    throw CacheException(QStringLiteral("Failed to create audit log: ") + errorText(std::current_exception()));
  }
}

namespace {

// An exception of the caller's page handler, carried past the read's own error mapping.
struct SinkError {
  std::exception_ptr error;
};

// The two specific handlers must stand before the catch-all, which would otherwise turn both into
// a CacheException.
template <class Read>
auto asCacheError(Read&& read) {
  try {
    return read();
  } catch (const std::logic_error&) {
    throw;
  } catch (const SinkError&) {
    throw;
  } catch (...) {
    throw CacheException(QStringLiteral("Failed to get audit logs: ") + errorText(std::current_exception()));
  }
}

}  // namespace

std::vector<AuditLog> AuditLocalDataSourceImpl::getAuditLogs(const AuditLogSearch& search,
                                                             const std::optional<AuditLogCursor>& after,
                                                             int limit) const {
  return asCacheError([&] {
    std::vector<AuditLog> entries;
    for (const auto& row : db_.auditLogsDao().searchAuditLogs(search, after, limit)) entries.push_back(auditLogFromRow(row));
    return entries;
  });
}

int64_t AuditLocalDataSourceImpl::countAuditLogs(const AuditLogSearch& search) const {
  return asCacheError([&] { return db_.auditLogsDao().countAuditLogs(search); });
}

int64_t AuditLocalDataSourceImpl::forEachAuditLogPage(
    const AuditLogSearch& search, int pageSize, const std::function<void(const std::vector<AuditLog>&)>& page) const {
  try {
    return asCacheError([&] {
      std::vector<AuditLog> entries;
      // `pageSize` must not be negative: the cast would make it a huge count and reserve would
      // throw.
      entries.reserve(static_cast<size_t>(pageSize));
      return db_.auditLogsDao().forEachAuditLogPage(search, pageSize, [&](const std::vector<AuditLogModel>& rows) {
        // One vector serves all pages, so a handler must copy what it wants to keep after it
        // returns.
        entries.clear();
        // Mapping stays outside the inner try, so a row that cannot be decoded counts as a read
        // error, not as the handler's.
        for (const auto& row : rows) entries.push_back(auditLogFromRow(row));
        try {
          page(entries);
        } catch (...) {
          throw SinkError{std::current_exception()};
        }
      });
    });
  } catch (const SinkError& e) {
    std::rethrow_exception(e.error);
  }
}

}  // namespace orvanta
