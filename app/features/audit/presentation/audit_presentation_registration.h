#pragma once

class QWidget;

namespace orvanta {

class AppRouter;
class ServiceRegistry;

// The audit log screen's side: a new MonitoringCubit at every request, which asks the shared
// sign-in state for the signed-in user at every load; the page of "/monitoring"; and the router's
// record of refused administrator tools, written through LogAuditEvent.
void registerAuditPresentationDependencies(ServiceRegistry& registry);

// The page of "/monitoring", in the application's page frame.
QWidget* buildMonitoringPage(AppRouter& router, ServiceRegistry& registry);

}  // namespace orvanta
