#pragma once

namespace orvanta {

class ServiceRegistry;

// The audit trail's data side, each a lazily created single instance: AuditRepository (over the
// database), LogAuditEvent and the AuditLogger that every feature writes its audit rows through,
// and GetAuditLogs (over the repository and a new ActorAuthorizer) for the audit log screen.
void registerAuditDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
