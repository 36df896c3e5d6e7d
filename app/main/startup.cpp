#include "main/startup.h"

#include "core/navigation/app_router.h"
#include "core/platform/platform_channels.h"
#include "core/utils/app_version.h"
#include "core/utils/continuation_context.h"
#include "main/orvanta_app.h"
#include "main/orvanta_application.h"
#include "main/restore_progress_screen.h"
#include "main/schema_downgrade_screen.h"
#include "main/startup_failure_screen.h"

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/widgets/orvanta_brand.h"
#include "features/users/presentation/widgets/auth_panel.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace orvanta {

namespace {

void feedVersionFromPlatform() {
  PlatformChannels& channels = PlatformChannels::instance();
  if (!channels.has<PackageInfoChannel>()) return;
  auto packageInfo = channels.get<PackageInfoChannel>();
  setPackageInfoReader([packageInfo] { return packageInfo->packageInfo(); });
}

// The theme's fonts take the longest of anything before the first screen, so they are installed
// while the database opens on its worker; a screen that comes before that installs them first.
void installThemeOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) AppTheme::install(*app);
}

void show(QMainWindow& window, QWidget* screen) {
  installThemeOnce();
  window.setCentralWidget(screen);
  window.show();
  // Showing polishes the screen, and what its widgets do then (a panel putting its page into its
  // scroll area) asks for layouts that would otherwise come after the first paint: the first frame
  // would show scroll bars the settled layout does not have, and the whole screen would paint again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

}  // namespace

void startOrvanta(QMainWindow& window, const QStringList& arguments, ScreenObserver observer, StartupGates gates) {
  OrvantaApplication::installGlobalErrorHandler();
  // The first screen's brand mark and icon font, decoded and read on a pool thread while the
  // start-up steps and the fonts take the user-interface thread, rather than in the first paint.
  (void)QtConcurrent::run([] {
    preloadBrandMark();
    AppIcons::preloadFontFile();
  });
  // Every screen, the failure and schema screens included, is Arabic, right to left, in the theme
  // (installed by the first screen shown at the latest).
  installArabicLocale();
  feedVersionFromPlatform();
  window.setWindowTitle(QStringLiteral("Orvanta"));

  auto* sequence = new StartupSequence(arguments, std::move(gates), &window);
  QObject::connect(sequence, &StartupSequence::databaseOpening, &window, [] {
    installThemeOnce();
    AuthPanel::prepareFonts();
  });
  auto report = [observer](const QString& screen) {
    if (observer) observer(screen);
  };
  // A restore's start copies and swaps the data before anything else can show: its window says
  // so from the start, and the screen the sequence ends on replaces it.
  QObject::connect(sequence, &StartupSequence::restoreStarting, &window, [&window, sequence, report] {
    show(window, new RestoreProgressScreen(sequence->restoreProgress()));
    report(QStringLiteral("restore-progress"));
  });
  sequence->run().then(continuationContext(&window), [&window, alive = QPointer<QObject>(&window),
                                                      report](const StartupOutcome& outcome) {
    if (!alive) return;  // the window closed while the database opened
    if (const auto* failure = std::get_if<StartupFailure>(&outcome)) {
      show(window, new StartupFailureScreen(failure->title, failure->message));
      report(QStringLiteral("failure:") + failure->title);
    } else if (const auto* blocked = std::get_if<StartupSchemaBlocked>(&outcome)) {
      show(window, new SchemaDowngradeBlockedScreen(blocked->storedVersion, blocked->supportedVersion,
                                                    blocked->appVersion));
      report(QStringLiteral("schema-downgrade:%1:%2").arg(blocked->storedVersion).arg(blocked->supportedVersion));
    } else {
      // Built inside the window it is shown in, so its first screen is styled once, in place.
      auto* root = new OrvantaApp(AutoLogoutService::kInactivityPeriod, &window);
      AppRouter& router = root->router();
      QObject::connect(&router, &AppRouter::locationChanged, root,
                       [report, &router] { report(QStringLiteral("route:") + router.location()); });
      show(window, root);
      report(QStringLiteral("route:") + router.location());
    }
  });
}

}  // namespace orvanta
