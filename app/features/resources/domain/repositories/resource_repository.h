#pragma once

#include "core/error/result.h"
#include "features/resources/domain/entities/pricing_plan.h"
#include "features/resources/domain/entities/resource.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

struct CreateResourceParams {
  QString name;
  ResourceType type = ResourceType::Custom;
  ResourceCategory category = ResourceCategory::Custom;
  QString actorUserId{};
  std::optional<QString> zone = std::nullopt;
  std::optional<QString> pricingPlanId = std::nullopt;   // the default option
  std::optional<std::vector<QString>> pricingPlanIds = std::nullopt;  // the option set
  std::optional<QString> activityId = std::nullopt;
  std::optional<int64_t> hourlyRate = std::nullopt;      // piastres; replaced by a default's rate
  std::optional<QString> imagePath = std::nullopt;       // a local path or a managed reference
};

// An absent field keeps the stored value.
struct UpdateResourceParams {
  QString id;
  QString actorUserId{};
  std::optional<QString> name = std::nullopt;
  std::optional<ResourceType> type = std::nullopt;
  std::optional<ResourceCategory> category = std::nullopt;
  std::optional<QString> zone = std::nullopt;            // blank clears it
  std::optional<QString> pricingPlanId = std::nullopt;
  std::optional<std::vector<QString>> pricingPlanIds = std::nullopt;
  std::optional<QString> activityId = std::nullopt;
  std::optional<QString> imagePath = std::nullopt;       // blank removes the picture
};

// The venue's resources. Every write needs an acting user holding manageResources, checked
// afresh inside the write's transaction; changing pricing links or leaving disabled also needs an
// active administrator.
class ResourceRepository {
 public:
  virtual ~ResourceRepository() = default;

  // Every resource that is not deleted, in table order; the filters narrow the list when given.
  virtual Future<std::vector<Resource>> getResources(std::optional<ResourceCategory> category = std::nullopt,
                                                     std::optional<ResourceStatus> status = std::nullopt,
                                                     bool includeDeleted = false) = 0;
  virtual Future<Resource> createResource(const CreateResourceParams& params) = 0;
  virtual Future<Resource> updateResource(const UpdateResourceParams& params) = 0;
  virtual Future<Resource> changeStatus(const QString& id, ResourceStatus status, const QString& actorUserId,
                                        const std::optional<QString>& note = std::nullopt) = 0;
  virtual Future<void> softDeleteResource(const QString& id, const QString& actorUserId) = 0;
  virtual Future<ResourceStatusCounts> getStatusCounts(std::optional<ResourceCategory> category = std::nullopt) = 0;
  // The options a session or reservation on the resource may use, in link order.
  virtual Future<std::vector<PricingPlan>> getPricingOptions(const QString& resourceId) = 0;
};

}  // namespace orvanta
