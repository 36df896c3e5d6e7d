#pragma once

#include "core/database/table.h"

namespace orvanta {

// One rentable resource: a console station, a room or a table. `hourly_rate` in piastres per hour.
// `type`, `category` and `status` hold the names of `ResourceType`, `ResourceCategory` and
// `ResourceStatus`; SQL limits none of them. Soft-deleted by `is_deleted`, never removed; a
// resource that a session, reservation or device references cannot be deleted, and deleting one
// removes its pricing-option links. The names of rows not deleted differ without regard to letter
// case: idx_resources_active_name_folded over `name_folded`, which the table layer keeps
// (schema.h, foldedNameScopes).
#define ORVANTA_RESOURCES_COLUMNS(X)                                                     \
  X(id, QString, "id", .length(36, 36))                                                  \
  X(name, QString, "name", .length(1, 100))                                              \
  X(type, QString, "type", .length(1, 50))                                               \
  X(status, QString, "status", .length(1, 50))                                           \
  X(hourlyRate, int64_t, "hourly_rate", )                                                \
  X(category, QString, "category", .defaultValue("gaming").length(1, 20))                \
  X(zone, std::optional<QString>, "zone", .length(0, 100))                               \
  X(pricingPlanId, std::optional<QString>, "pricing_plan_id",                            \
    .length(36, 36).constraintText("REFERENCES pricing_plans (id) ON DELETE SET NULL"))  \
  X(activityId, std::optional<QString>, "activity_id",                                   \
    .length(36, 36).constraintText("REFERENCES activities (id) ON DELETE SET NULL"))     \
  X(imagePath, std::optional<QString>, "image_path", .length(1, 120))                    \
  X(createdAt, DateTime, "created_at", )                                                 \
  X(updatedAt, DateTime, "updated_at", )                                                 \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                                    \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))                                 \
  X(nameFolded, std::optional<QString>, "name_folded", )

ORVANTA_DECLARE_TABLE(Resources, ResourceModel, ResourcesCompanion, ORVANTA_RESOURCES_COLUMNS,
                      ORVANTA_COMPANION_COPY_WITH(ResourcesCompanion, ORVANTA_RESOURCES_COLUMNS)
                      static ResourcesCompanion insert(QString id, QString name, QString type,
                                                       QString status, int64_t hourlyRate,
                                                       DateTime createdAt, DateTime updatedAt);)

}  // namespace orvanta
