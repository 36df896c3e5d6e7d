#include "features/settings/presentation/settings_presentation_registration.h"

#include "core/backup/backup_preferences.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/backup_service.h"
#include "core/backup/restore_coordinator.h"
#include "core/backup/restore_layout.h"
#include "core/database/app_database.h"
#include "core/config/preferences_store.h"
#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/navigation/sign_in_state.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/clock.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/app_text.h"
#include "core/widgets/compact_card.h"
#include "features/settings/presentation/cubit/backup_cubit.h"
#include "features/settings/presentation/widgets/backup_section.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta {

namespace {

const QString kEnableAutoBackup = QStringLiteral("enableAutoBackup");

std::optional<User> backupSignedInUser() {
  ServiceRegistry& registry = ServiceRegistry::instance();
  if (!registry.isRegistered<SignInStateSource>()) return std::nullopt;
  return registry.get<SignInStateSource>()->signInState().user;
}

// Read at each call, so a change of user between two actions is seen.
bool signedInUserMayChangeSettings() {
  const std::optional<User> user = backupSignedInUser();
  return user && PermissionChecker().hasPermission(user->role, Permission::updateSettings, {.userId = user->id});
}

}  // namespace

void registerSettingsPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<BackupCubit>([](ServiceRegistry& r) {
    std::shared_ptr<RestoreCoordinator> coordinator = r.get<RestoreCoordinator>();
    std::weak_ptr<AppDatabase> database = r.get<AppDatabase>();
    // Closes the open database and starts the program again; on success this process ends.
    auto relaunch = [coordinator, database] {
      return QtFuture::makeReadyFuture(coordinator->closeAndRelaunch(database.lock()));
    };
    return std::make_shared<BackupCubit>(BackupCubit::Dependencies{
        r.get<BackupService>(), r.get<BackupPreferences>(), r.get<BackupScheduler>(), *r.get<RestoreLayout>(),
        r.get<Clock>(), signedInUserMayChangeSettings, relaunch, coordinator});
  });
  AppRouter::setPageBuilder(AppRoutes::settings,
                            [](const RouteMatch&, AppRouter& router) { return buildBackupSettingsPage(router); });
}

QWidget* buildBackupSettingsPage(AppRouter& router) {
  ServiceRegistry& registry = ServiceRegistry::instance();
  std::shared_ptr<PreferencesStore> preferences = registry.get<PreferencesStore>();
  BackupSection::Inputs inputs;
  inputs.autoBackupEnabled = preferences->getBool(kEnableAutoBackup).value_or(true);
  inputs.signedInUserId = []() -> std::optional<QString> {
    const std::optional<User> user = backupSignedInUser();
    return user ? std::optional<QString>(user->id) : std::nullopt;
  };
  // The page owns the switch's value: it stores it and hands it back to the section.
  auto shown = std::make_shared<QPointer<BackupSection>>();
  inputs.onAutoBackupChanged = [preferences, shown](bool enabled) {
    preferences->setBool(kEnableAutoBackup, enabled);
    if (*shown) (*shown)->setAutoBackupEnabled(enabled);
  };
  auto* section = new BackupSection(registry.get<BackupCubit>(), std::move(inputs));
  *shown = section;

  auto* content = new QWidget;
  content->setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 20, 24, 24);
  column->setSpacing(12);
  auto* card = new CompactCard(section, QStringLiteral("النسخ الاحتياطي"), QMargins(16, 16, 16, 16));
  card->setMaximumWidth(760);
  column->addWidget(card, 0, Qt::AlignTop | Qt::AlignLeading);
  column->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(content);
  auto* frame = new AppPageFrame(router, QStringLiteral("الإعدادات"), scroll);
  frame->setObjectName(QStringLiteral("page-settings"));
  return frame;
}

}  // namespace orvanta
