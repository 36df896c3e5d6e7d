#pragma once

#include "core/database/table.h"

namespace orvanta {

// One pricing plan offered on one resource; the resource's default plan is its own
// `pricing_plan_id`, not kept here. The key is the pair, so a pair is stored once. Rows are only
// inserted and deleted: they go with their resource (CASCADE), and a linked plan cannot be deleted
// (RESTRICT).
#define ORVANTA_RESOURCE_PRICING_OPTIONS_COLUMNS(X)                                      \
  X(resourceId, QString, "resource_id",                                                  \
    .length(36, 36).constraintText("REFERENCES resources (id) ON DELETE CASCADE"))       \
  X(pricingPlanId, QString, "pricing_plan_id",                                           \
    .length(36, 36).constraintText("REFERENCES pricing_plans (id) ON DELETE RESTRICT"))

ORVANTA_DECLARE_TABLE(ResourcePricingOptions, ResourcePricingOptionModel, ResourcePricingOptionsCompanion,
                      ORVANTA_RESOURCE_PRICING_OPTIONS_COLUMNS,
                      static ResourcePricingOptionsCompanion insert(QString resourceId,
                                                                    QString pricingPlanId);)

}  // namespace orvanta
