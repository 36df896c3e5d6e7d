#pragma once

#include "core/state/cubit.h"
#include "features/resources/domain/entities/pricing_plan.h"

#include <QFuture>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class GetResourcePricingOptions;
class GetActivities;

// The pricing choice of one resource: its selectable options, the preselected or chosen one and
// the name of the resource's activity.
struct SessionPricingState {
  bool isLoading = false;
  bool hasResource = false;  // a load was started at least once
  std::vector<PricingPlan> options;
  std::optional<QString> selectedId;
  std::optional<QString> activityName;
  std::optional<QString> errorMessage;

  [[nodiscard]] const PricingPlan* selected() const;

  friend bool operator==(const SessionPricingState&, const SessionPricingState&) = default;
};

// Loads may overlap when the operator switches resources quickly: only the newest load
// publishes, so the options always belong to the last chosen resource.
class SessionPricingCubit : public Cubit<SessionPricingState> {
 public:
  SessionPricingCubit(std::shared_ptr<GetResourcePricingOptions> getOptions, std::shared_ptr<GetActivities> getActivities);

  // The options of `resourceId`; the only option, else `preferredId` when it is among them, is
  // preselected. Completes when the load has ended.
  QFuture<void> load(const QString& resourceId, const std::optional<QString>& activityId,
                     const std::optional<QString>& preferredId);
  void select(const QString& optionId);

 private:
  std::shared_ptr<GetResourcePricingOptions> getOptions_;
  std::shared_ptr<GetActivities> getActivities_;
  int loads_ = 0;
};

}  // namespace orvanta
