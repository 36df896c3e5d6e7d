#pragma once

#include "features/resources/domain/repositories/resource_repository.h"

#include <memory>

namespace orvanta {

class AppDatabase;
class Clock;
class ManagedMediaStore;
class PricingPlanLocalDataSource;
class ResourceAuditWriter;
class ResourceLocalDataSource;

// The resource rules. A picture is copied into the managed store before the write's database
// request (off the worker); a write that then fails leaves the copy in the store.
class ResourceRepositoryImpl : public ResourceRepository {
 public:
  ResourceRepositoryImpl(std::shared_ptr<ResourceLocalDataSource> resources,
                         std::shared_ptr<PricingPlanLocalDataSource> plans, std::shared_ptr<ResourceAuditWriter> audit,
                         std::shared_ptr<AppDatabase> db, std::shared_ptr<const ManagedMediaStore> media,
                         std::shared_ptr<const Clock> clock);

  Future<std::vector<Resource>> getResources(std::optional<ResourceCategory> category,
                                             std::optional<ResourceStatus> status, bool includeDeleted) override;
  Future<Resource> createResource(const CreateResourceParams& params) override;
  Future<Resource> updateResource(const UpdateResourceParams& params) override;
  Future<Resource> changeStatus(const QString& id, ResourceStatus status, const QString& actorUserId,
                                const std::optional<QString>& note) override;
  Future<void> softDeleteResource(const QString& id, const QString& actorUserId) override;
  Future<ResourceStatusCounts> getStatusCounts(std::optional<ResourceCategory> category) override;
  Future<std::vector<PricingPlan>> getPricingOptions(const QString& resourceId) override;

 private:
  // The managed reference to store for `path`: none for none, the copy's reference otherwise.
  Future<std::optional<QString>> importImage(std::optional<QString> path) const;

  std::shared_ptr<ResourceLocalDataSource> resources_;
  std::shared_ptr<PricingPlanLocalDataSource> plans_;
  std::shared_ptr<ResourceAuditWriter> audit_;
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<const ManagedMediaStore> media_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
