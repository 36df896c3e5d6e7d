/*
 * Ties the import screen to the service registry and the router: the route's builder asks the
 * registry for a state holder, whose factory supplies the repository and a way to read the user.
 */
#include "features/data_import/presentation/data_import_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "features/data_import/domain/repositories/data_import_repository.h"
#include "features/data_import/presentation/cubit/data_import_cubit.h"
#include "features/data_import/presentation/pages/data_import_screen.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

void registerDataImportPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<DataImportCubit>([](ServiceRegistry& r) {
    std::shared_ptr<AuthCubit> auth = r.isRegistered<AuthCubit>() ? r.get<AuthCubit>() : nullptr;
    // Without a registered AuthCubit this answers no user, so the screen still opens but commit
    // stops with its sign-in message.
    DataImportCubit::CurrentUserId currentUserId = [auth]() -> std::optional<QString> {
      return auth ? auth->currentUserId() : std::nullopt;
    };
    return std::make_shared<DataImportCubit>(r.get<DataImportRepository>(), std::move(currentUserId));
  });
  // `registry` is held by reference and must outlive the page builder.
  AppRouter::setPageBuilder(AppRoutes::dataImport, [&registry](const RouteMatch&, AppRouter& router) {
    return buildDataImportPage(router, registry.get<DataImportCubit>());
  });
}

}  // namespace orvanta
