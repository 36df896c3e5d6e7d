/*
 * Declares the pricing plan repository and the value check it shares between creating and
 * updating. The check is a free function without database access, so the same rules can be tested
 * without building a repository.
 */
#pragma once

#include "features/resources/domain/repositories/pricing_plan_repository.h"

#include <memory>

namespace orvanta {

class AppDatabase;
class Clock;
class PricingPlanLocalDataSource;
class ResourceAuditWriter;

class PricingPlanRepositoryImpl : public PricingPlanRepository {
 public:
  // The database comes third here, after the plans and the audit writer, and the initialiser list
  // follows the member order below.
  PricingPlanRepositoryImpl(std::shared_ptr<PricingPlanLocalDataSource> plans,
                            std::shared_ptr<ResourceAuditWriter> audit, std::shared_ptr<AppDatabase> db,
                            std::shared_ptr<const Clock> clock);

  Future<std::vector<PricingPlan>> getPlans(bool activeOnly) override;
  // Bad values come back as a ready failure without touching the database.
  Future<PricingPlan> createPlan(const CreatePricingPlanParams& params) override;
  // Fields left empty in params keep what is stored.
  Future<PricingPlan> updatePlan(const UpdatePricingPlanParams& params) override;
  Future<void> deletePlan(const QString& id, const QString& actorUserId) override;

 private:
  // Shared ownership lets each database operation hold its own copies of the plans, the audit
  // writer and the clock while it runs.
  std::shared_ptr<PricingPlanLocalDataSource> plans_;
  std::shared_ptr<ResourceAuditWriter> audit_;
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<const Clock> clock_;
};

// The value rules of an option; the failure, or none when the values may be stored.
std::optional<Failure> validatePricingPlanValues(PricingBillingMode mode, std::optional<int64_t> fixedPrice,
                                                 int64_t hourlyRate, int64_t minimumCharge, const QString& name,
                                                 int64_t roundingIncrementMinutes);

}  // namespace orvanta
