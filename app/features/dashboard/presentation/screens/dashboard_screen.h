#pragma once

#include "core/widgets/app_screen.h"

#include <QDate>

#include <functional>
#include <memory>

namespace orvanta {

class AppRouter;
class Clock;
class DashboardCubit;
class DeviceOverviewPanel;
class SignInStateSource;

// "الاثنين ١٦ ديسمبر ٢٠٢٦": the weekday, the day of the month, the month and the year, in
// Arabic-Indic digits without grouping.
[[nodiscard]] QString dashboardDateText(const QDate& date);

// The home page ("/dashboard"): a dated header with refresh and "بدء جلسة", the strip of today's
// figures (the revenue cell and the incomplete-profit notice only for users allowed to see money
// figures), the device panel and the alerts, side by side from 1200 wide. The header and the
// strip follow the sign-in state at once; the figures change only on a load. Scrolling up past
// the top (wheel or drag) refreshes.
//
// Keys: "dashboard-screen", "dashboard-refresh", "dashboard-start-session", "dashboard-loading",
// "dashboard-error", "dashboard-scroll", "dashboard-stats", "dashboard-profit-notice",
// "dashboard-zones", and those of DeviceOverviewPanel and AlertsList.
class DashboardScreen : public AppScreen {
  Q_OBJECT

 public:
  // Below these widths the figure strip breaks into rows of two, then of three.
  static constexpr int kStripInTwosBelow = 600;
  static constexpr int kStripInThreesBelow = 760;
  static constexpr int kSideBySideFrom = 1200;

  // `signIn` and `clock` may be null (nobody signed in; the system clock). `navigate` switches
  // to a route.
  DashboardScreen(std::shared_ptr<DashboardCubit> cubit, SignInStateSource* signIn, std::shared_ptr<const Clock> clock,
                  std::function<void(const QString&)> navigate, QWidget* parent = nullptr);

  [[nodiscard]] DashboardCubit& cubit() const { return *cubit_; }
  [[nodiscard]] bool isSideBySide() const { return widthStep() >= 3; }
  // The device panel of the loaded body, or null.
  [[nodiscard]] DeviceOverviewPanel* devicePanel() const;

 private:
  void render() override;
  [[nodiscard]] QString subtitleText() const;
  void updateSubtitle();
  [[nodiscard]] QWidget* buildLoaded();
  [[nodiscard]] QWidget* buildStrip(QWidget* parent);
  [[nodiscard]] QWidget* buildProfitNotice(QWidget* parent);

  std::shared_ptr<DashboardCubit> cubit_;
  SignInStateSource* signIn_;
  std::shared_ptr<const Clock> clock_;
  std::function<void(const QString&)> navigate_;
  QString dateText_;
  bool loadStarted_ = false;
};

// The page of "/dashboard" in `router`: the screen in its page frame (menu and side drawer), with
// `cubit`, the router's sign-in state and `clock`.
[[nodiscard]] QWidget* buildDashboardPage(AppRouter& router, std::shared_ptr<DashboardCubit> cubit,
                                          std::shared_ptr<const Clock> clock);

}  // namespace orvanta
