/*
 * Connects the settings and setup wizard pages to the service registry and the router.
 * Registration hands over lambdas, so cubits and screens are made when a page is built, with the
 * page functions at the end taking the cubits from the registry and framing the screen. The cubits
 * get their permission checks as closures over weak pointers to the sign-in state and the
 * database, which look both up again on each call. The page builders and the diagnostics closure
 * hold the registry by reference, so it has to outlive them.
 */
#include "features/settings/presentation/settings_presentation_registration.h"

#include "core/backup/backup_preferences.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/backup_service.h"
#include "core/backup/restore_coordinator.h"
#include "core/backup/restore_layout.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/error/exceptions.h"
#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/navigation/sign_in_state.h"
#include "core/utils/clock.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_page_frame.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/repositories/printer_settings_repository.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "features/reports/data/repositories/owner_notification_settings_repository.h"
#include "features/reports/data/repositories/report_delivery_settings_repository.h"
#include "features/reports/data/repositories/scheduled_report_repository.h"
#include "features/settings/data/services/diagnostics.h"
#include "features/settings/data/services/setup_progress_service.h"
#include "features/settings/presentation/cubit/backup_cubit.h"
#include "features/settings/presentation/cubit/settings_cubit.h"
#include "features/settings/presentation/cubit/setup_progress_cubit.h"
#include "features/settings/presentation/screens/settings_screen.h"
#include "features/settings/presentation/screens/setup_wizard_screen.h"

namespace orvanta {

namespace {

// A sign-in source that is gone and a source with no user both give nullopt, so callers need one
// test. The user is returned by value and stays usable after the locked source is released.
std::optional<User> settingsSignedInUser(const std::weak_ptr<SignInStateSource>& signIn) {
  const std::shared_ptr<SignInStateSource> source = signIn.lock();
  if (!source) return std::nullopt;
  return source->signInState().user;
}

// The diagnostics of this installation, for the support section.
QFuture<QString> collectSettingsReport(ServiceRegistry& registry, const QString& localeTag) {
  // Taken before the collection starts and captured as a shared pointer, so the continuation can
  // run after this function has returned without going back to the registry.
  std::shared_ptr<const Clock> clock = registry.get<Clock>();
  // With a Sync launch the continuation may run on whichever thread finishes the collection, so it
  // must not touch widgets. A failed collection skips it, and the exception travels on in the
  // returned future.
  return registry.get<DiagnosticsCollector>()->collect(localeTag).then(
      QtFuture::Launch::Sync, [clock](const DiagnosticsSnapshot& snapshot) {
        // The clock is read here, so the report carries the time the collection finished, not the
        // time it was asked for.
        return DiagnosticsReport::build(snapshot, DateTime::fromQDateTime(clock->now()));
      });
}

// The state holders, each a new one per screen.
void registerSettingsStateHolders(ServiceRegistry& registry) {
  registry.registerFactory<SettingsCubit>([](ServiceRegistry& r) {
    // The closure below lives as long as the cubit. Strong pointers in it would keep the sign-in
    // state and the database alive for that long.
    std::weak_ptr<SignInStateSource> signIn = r.get<SignInStateSource>();
    std::weak_ptr<AppDatabase> database = r.get<AppDatabase>();
    return std::make_shared<SettingsCubit>(SettingsCubit::Dependencies{
        r.get<PreferencesStore>(), [signIn, database] { return signedInSettingsRight(signIn, database); },
        r.get<PrinterSettingsRepository>(),
        r.get<ReportDeliverySettingsRepository>(), r.get<OwnerNotificationSettingsRepository>(),
        r.get<ScheduledReportRepository>(), r.get<PrintJobRepository>(), r.get<ReceiptPrintDispatcher>(),
        r.get<Clock>()});
  });
  registry.registerFactory<BackupCubit>([](ServiceRegistry& r) {
    std::shared_ptr<RestoreCoordinator> coordinator = r.get<RestoreCoordinator>();
    std::weak_ptr<SignInStateSource> signIn = r.get<SignInStateSource>();
    std::weak_ptr<AppDatabase> database = r.get<AppDatabase>();
    // Closes the open database and starts the program again; on success this process ends.
    auto relaunch = [coordinator, database] {
      // The database is locked at the moment of the call, and a null pointer is passed on if it is
      // already gone. The call itself is synchronous; the ready future only gives its answer the
      // shape the cubit expects.
      return QtFuture::makeReadyFuture(coordinator->closeAndRelaunch(database.lock()));
    };
    return std::make_shared<BackupCubit>(BackupCubit::Dependencies{
        r.get<BackupService>(), r.get<BackupPreferences>(), r.get<BackupScheduler>(), *r.get<RestoreLayout>(),
        r.get<Clock>(), [signIn, database] { return signedInUserMayChangeSettings(signIn, database); }, relaunch, coordinator});
  });
  registry.registerFactory<SetupProgressCubit>([](ServiceRegistry& r) {
    std::weak_ptr<SignInStateSource> signIn = r.get<SignInStateSource>();
    std::weak_ptr<AppDatabase> database = r.get<AppDatabase>();
    return std::make_shared<SetupProgressCubit>(
        r.get<SetupProgressService>(), [signIn, database] { return signedInUserMayChangeSettings(signIn, database); });
  });
}

}  // namespace

QFuture<bool> signedInUserMayChangeSettings(const std::weak_ptr<SignInStateSource>& signIn,
                                            const std::weak_ptr<AppDatabase>& database) {
  const std::optional<User> user = settingsSignedInUser(signIn);
  const std::shared_ptr<AppDatabase> db = database.lock();
  if (!user || !db) return QtFuture::makeReadyFuture(false);
  // A refusal arrives as a failed future. The first step turns success into true, and onFailed
  // turns whatever exception came before it into false, so a database error also reads as "may not
  // change".
  return requireActorPermission(*db, user->id, Permission::updateSettings)
      .then(QtFuture::Launch::Sync, [] { return true; })
      .onFailed([] { return false; });
}

QFuture<SettingsRight> signedInSettingsRight(const std::weak_ptr<SignInStateSource>& signIn,
                                             const std::weak_ptr<AppDatabase>& database) {
  const std::optional<User> user = settingsSignedInUser(signIn);
  const std::shared_ptr<AppDatabase> db = database.lock();
  if (!user || !db) return QtFuture::makeReadyFuture(SettingsRight::none);
  // There is no onFailed here, unlike the yes/no check above: a read that throws reaches the
  // caller as a failed future, not as SettingsRight::none. The user id is copied into the closure
  // because the work may outlive this call.
  return db->run([id = user->id](AppDatabase& d) {
    const std::optional<ActingAccount> account = activeActorNow(d, id);
    if (!account) return SettingsRight::none;
    return account->holds(Permission::updateSettings) ? SettingsRight::full : SettingsRight::limited;
  });
}

void registerSettingsPresentationDependencies(ServiceRegistry& registry) {
  registerSettingsStateHolders(registry);
  // The builders are stored through a static function of the router and keep a reference to the
  // registry, which must therefore still exist whenever a page is built.
  AppRouter::setPageBuilder(AppRoutes::settings, [&registry](const RouteMatch& match, AppRouter& router) {
    return buildSettingsPage(match, router, registry);
  });
  AppRouter::setPageBuilder(AppRoutes::setupWizard, [&registry](const RouteMatch&, AppRouter& router) {
    return buildSetupWizardPage(router, registry);
  });
}

QWidget* buildSettingsPage(const RouteMatch& match, AppRouter& router, ServiceRegistry& registry) {
  SettingsScreen::Inputs inputs;
  inputs.section = match.queryValue(QStringLiteral("section"));
  inputs.backupCubit = registry.get<BackupCubit>();
  inputs.setupProgress = registry.get<SetupProgressCubit>();
  // The screen keeps this closure and calls it later with the locale tag; the services are looked
  // up in the registry at that moment.
  inputs.collectReport = [&registry](const QString& localeTag) { return collectSettingsReport(registry, localeTag); };
  auto* page = AppPageFrame::aroundScreen(router, new SettingsScreen(router, registry.get<SettingsCubit>(), inputs));
  // The name is set on the frame, which is the widget returned, not on the screen inside it.
  page->setObjectName(QStringLiteral("page-settings"));
  return page;
}

// The wizard gets its own SetupProgressCubit, separate from the one given to the settings page.
// What changes in the wizard therefore does not show in that page's checklist until it reads
// again.
QWidget* buildSetupWizardPage(AppRouter& router, ServiceRegistry& registry) {
  auto* page = AppPageFrame::aroundScreen(router, new SetupWizardScreen(router, registry.get<SetupProgressCubit>()));
  page->setObjectName(QStringLiteral("page-setupWizard"));
  return page;
}

}  // namespace orvanta
