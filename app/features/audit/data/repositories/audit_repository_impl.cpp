#include "features/audit/data/repositories/audit_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/utils/id_generator.h"

namespace orvanta {

namespace {

// A cache error keeps its message; anything else is named after the operation.
const FailureMap kWriteFailures = FailureMap().withStandardCode({Thrown::cache}).otherwise(
    FailureKind::Database, FailureText::after(QStringLiteral("Failed to log audit event: ")));
const FailureMap kReadFailures = FailureMap().withStandardCode({Thrown::cache}).otherwise(
    FailureKind::Database, FailureText::after(QStringLiteral("Failed to get audit logs: ")));

}  // namespace

AuditRepositoryImpl::AuditRepositoryImpl(AppDatabase& db, IdGenerator newId)
    : db_(db), dataSource_(db), newId_(newId ? std::move(newId) : IdGenerator(&newUuidV4)) {}

Future<AuditLog> AuditRepositoryImpl::logAuditEvent(AuditEvent event) {
  return db_.run([this, event = std::move(event)](AppDatabase&) { return logAuditEventInTransaction(event); });
}

Result<AuditLog> AuditRepositoryImpl::logAuditEventInTransaction(const AuditEvent& event) {
  if (event.userId.trimmed().isEmpty()) return ValidationFailure(QStringLiteral("معرف المستخدم لا يمكن أن يكون فارغاً"));
  if (event.entityType.trimmed().isEmpty()) return ValidationFailure(QStringLiteral("نوع الكيان لا يمكن أن يكون فارغاً"));

  AuditLog entry;
  entry.id = newId_();
  entry.userId = event.userId;
  entry.action = event.action;
  entry.entityType = event.entityType;
  entry.entityId = event.entityId;
  entry.oldValue = event.oldValue;
  entry.newValue = event.newValue;
  entry.timestamp = DateTime::now();

  SqliteConnection& connection = db_.connection();
  const bool callerTransaction = connection.inTransaction();
  // Some engine errors (a full disk, a trigger's RAISE(ROLLBACK)) end the whole transaction, not
  // just the statement. The caller's later writes would then commit one by one, so such a
  // failure is never one a caller may pass over.
  const auto refused = [&](Failure failure) -> Result<AuditLog> {
    if (callerTransaction && !connection.inTransaction()) {
      throw DatabaseException(failure.message(), QStringLiteral("AUDIT_LOG_FAILED"));
    }
    return failure;
  };
  const Result<AuditLog> written = guardResult<AuditLog>(kWriteFailures, [&] {
    db_.transaction([&] { dataSource_.createAuditLog(entry); });
    return entry;
  });
  return written.isOk() ? written : refused(written.failure());
}

namespace {

AuditLogSearch searchOf(const AuditLogQuery& query) {
  AuditLogSearch search;
  if (query.action) search.action = auditActionName(*query.action);
  search.entityType = query.entityType;
  search.start = query.startDate;
  search.end = query.endDate;
  search.text = query.search;
  return search;
}

}  // namespace

Future<AuditLogPage> AuditRepositoryImpl::getAuditLogs(const AuditLogQuery& query,
                                                       const std::optional<AuditLogPosition>& after) {
  const AuditLogSearch search = searchOf(query);
  std::optional<AuditLogCursor> cursor;
  if (after) cursor = AuditLogCursor{after->timestamp, after->id};
  return runRepositoryOperation<AuditLogPage>(db_, kReadFailures, [this, search, cursor](AppDatabase&) {
    // The worker runs one request at a time, so the page and its count see the same rows.
    AuditLogPage page;
    page.entries = dataSource_.getAuditLogs(search, cursor, AuditLogPage::kSize + 1);
    page.hasMore = page.entries.size() > static_cast<size_t>(AuditLogPage::kSize);
    if (page.hasMore) page.entries.pop_back();
    if (!cursor) page.total = dataSource_.countAuditLogs(search);
    return page;
  });
}

Future<int64_t> AuditRepositoryImpl::forEachAuditLogPage(const AuditLogQuery& query, AuditLogPageSink sink) {
  const AuditLogSearch search = searchOf(query);
  return runRepositoryOperation<int64_t>(db_, kReadFailures, [this, search, sink = std::move(sink)](AppDatabase&) {
    return dataSource_.forEachAuditLogPage(search, AuditLogPage::kSize, sink);
  });
}

}  // namespace orvanta
