/*
 * Puts a thin layer of callable objects between the resource screens and ResourceRepository. Each
 * use case holds a shared repository pointer, passes the arguments of call() on and returns the
 * repository's future as it is, so validation, storage and failures are left to the implementation
 * behind that interface. Creating and updating take an input struct whose fields are copied by
 * name into the repository's own parameter type. The use cases keep no other state, so one
 * instance can serve several cubits.
 */
#pragma once

#include "features/resources/domain/repositories/resource_repository.h"

#include <memory>

namespace orvanta {

// With no arguments call() passes no category, no status and includeDeleted as false, which is how
// ResourcesCubit::load() asks for its list.
class GetResources {
 public:
  // The repository must not be null, since call() dereferences it unchecked; the same holds for
  // the other use cases here.
  explicit GetResources(std::shared_ptr<ResourceRepository> repository) : repository_(std::move(repository)) {}
  Future<std::vector<Resource>> call(std::optional<ResourceCategory> category = std::nullopt,
                                     std::optional<ResourceStatus> status = std::nullopt,
                                     bool includeDeleted = false) const {
    return repository_->getResources(category, status, includeDeleted);
  }

 private:
  std::shared_ptr<ResourceRepository> repository_;
};

// Name and actorUserId have no useful default and must be filled by the caller. Both enums fall
// back to Custom, and an optional left out reaches the repository as none rather than as an empty
// value.
struct CreateResourceInput {
  QString name;
  ResourceCategory category = ResourceCategory::Custom;
  ResourceType type = ResourceType::Custom;
  QString actorUserId;
  std::optional<QString> zone = std::nullopt;
  std::optional<QString> pricingPlanId = std::nullopt;
  std::optional<int64_t> hourlyRateOverride = std::nullopt;  // the create rate when no default is given
  std::optional<QString> activityId = std::nullopt;
  std::optional<std::vector<QString>> pricingPlanIds = std::nullopt;
  std::optional<QString> imagePath = std::nullopt;
};

class CreateResource {
 public:
  explicit CreateResource(std::shared_ptr<ResourceRepository> repository) : repository_(std::move(repository)) {}
  Future<Resource> call(const CreateResourceInput& input) const {
    // Designated initializers must follow the declaration order of CreateResourceParams, which
    // puts type before category while the input struct has them the other way round. A field added
    // to the input has no effect until it is also copied here.
    return repository_->createResource(CreateResourceParams{
        .name = input.name,
        .type = input.type,
        .category = input.category,
        .actorUserId = input.actorUserId,
        .zone = input.zone,
        .pricingPlanId = input.pricingPlanId,
        .pricingPlanIds = input.pricingPlanIds,
        .activityId = input.activityId,
        .hourlyRate = input.hourlyRateOverride,
        .imagePath = input.imagePath,
    });
  }

 private:
  std::shared_ptr<ResourceRepository> repository_;
};

// Apart from the two ids each field is optional, so a caller can tell "not given" from "set to
// empty"; the cubit relies on this to send a cleared zone.
struct UpdateResourceInput {
  QString id;
  QString actorUserId;
  std::optional<QString> name = std::nullopt;
  std::optional<ResourceCategory> category = std::nullopt;
  std::optional<ResourceType> type = std::nullopt;
  std::optional<QString> zone = std::nullopt;
  std::optional<QString> pricingPlanId = std::nullopt;
  // Accepted and ignored: a resource's rate follows its default option.
  std::optional<int64_t> hourlyRateOverride = std::nullopt;
  std::optional<QString> activityId = std::nullopt;
  std::optional<std::vector<QString>> pricingPlanIds = std::nullopt;
  std::optional<QString> imagePath = std::nullopt;
};

class UpdateResource {
 public:
  explicit UpdateResource(std::shared_ptr<ResourceRepository> repository) : repository_(std::move(repository)) {}
  Future<Resource> call(const UpdateResourceInput& input) const {
    // Copies the input except hourlyRateOverride, which has no counterpart in this list. A status
    // is not part of an update either; it goes through ChangeResourceStatus.
    return repository_->updateResource(UpdateResourceParams{
        .id = input.id,
        .actorUserId = input.actorUserId,
        .name = input.name,
        .type = input.type,
        .category = input.category,
        .zone = input.zone,
        .pricingPlanId = input.pricingPlanId,
        .pricingPlanIds = input.pricingPlanIds,
        .activityId = input.activityId,
        .imagePath = input.imagePath,
    });
  }

 private:
  std::shared_ptr<ResourceRepository> repository_;
};

class ChangeResourceStatus {
 public:
  explicit ChangeResourceStatus(std::shared_ptr<ResourceRepository> repository)
      : repository_(std::move(repository)) {}
  Future<Resource> call(const QString& id, ResourceStatus status, const QString& actorUserId,
                        const std::optional<QString>& note = std::nullopt) const {
    return repository_->changeStatus(id, status, actorUserId, note);
  }

 private:
  std::shared_ptr<ResourceRepository> repository_;
};

class DeleteResource {
 public:
  explicit DeleteResource(std::shared_ptr<ResourceRepository> repository) : repository_(std::move(repository)) {}
  // Deletion is the repository's soft delete, the counterpart of the includeDeleted flag that
  // GetResources passes when listing.
  Future<void> call(const QString& id, const QString& actorUserId) const {
    return repository_->softDeleteResource(id, actorUserId);
  }

 private:
  std::shared_ptr<ResourceRepository> repository_;
};

class GetResourceStatusCounts {
 public:
  explicit GetResourceStatusCounts(std::shared_ptr<ResourceRepository> repository)
      : repository_(std::move(repository)) {}
  Future<ResourceStatusCounts> call(std::optional<ResourceCategory> category = std::nullopt) const {
    return repository_->getStatusCounts(category);
  }

 private:
  std::shared_ptr<ResourceRepository> repository_;
};

// The options a session or reservation on a resource may use.
class GetResourcePricingOptions {
 public:
  explicit GetResourcePricingOptions(std::shared_ptr<ResourceRepository> repository)
      : repository_(std::move(repository)) {}
  Future<std::vector<PricingPlan>> call(const QString& resourceId) const {
    return repository_->getPricingOptions(resourceId);
  }

 private:
  std::shared_ptr<ResourceRepository> repository_;
};

}  // namespace orvanta
