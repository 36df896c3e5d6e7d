#pragma once

#include "core/widgets/app_screen.h"

#include <memory>
#include <optional>

class QTabWidget;
class QVBoxLayout;

namespace orvanta {

class ActivitiesCubit;
class AppRouter;
class PackagesTab;
class PackagesTabSource;
class PricingPlansCubit;
struct PricingPlan;

// Activities and pricing: the pricing options grouped by activity, the activities, and for a
// holder of managePackages the prepaid package definitions (a tab `packages` builds; none
// without it). Changing options needs managePricing; the activities tab is editable with
// manageResources as well.
class PricingPlansScreen : public AppScreen {
  Q_OBJECT

 public:
  static constexpr int kWideWidth = 760;

  PricingPlansScreen(AppRouter* router, std::shared_ptr<PricingPlansCubit> plans,
                     std::shared_ptr<ActivitiesCubit> activities,
                     std::shared_ptr<PackagesTabSource> packages = nullptr, QWidget* parent = nullptr);

  [[nodiscard]] bool canManagePricing() const { return canManagePricing_; }
  [[nodiscard]] bool canManageActivities() const { return canManageActivities_; }
  // The signed-in user's id when they hold managePackages.
  [[nodiscard]] const std::optional<QString>& packageActor() const { return packageActor_; }
  [[nodiscard]] bool isWide() const { return widthStep() != 0; }
  [[nodiscard]] QTabWidget* tabs() const { return tabs_; }
  // Runs a row menu entry: "toggle" or "delete".
  void handleAction(const PricingPlan& plan, const QString& actionKey);
  // Opens the option form for a new option (none) or the given one; it saves by itself.
  void showPlanDialog(const std::optional<PricingPlan>& plan);

 private:
  void render() override;
  QWidget* buildTable(const std::vector<const PricingPlan*>& plans);
  QWidget* buildRow(const PricingPlan& plan);
  [[nodiscard]] std::optional<QString> actorId() const;

  AppRouter* router_;
  std::shared_ptr<PricingPlansCubit> plans_;
  std::shared_ptr<ActivitiesCubit> activities_;
  bool canManagePricing_ = false;
  bool canManageActivities_ = false;
  std::optional<QString> packageActor_;
  PackagesTab* packagesTab_ = nullptr;
  QTabWidget* tabs_;
  QVBoxLayout* optionsLayout_;
  QWidget* optionsBody_ = nullptr;
};

}  // namespace orvanta
