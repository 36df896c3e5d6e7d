#include "main/orvanta_app.h"

#include "core/config/preferences_store.h"
#include "core/di/service_registry.h"
#include "core/edition/app_edition.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/navigation/sign_in_state.h"
#include "core/services/user_activity_detector.h"
#include "core/widgets/screen_scale.h"

#include <QVBoxLayout>

namespace orvanta {

OrvantaApp::OrvantaApp(std::chrono::milliseconds inactivityPeriod, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("orvanta-app"));
  setLayoutDirection(Qt::RightToLeft);
  setWindowTitle(QStringLiteral("Orvanta"));

  ServiceRegistry& registry = ServiceRegistry::instance();
  signIn_ = registry.get<SignInStateSource>();
  router_ = new AppRouter(*registry.get<AppEdition>(), *signIn_, registry.get<PreferencesStore>(), this);
  autoLogout_ = new AutoLogoutService(
      [this] {
        signIn_->logout();
        router_->go(AppRoutes::login);
      },
      inactivityPeriod, this);

  // Screens that size themselves in design units read the scale of this root.
  new ScreenScale(this);
  // Made inside the root, so that the first page is styled once in its place: a styled tree that
  // is moved under another parent is styled again, widget by widget.
  view_ = new RouterView(*router_, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

OrvantaApp::~OrvantaApp() {
  // Stops the countdown; the sign-in holder, the registry and the database live on.
  detector_.reset();
  autoLogout_->stop();
}

void OrvantaApp::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!detector_) detector_ = std::make_unique<UserActivityDetector>(*autoLogout_);
}

}  // namespace orvanta
