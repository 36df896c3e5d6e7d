/*
 * Turns the resource screen's requests into use case calls and keeps the resource list as cubit
 * state. A load keeps the previous list visible while it runs and after a failure. Changes answer
 * with an optional message and have the list loaded again on success. Creation is the one chain of
 * two steps, because the chosen status is applied by a separate call that needs the new resource's
 * id.
 */
#include "features/resources/presentation/cubit/resources_cubit.h"

#include "features/resources/presentation/widgets/resource_screen_support.h"

namespace orvanta {

ResourcesCubit::ResourcesCubit(std::shared_ptr<GetResources> getResources,
                               std::shared_ptr<CreateResource> createResource,
                               std::shared_ptr<UpdateResource> updateResource,
                               std::shared_ptr<ChangeResourceStatus> changeStatus,
                               std::shared_ptr<DeleteResource> deleteResource)
    : getResources_(std::move(getResources)),
      createResource_(std::move(createResource)),
      updateResource_(std::move(updateResource)),
      changeStatus_(std::move(changeStatus)),
      deleteResource_(std::move(deleteResource)) {}

// Lists without filters and without deleted resources, by the defaults of GetResources::call().
QFuture<void> ResourcesCubit::load() {
  emitState({ResourcesLoadStatus::loading, state().resources, std::nullopt});
  return watch(getResources_->call(), [this](Result<std::vector<Resource>> result) {
    if (result.isOk()) {
      emitState({ResourcesLoadStatus::success, std::move(result).value(), std::nullopt});
    } else {
      emitState({ResourcesLoadStatus::failure, state().resources, result.failure().message()});
    }
  });
}

QFuture<std::optional<QString>> ResourcesCubit::create(const ResourceFormValue& value, const QString& actorUserId) {
  CreateResourceInput input{.name = value.name,
                            .category = value.category,
                            .type = value.type,
                            .actorUserId = actorUserId,
                            .zone = value.zone,
                            .pricingPlanId = value.pricingPlanId,
                            .activityId = value.activityId,
                            .imagePath = value.imagePath};
  // An empty selection stays none instead of becoming an empty list, so the repository sees it as
  // not given. update() follows the same rule.
  if (!value.pricingPlanIds.empty()) input.pricingPlanIds = value.pricingPlanIds;
  // Copied out because value is a reference that may be gone when the continuation runs;
  // actorUserId is captured by value for the same reason.
  const ResourceStatus status = value.status;
  // The continuation itself returns a future, so then() yields a nested one, and unwrap() flattens
  // it into the single future the caller waits for.
  return createResource_->call(input)
      .then(continuationContext(this),
            [this, alive = QPointer<QObject>(this), status,
             actorUserId](const Result<Resource>& created) -> QFuture<std::optional<QString>> {
              // The cubit can be destroyed while the creation runs. The pointer is tested before
              // anything that uses this, and a failed creation ends here because there is no id to
              // continue with.
              if (!alive || created.isFailure()) return QtFuture::makeReadyFuture(failureMessageOf(created));
              // A new resource starts as Available, so this status needs no second call. For
              // another one, such as a form set to maintenance, the created id goes to
              // changeStatus_ first and the reload follows that.
              if (status == ResourceStatus::Available) return reloadedOnSuccess(this, QtFuture::makeReadyFuture(created));
              return reloadedOnSuccess(this, changeStatus_->call(created.value().id, status, actorUserId));
            })
      .unwrap();
}

// The form's status is not sent, as UpdateResourceInput has no field for it; changeStatus() is the
// way to alter it.
QFuture<std::optional<QString>> ResourcesCubit::update(const QString& id, const ResourceFormValue& value,
                                                       const QString& actorUserId) {
  // A form without a zone sends a present but null QString instead of none, so the repository can
  // tell a cleared zone from one left out. The other optionals pass through as they are.
  UpdateResourceInput input{.id = id,
                            .actorUserId = actorUserId,
                            .name = value.name,
                            .category = value.category,
                            .type = value.type,
                            .zone = value.zone.value_or(QString()),
                            .pricingPlanId = value.pricingPlanId,
                            .activityId = value.activityId,
                            .imagePath = value.imagePath};
  if (!value.pricingPlanIds.empty()) input.pricingPlanIds = value.pricingPlanIds;
  return reloadOnSuccess(this, updateResource_->call(input));
}

QFuture<std::optional<QString>> ResourcesCubit::changeStatus(const QString& id, ResourceStatus status,
                                                             const QString& actorUserId) {
  return reloadOnSuccess(this, changeStatus_->call(id, status, actorUserId));
}

QFuture<std::optional<QString>> ResourcesCubit::remove(const QString& id, const QString& actorUserId) {
  return reloadOnSuccess(this, deleteResource_->call(id, actorUserId));
}

}  // namespace orvanta
