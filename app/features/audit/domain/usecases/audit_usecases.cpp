/*
 * Writes single audit rows and reads the stored ones. Both reads ask the authorizer for
 * viewAuditLog first and chain the repository call onto its answer, so a refusal travels back as
 * the result and the query does not start. Writing has no such check.
 */
#include "features/audit/domain/usecases/audit_usecases.h"

#include "core/error/future_result.h"
#include "core/security/actor_authorizer.h"

namespace orvanta {

// Sets four fields; whatever else AuditEvent holds keeps its default.
Future<AuditLog> LogAuditEvent::call(const LogAuditEventParams& params) {
  AuditEvent event;
  event.action = params.action;
  event.entityType = params.entityType;
  event.userId = params.userId;
  event.newValue = params.details;
  return repository_->logAuditEvent(std::move(event));
}

GetAuditLogs::GetAuditLogs(std::shared_ptr<AuditRepository> repository, std::shared_ptr<ActorAuthorizer> authorizer)
    : RepositoryUseCase(std::move(repository)), authorizer_(std::move(authorizer)) {}

Future<AuditLogPage> GetAuditLogs::call(const GetAuditLogsParams& params) {
  auto allowed = resultFromFuture(authorizer_->require(params.actorUserId, Permission::viewAuditLog),
                                  QStringLiteral("فشل التحقق من الصلاحية"));
  // The continuation owns copies of the repository, filters and position, so it needs neither this
  // object nor params once call returns.
  auto repository = repository_;
  return thenResult(allowed, [repository, query = params.query(), after = params.after] {
    return repository->getAuditLogs(query, after);
  });
}

Future<int64_t> GetAuditLogs::forEachPage(const GetAuditLogsParams& params, AuditLogPageSink sink) {
  auto allowed = resultFromFuture(authorizer_->require(params.actorUserId, Permission::viewAuditLog),
                                  QStringLiteral("فشل التحقق من الصلاحية"));
  auto repository = repository_;
  // Mutable because the sink is moved out of the capture, which makes this good for one run.
  // params.after is not passed on.
  return thenResult(allowed, [repository, query = params.query(), sink = std::move(sink)]() mutable {
    return repository->forEachAuditLogPage(query, std::move(sink));
  });
}

}  // namespace orvanta
