/*
 * Turns a stored resource row into the domain entity and into the JSON object kept in audit rows.
 * toEntity parses the stored type, status and category into enums, while auditValues copies the
 * same tokens untouched, so an audit row shows what the table really held.
 */
#include "features/resources/data/models/resource_model_mapper.h"

#include "core/utils/ordered_json.h"

namespace orvanta {

namespace {

// An absent text becomes JSON null instead of being left out, so the audit object has the same
// keys for every row.
OrderedJson optionalText(const std::optional<QString>& text) {
  return text ? OrderedJson(toStd(*text)) : OrderedJson(nullptr);
}

}  // namespace

Resource ResourceModelMapper::toEntity(const ResourceModel& row) {
  return Resource{
      .id = row.id,
      .name = row.name,
      .type = resourceTypeName(resourceTypeFromStored(row.type)),
      .status = resourceStatusFromStored(row.status),
      .hourlyRate = row.hourlyRate,
      .category = resourceCategoryFromStored(row.category),
      .zone = row.zone,
      .pricingPlanId = row.pricingPlanId,
      .createdAt = row.createdAt,
      .updatedAt = row.updatedAt,
      .activityId = row.activityId,
      .imagePath = row.imagePath,
      .syncedAt = row.syncedAt,
      .isDeleted = row.isDeleted,
  };
}

OrderedJson ResourceModelMapper::auditValues(const ResourceModel& row) {
  OrderedJson values = OrderedJson::object();
  values["name"] = toStd(row.name);
  values["activity_id"] = optionalText(row.activityId);
  values["category"] = toStd(row.category);
  values["type"] = toStd(row.type);
  values["zone"] = optionalText(row.zone);
  values["pricing_plan_id"] = optionalText(row.pricingPlanId);
  values["image_path"] = optionalText(row.imagePath);
  values["hourly_rate"] = row.hourlyRate;
  values["status"] = toStd(row.status);
  values["is_deleted"] = row.isDeleted;
  return values;
}

}  // namespace orvanta
