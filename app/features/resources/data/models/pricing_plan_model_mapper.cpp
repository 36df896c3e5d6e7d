/*
 * Turns a stored pricing option row into the domain entity and into the JSON values used for
 * auditing. The entity gets its category and billing mode parsed from stored text, while the JSON
 * keeps the billing mode as the raw token.
 */
#include "features/resources/data/models/pricing_plan_model_mapper.h"

#include "core/utils/ordered_json.h"

namespace orvanta {

PricingPlan PricingPlanModelMapper::toEntity(const PricingPlanModel& row) {
  std::optional<ResourceCategory> category;
  // A row without a category leaves the entity's category empty instead of parsing a missing text.
  if (row.appliesToCategory) category = resourceCategoryFromStored(*row.appliesToCategory);
  return PricingPlan{
      .id = row.id,
      .name = row.name,
      .hourlyRate = row.hourlyRate,
      .billingMode = pricingBillingModeFromToken(row.billingMode),
      .fixedPrice = row.fixedPrice,
      .minimumCharge = row.minimumCharge,
      .roundingIncrementMinutes = row.roundingIncrementMinutes,
      .appliesToCategory = category,
      .isActive = row.isActive,
      .createdAt = row.createdAt,
      .updatedAt = row.updatedAt,
      .activityId = row.activityId,
      .syncedAt = row.syncedAt,
      .isDeleted = row.isDeleted,
  };
}

OrderedJson PricingPlanModelMapper::auditValues(const PricingPlanModel& row) {
  OrderedJson values = OrderedJson::object();
  values["name"] = toStd(row.name);
  values["activity_id"] = row.activityId ? OrderedJson(toStd(*row.activityId)) : OrderedJson(nullptr);
  values["hourly_rate"] = row.hourlyRate;
  values["billing_mode"] = toStd(row.billingMode);
  // Tests presence, not amount: a stored price of 0 is written as 0, and only a missing one
  // becomes null. The key is there either way.
  values["fixed_price"] = row.fixedPrice ? OrderedJson(*row.fixedPrice) : OrderedJson(nullptr);
  values["minimum_charge"] = row.minimumCharge;
  values["rounding_increment_minutes"] = row.roundingIncrementMinutes;
  values["is_active"] = row.isActive;
  values["is_deleted"] = row.isDeleted;
  return values;
}

}  // namespace orvanta
