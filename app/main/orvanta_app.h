#pragma once

#include "core/services/auto_logout_service.h"

#include <QWidget>

#include <chrono>
#include <memory>

namespace orvanta {

class AppRouter;
class RouterView;
class SignInStateSource;
class UserActivityDetector;

// The root of the working application, created once the registry is filled. It takes the shared
// sign-in state holder from the registry (never closing it), builds the router for the
// registry's edition and owns the inactivity logout, which starts when the root is first shown
// and signs out to "/login" on expiry, on every screen including sign-in.
class OrvantaApp : public QWidget {
  Q_OBJECT

 public:
  explicit OrvantaApp(std::chrono::milliseconds inactivityPeriod = AutoLogoutService::kInactivityPeriod,
                     QWidget* parent = nullptr);
  ~OrvantaApp() override;

  [[nodiscard]] AppRouter& router() { return *router_; }
  [[nodiscard]] AutoLogoutService& autoLogoutService() { return *autoLogout_; }
  [[nodiscard]] RouterView& routerView() { return *view_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::shared_ptr<SignInStateSource> signIn_;
  AppRouter* router_ = nullptr;
  AutoLogoutService* autoLogout_ = nullptr;
  RouterView* view_ = nullptr;
  std::unique_ptr<UserActivityDetector> detector_;
};

}  // namespace orvanta
