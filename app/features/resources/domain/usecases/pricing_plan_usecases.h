/*
 * Gives each pricing option operation its own class over a shared PricingPlanRepository. Creating
 * and updating first test the money amounts against the entry limit, and a refusal ends the call
 * before the repository is reached. Listing and deleting forward directly.
 */
#pragma once

#include "core/error/future_result.h"
#include "core/utils/money_entry_limit.h"
#include "features/resources/domain/repositories/pricing_plan_repository.h"

#include <memory>

namespace orvanta {

class GetPricingPlans {
 public:
  explicit GetPricingPlans(std::shared_ptr<PricingPlanRepository> repository) : repository_(std::move(repository)) {}
  // By default deactivated options are left out; pass false to list them too.
  Future<std::vector<PricingPlan>> call(bool activeOnly = true) const { return repository_->getPlans(activeOnly); }

 private:
  std::shared_ptr<PricingPlanRepository> repository_;
};

class CreatePricingPlan {
 public:
  explicit CreatePricingPlan(std::shared_ptr<PricingPlanRepository> repository)
      : repository_(std::move(repository)) {}
  Future<PricingPlan> call(const CreatePricingPlanParams& params) const {
    // A refusal comes back as an already completed result, so callers handle it like a failure
    // from the repository. The rounding step is in minutes, not money, and is not part of this
    // check.
    if (auto refused = entryLimitRefusal({params.hourlyRate, params.fixedPrice, params.minimumCharge})) {
      return readyResult<PricingPlan>(*refused);
    }
    return repository_->createPlan(params);
  }

 private:
  std::shared_ptr<PricingPlanRepository> repository_;
};

class UpdatePricingPlan {
 public:
  explicit UpdatePricingPlan(std::shared_ptr<PricingPlanRepository> repository)
      : repository_(std::move(repository)) {}
  Future<PricingPlan> call(const UpdatePricingPlanParams& params) const {
    // Amounts are optional here: an absent one is passed on as empty, meaning the stored value
    // stays.
    if (auto refused = entryLimitRefusal({params.hourlyRate, params.fixedPrice, params.minimumCharge})) {
      return readyResult<PricingPlan>(*refused);
    }
    return repository_->updatePlan(params);
  }

 private:
  std::shared_ptr<PricingPlanRepository> repository_;
};

class DeletePricingPlan {
 public:
  explicit DeletePricingPlan(std::shared_ptr<PricingPlanRepository> repository)
      : repository_(std::move(repository)) {}
  // The option is deactivated rather than removed, so it can still be read afterwards.
  Future<void> call(const QString& id, const QString& actorUserId) const {
    return repository_->deletePlan(id, actorUserId);
  }

 private:
  std::shared_ptr<PricingPlanRepository> repository_;
};

}  // namespace orvanta
