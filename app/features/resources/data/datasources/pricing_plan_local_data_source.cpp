/*
 * Reads and writes the pricing option rows and answers the admin check, with database work wrapped
 * so that engine errors leave as DatabaseException. Insert and update write first and then re-read
 * the row by id, so the caller gets what the table holds and not an echo of its input. An id that
 * finds no row ends in the shared not-found exception.
 */
#include "features/resources/data/datasources/pricing_plan_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/daos/pricing_plans_dao.h"
#include "core/security/actor_authorizer.h"
#include "features/resources/data/datasources/database_errors.h"

namespace orvanta {

namespace {

[[noreturn]] void throwPlanNotFound() { throw NotFoundException(QStringLiteral("خطة التعرفة غير موجودة")); }

}  // namespace

std::vector<PricingPlanModel> PricingPlanLocalDataSource::getPlans(bool activeOnly) {
  return withDatabaseErrors([&] {
    if (activeOnly) return db_.pricingPlansDao().getActivePricingPlans();
    return db_.pricingPlans().list("WHERE is_deleted = 0");
  });
}

PricingPlanModel PricingPlanLocalDataSource::getPlanById(const QString& id) {
  auto row = withDatabaseErrors([&] { return db_.pricingPlansDao().getPricingPlanById(id); });
  if (!row) throwPlanNotFound();
  return *row;
}

PricingPlanModel PricingPlanLocalDataSource::insert(const PricingPlansCompanion& row) {
  withDatabaseErrors([&] { db_.pricingPlansDao().insertPricingPlan(row); });
  // `row.id` must be set, since the read-back has no other key to find the new row by.
  return getPlanById(row.id.value());
}

PricingPlanModel PricingPlanLocalDataSource::update(const PricingPlansCompanion& row) {
  const bool written = withDatabaseErrors([&] { return db_.pricingPlansDao().updatePricingPlan(row); });
  // False means the write matched no option, so the read-back is skipped.
  if (!written) throwPlanNotFound();
  return getPlanById(row.id.value());
}

void PricingPlanLocalDataSource::softDelete(const QString& id) {
  withDatabaseErrors([&] { db_.pricingPlansDao().softDeletePricingPlan(id); });
}

bool PricingPlanLocalDataSource::isAdmin(const QString& userId, Permission right) {
  return withDatabaseErrors([&] {
    const std::optional<ActingAccount> account = activeActorNow(db_, userId);
    // No account, another role or a missing right each give false; being an admin is not enough
    // without `right`.
    return account && account->role == UserRole::admin && account->holds(right);
  });
}

}  // namespace orvanta
