/*
 * Connects the audit screen to the service registry and the router. The cubit factory, the page
 * builder and the refusal recorder are only stored here; each fetches its services when it runs,
 * so those must be registered by then, not before this call. Opening the route creates a new
 * cubit, a screen over it and the frame around both.
 */
#include "features/audit/presentation/audit_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/navigation/sign_in_state.h"
#include "core/utils/clock.h"
#include "core/utils/ordered_json.h"
#include "core/widgets/app_page_frame.h"
#include "features/audit/domain/usecases/audit_usecases.h"
#include "features/audit/presentation/cubit/monitoring_cubit.h"
#include "features/audit/presentation/screens/monitoring_screen.h"

#include <QStandardPaths>

namespace orvanta {

// The router's two hooks keep a reference to the registry, so it must outlive their last use.
void registerAuditPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<MonitoringCubit>([](ServiceRegistry& r) {
    // Held weakly, so a living cubit does not keep the sign-in state alive; once that is gone, or
    // nobody is signed in, the actor is none.
    std::weak_ptr<SignInStateSource> signIn = r.get<SignInStateSource>();
    return std::make_shared<MonitoringCubit>(r.get<GetAuditLogs>(), [signIn]() -> std::optional<QString> {
      const auto source = signIn.lock();
      if (!source) return std::nullopt;
      const std::optional<User> user = source->signInState().user;
      if (!user) return std::nullopt;
      return user->id;
    });
  });
  AppRouter::setPageBuilder(AppRoutes::monitoring, [&registry](const RouteMatch&, AppRouter& router) {
    return buildMonitoringPage(router, registry);
  });
  AppRouter::setRestrictedAccessAuditor([&registry](const QString& userId, const nlohmann::ordered_json& newValue) {
    // Not waited for: a refused navigation is recorded on the side.
    (void)registry.get<LogAuditEvent>()->call(
        LogAuditEventParams{userId, AuditAction::permissionDenied, QStringLiteral("navigation"), newValue});
  });
}

QWidget* buildMonitoringPage(AppRouter& router, ServiceRegistry& registry) {
  MonitoringScreen::Environment environment;
  // Both settings are functions, so the folder and the time are looked up when the screen asks,
  // not when the page is built.
  environment.documentsFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); };
  std::shared_ptr<Clock> clock = registry.get<Clock>();
  environment.now = [clock] { return DateTime::fromQDateTime(clock->now()); };
  auto* screen = new MonitoringScreen(registry.get<MonitoringCubit>(), std::move(environment));
  auto* frame = new AppPageFrame(router, QStringLiteral("سجل النشاط"), screen);
  frame->setObjectName(QStringLiteral("page-monitoring"));
  return frame;
}

}  // namespace orvanta
