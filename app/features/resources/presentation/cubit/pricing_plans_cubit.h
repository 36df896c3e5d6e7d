/*
 * Declares the two cubits behind the pricing screen, one for pricing options and one for
 * activities, with the states they emit. They load independently, and the screen joins their lists
 * by activity id. A state is a complete snapshot of list, progress and error, replaced as a whole
 * at each emit. The use cases come in through the constructor as shared pointers, so a cubit
 * shares them with others of its kind.
 */
#pragma once

#include "core/state/cubit.h"
#include "features/resources/domain/usecases/manage_activities.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"

#include <QFuture>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

// Tells "not loaded yet" from "loaded and empty": the screen shows its empty hint on success
// alone.
enum class PricingPlansLoadStatus { initial, loading, success, failure };

// The defaulted comparison goes member by member through the plan list as well, so PricingPlan
// must itself be comparable with ==.
struct PricingPlansState {
  PricingPlansLoadStatus status = PricingPlansLoadStatus::initial;
  std::vector<PricingPlan> plans;
  // Set by a failed load and cleared when the next one starts. A failed change does not land here;
  // its message is the answer of the method called.
  std::optional<QString> errorMessage;

  friend bool operator==(const PricingPlansState&, const PricingPlansState&) = default;
};

// Every pricing option, active or not, and its changes. Changes answer none on success (and
// start a reload) or the failure's message.
class PricingPlansCubit : public Cubit<PricingPlansState> {
 public:
  PricingPlansCubit(std::shared_ptr<GetPricingPlans> getPlans, std::shared_ptr<CreatePricingPlan> createPlan,
                    std::shared_ptr<UpdatePricingPlan> updatePlan, std::shared_ptr<DeletePricingPlan> deletePlan);

  QFuture<void> load();
  QFuture<std::optional<QString>> create(const CreatePricingPlanParams& params);
  QFuture<std::optional<QString>> update(const UpdatePricingPlanParams& params);
  QFuture<std::optional<QString>> remove(const QString& id, const QString& actorUserId);

 private:
  std::shared_ptr<GetPricingPlans> getPlans_;
  std::shared_ptr<CreatePricingPlan> createPlan_;
  std::shared_ptr<UpdatePricingPlan> updatePlan_;
  std::shared_ptr<DeletePricingPlan> deletePlan_;
};

struct ActivitiesState {
  std::vector<Activity> activities;
  bool loading = false;
  std::optional<QString> errorMessage;

  friend bool operator==(const ActivitiesState&, const ActivitiesState&) = default;
};

// The non-archived activities and their changes; a successful change waits for the reload.
class ActivitiesCubit : public Cubit<ActivitiesState> {
 public:
  ActivitiesCubit(std::shared_ptr<GetActivities> getActivities, std::shared_ptr<CreateActivity> createActivity,
                  std::shared_ptr<RenameActivity> renameActivity, std::shared_ptr<ArchiveActivity> archiveActivity);

  QFuture<void> load();
  // Without an id a new activity, else a rename.
  QFuture<std::optional<QString>> save(const QString& actorUserId, const std::optional<QString>& id,
                                       const QString& name);
  QFuture<std::optional<QString>> archive(const QString& actorUserId, const QString& id);

 private:
  // Shared end of save() and archive(), whose use cases both yield a Result holding an Activity.
  QFuture<std::optional<QString>> reloadAfter(QFuture<Result<Activity>> change);

  std::shared_ptr<GetActivities> getActivities_;
  std::shared_ptr<CreateActivity> createActivity_;
  std::shared_ptr<RenameActivity> renameActivity_;
  std::shared_ptr<ArchiveActivity> archiveActivity_;
};

}  // namespace orvanta
