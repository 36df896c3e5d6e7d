/*
 * Builds the audit page from the global registry, adding the services it needs when they are
 * absent. Opening the page checks for the sign-in cubit first, then registers, then creates the
 * screen with its cubit. Registration can therefore be repeated at each visit, and later visits
 * find it done.
 */
#include "features/audit/presentation/monitoring_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/navigation/app_router.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/clock.h"
#include "core/widgets/app_page_frame.h"
#include "features/audit/domain/usecases/audit_usecases.h"
#include "features/audit/presentation/cubit/monitoring_cubit.h"
#include "features/audit/presentation/screens/monitoring_screen.h"
#include "features/users/presentation/cubit/auth_cubit.h"

#include <QStandardPaths>

namespace orvanta {

void registerMonitoringPresentationDependencies(ServiceRegistry& registry) {
  if (!registry.isRegistered<GetAuditLogs>()) {
    registry.registerLazySingleton<GetAuditLogs>([](ServiceRegistry& r) {
      auto database = r.get<AppDatabase>();
      // The deleter holds the database pointer, so the database the authorizer was built on lives
      // until the authorizer has been deleted.
      auto authorizer = std::shared_ptr<ActorAuthorizer>(new ActorAuthorizer(*database),
                                                         [database](ActorAuthorizer* p) { delete p; });
      return std::make_shared<GetAuditLogs>(r.get<AuditRepository>(), authorizer);
    });
  }
  if (!registry.isRegistered<MonitoringCubit>()) {
    registry.registerFactory<MonitoringCubit>([](ServiceRegistry& r) {
      // Weak, so the audit cubit does not prolong the sign-in cubit's life; an expired one reads
      // as nobody signed in.
      std::weak_ptr<AuthCubit> auth = r.get<AuthCubit>();
      return std::make_shared<MonitoringCubit>(r.get<GetAuditLogs>(), [auth]() -> std::optional<QString> {
        const auto cubit = auth.lock();
        if (!cubit || !cubit->state().user) return std::nullopt;
        return cubit->state().user->id;
      });
    });
  }
}

QWidget* buildMonitoringPage(AppRouter& router) {
  ServiceRegistry& registry = ServiceRegistry::instance();
  // The cubit factory registered below asks for AuthCubit, so without one a placeholder page is
  // returned and nothing is registered.
  if (!registry.isRegistered<AuthCubit>()) return placeholderPage(QStringLiteral("monitoring"));
  registerMonitoringPresentationDependencies(registry);
  MonitoringScreen::Environment environment;
  environment.documentsFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); };
  // The clock is optional; DateTime::now() takes its place when none is registered.
  std::shared_ptr<Clock> clock = registry.isRegistered<Clock>() ? registry.get<Clock>() : nullptr;
  environment.now = [clock] { return clock ? DateTime::fromQDateTime(clock->now()) : DateTime::now(); };
  auto* screen = new MonitoringScreen(registry.get<MonitoringCubit>(), std::move(environment));
  auto* frame = new AppPageFrame(router, QStringLiteral("سجل النشاط"), screen);
  frame->setObjectName(QStringLiteral("page-monitoring"));
  return frame;
}

}  // namespace orvanta
