/*
 * Defines the pricing_plans table and builds the companion for a new plan.
 */
#include "core/database/tables/pricing_plans_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(PricingPlans, "pricing_plans", ORVANTA_PRICING_PLANS_COLUMNS, )

TableHandle<PricingPlans> AppDatabase::pricingPlans() { return table<PricingPlans>(); }

// Yields an hourly plan with no minimum charge and a 1 minute increment by default; a fixed plan
// needs billingMode and fixedPrice set too.
PricingPlansCompanion PricingPlansCompanion::insert(QString id, QString name, int64_t hourlyRate,
                                                    DateTime createdAt, DateTime updatedAt) {
  PricingPlansCompanion c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.hourlyRate = hourlyRate;
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
