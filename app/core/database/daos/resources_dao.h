#pragma once

#include "core/database/tables/resources_table.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// Rentable resources. Keeps a linked resource's pricing consistent: every linked plan belongs to
// the resource's activity, the default plan is one of the links, and the stored hourly rate is
// the default plan's rate (0 without one). A resource without links is not checked.
//
// Failure policy: rule breaks are ValidationException ("VALIDATION_ERROR") and write nothing;
// engine errors pass up unchanged. Runs on the database worker, inside the caller's transaction
// when one is open.
class ResourcesDao {
 public:
  explicit ResourcesDao(AppDatabase& db);

  // Not deleted, in natural name order (core/utils/name_order.h).
  std::vector<ResourceModel> getAllResources();
  std::optional<ResourceModel> getResourceById(const QString& id);
  int64_t insertResource(const ResourcesCompanion& row);
  // The checked Replace of a whole row. The activity cannot change here (only with the pricing
  // options, ResourcePricingOptionsDao::setActivityOptions). False when no resource that is not
  // deleted has the row's id.
  bool updateResource(const ResourcesCompanion& row);
  // Links and synced_at stay as they are.
  int softDeleteResource(const QString& id);
  // Status token -> number of resources not deleted; absent statuses are absent.
  std::map<QString, int64_t> getStatusCounts();

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
