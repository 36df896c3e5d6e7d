/*
 * Runs the pricing and activity use cases for the screens and publishes what comes back as cubit
 * state. Both load() methods first emit a loading state that still carries the previous list, then
 * replace the list on success or keep it and add the message on failure. The changes do not edit
 * the list themselves: they hand the use case's future to a reload helper, so the list shown comes
 * from a fresh load.
 */
#include "features/resources/presentation/cubit/pricing_plans_cubit.h"

#include "features/resources/presentation/widgets/resource_screen_support.h"

namespace orvanta {

PricingPlansCubit::PricingPlansCubit(std::shared_ptr<GetPricingPlans> getPlans,
                                     std::shared_ptr<CreatePricingPlan> createPlan,
                                     std::shared_ptr<UpdatePricingPlan> updatePlan,
                                     std::shared_ptr<DeletePricingPlan> deletePlan)
    : getPlans_(std::move(getPlans)),
      createPlan_(std::move(createPlan)),
      updatePlan_(std::move(updatePlan)),
      deletePlan_(std::move(deletePlan)) {}

// Moves the status through loading to success or failure. Keeping the old plans in the loading and
// failure states lets the screen leave its tables up during a reload.
QFuture<void> PricingPlansCubit::load() {
  emitState({PricingPlansLoadStatus::loading, state().plans, std::nullopt});
  return watch(getPlans_->call(false), [this](Result<std::vector<PricingPlan>> result) {
    if (result.isOk()) {
      // The result is moved from here, so it must not be read again after this line.
      emitState({PricingPlansLoadStatus::success, std::move(result).value(), std::nullopt});
    } else {
      emitState({PricingPlansLoadStatus::failure, state().plans, result.failure().message()});
    }
  });
}

QFuture<std::optional<QString>> PricingPlansCubit::create(const CreatePricingPlanParams& params) {
  return reloadOnSuccess(this, createPlan_->call(params));
}

QFuture<std::optional<QString>> PricingPlansCubit::update(const UpdatePricingPlanParams& params) {
  return reloadOnSuccess(this, updatePlan_->call(params));
}

QFuture<std::optional<QString>> PricingPlansCubit::remove(const QString& id, const QString& actorUserId) {
  return reloadOnSuccess(this, deletePlan_->call(id, actorUserId));
}

ActivitiesCubit::ActivitiesCubit(std::shared_ptr<GetActivities> getActivities,
                                 std::shared_ptr<CreateActivity> createActivity,
                                 std::shared_ptr<RenameActivity> renameActivity,
                                 std::shared_ptr<ArchiveActivity> archiveActivity)
    : getActivities_(std::move(getActivities)),
      createActivity_(std::move(createActivity)),
      renameActivity_(std::move(renameActivity)),
      archiveActivity_(std::move(archiveActivity)) {}

// The state has a loading flag instead of a status, so each of the three emits has to set it; a
// final emit that left it true would keep the screen waiting.
QFuture<void> ActivitiesCubit::load() {
  emitState({state().activities, true, std::nullopt});
  return watch(getActivities_->call(), [this](Result<std::vector<Activity>> result) {
    if (result.isOk()) {
      emitState({std::move(result).value(), false, std::nullopt});
    } else {
      emitState({state().activities, false, result.failure().message()});
    }
  });
}

QFuture<std::optional<QString>> ActivitiesCubit::reloadAfter(QFuture<Result<Activity>> change) {
  return reloadedOnSuccess(this, std::move(change));
}

QFuture<std::optional<QString>> ActivitiesCubit::save(const QString& actorUserId, const std::optional<QString>& id,
                                                      const QString& name) {
  // An id selects the rename, no id the creation. The arguments are all strings in a different
  // order for the two calls, so a mix-up of name and actor would still compile.
  return reloadAfter(id ? renameActivity_->call(*id, name, actorUserId) : createActivity_->call(name, actorUserId));
}

QFuture<std::optional<QString>> ActivitiesCubit::archive(const QString& actorUserId, const QString& id) {
  return reloadAfter(archiveActivity_->call(id, actorUserId));
}

}  // namespace orvanta
