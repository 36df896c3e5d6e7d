#pragma once

#include "features/resources/domain/entities/activity.h"
#include "features/resources/domain/entities/pricing_plan.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace orvanta {

// The pricing screen's packages tab. Prepaid packages belong to the customers' feature, which
// registers a PackagesTabSource in the registry; the pricing screen only places the tab, so it
// never includes that feature. Without a registered source the screen shows no packages tab.
class PackagesTab : public QWidget {
 public:
  using QWidget::QWidget;
  // The options the package form offers, as the pricing screen holds them after each load.
  virtual void setPlans(std::vector<PricingPlan> plans, std::vector<Activity> activities) = 0;
};

class PackagesTabSource {
 public:
  virtual ~PackagesTabSource() = default;
  // A tab acting for `actorId` (a holder of managePackages), its definitions' load started. The
  // caller owns it.
  [[nodiscard]] virtual PackagesTab* create(const QString& actorId) = 0;
};

}  // namespace orvanta
