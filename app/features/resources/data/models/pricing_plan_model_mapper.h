#pragma once

#include "core/database/tables/pricing_plans_table.h"
#include "core/utils/ordered_json_fwd.h"
#include "features/resources/domain/entities/pricing_plan.h"

namespace orvanta {

struct PricingPlanModelMapper {
  static PricingPlan toEntity(const PricingPlanModel& row);
  // The audit values of a stored option row, keys in their fixed order.
  static OrderedJson auditValues(const PricingPlanModel& row);
};

}  // namespace orvanta
