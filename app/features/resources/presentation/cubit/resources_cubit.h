#pragma once

#include "core/state/cubit.h"
#include "features/resources/domain/usecases/resource_usecases.h"

#include <QFuture>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

enum class ResourcesLoadStatus { initial, loading, success, failure };

struct ResourcesState {
  ResourcesLoadStatus status = ResourcesLoadStatus::initial;
  std::vector<Resource> resources;
  std::optional<QString> errorMessage;

  friend bool operator==(const ResourcesState&, const ResourcesState&) = default;
};

// What the resource form hands back. `imagePath`: none keeps the picture, empty removes it,
// any other text is a picked file to import.
struct ResourceFormValue {
  QString name;
  ResourceCategory category = ResourceCategory::Gaming;
  ResourceType type = ResourceType::Ps5;
  std::optional<QString> zone;
  std::optional<QString> activityId;
  std::vector<QString> pricingPlanIds;
  std::optional<QString> pricingPlanId;
  ResourceStatus status = ResourceStatus::Available;
  std::optional<QString> imagePath;
};

// The resource management screen's list and its changes. The changes answer none on success or
// the failure's message.
class ResourcesCubit : public Cubit<ResourcesState> {
 public:
  ResourcesCubit(std::shared_ptr<GetResources> getResources, std::shared_ptr<CreateResource> createResource,
                 std::shared_ptr<UpdateResource> updateResource, std::shared_ptr<ChangeResourceStatus> changeStatus,
                 std::shared_ptr<DeleteResource> deleteResource);

  QFuture<void> load();
  // Creates the resource available, then moves it to the form's status; waits for the reload.
  QFuture<std::optional<QString>> create(const ResourceFormValue& value, const QString& actorUserId);
  QFuture<std::optional<QString>> update(const QString& id, const ResourceFormValue& value,
                                         const QString& actorUserId);
  QFuture<std::optional<QString>> changeStatus(const QString& id, ResourceStatus status, const QString& actorUserId);
  QFuture<std::optional<QString>> remove(const QString& id, const QString& actorUserId);

 private:
  std::shared_ptr<GetResources> getResources_;
  std::shared_ptr<CreateResource> createResource_;
  std::shared_ptr<UpdateResource> updateResource_;
  std::shared_ptr<ChangeResourceStatus> changeStatus_;
  std::shared_ptr<DeleteResource> deleteResource_;
};

}  // namespace orvanta
