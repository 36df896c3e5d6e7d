#pragma once

class QWidget;

namespace orvanta {

class AppRouter;
class ServiceRegistry;

// The audit log screen's objects, each only when missing: GetAuditLogs as a lazy single instance
// over the registered AuditRepository and a new ActorAuthorizer, and a new MonitoringCubit at
// every request, which asks the shared AuthCubit for the signed-in user at every load.
void registerMonitoringPresentationDependencies(ServiceRegistry& registry);

// The page of "/monitoring", in the application's page frame.
QWidget* buildMonitoringPage(AppRouter& router);

}  // namespace orvanta
