/*
 * Declares the activity repository that works on the local database. The three changing calls
 * differ just in the arguments they hand to the private mutate, so a rule added there applies to
 * all of them.
 */
#pragma once

#include "features/resources/domain/repositories/activity_repository.h"

#include <memory>
#include <optional>

namespace orvanta {

class AppDatabase;
class Clock;
class PricingPlanLocalDataSource;
class ResourceAuditWriter;

class ActivityRepositoryImpl : public ActivityRepository {
 public:
  ActivityRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<PricingPlanLocalDataSource> plans,
                         std::shared_ptr<ResourceAuditWriter> audit, std::shared_ptr<const Clock> clock);

  Future<std::vector<Activity>> getActivities(bool activeOnly) override;
  Future<Activity> createActivity(const QString& name, const QString& actorUserId) override;
  Future<Activity> renameActivity(const QString& id, const QString& name, const QString& actorUserId) override;
  Future<Activity> archiveActivity(const QString& id, const QString& actorUserId) override;

 private:
  // An empty id creates, an empty name keeps the stored name; both must not be empty together.
  // With archive false an archived activity stays archived.
  Future<Activity> mutate(const QString& actorUserId, std::optional<QString> id, std::optional<QString> name,
                          bool archive);

  // Held by shared pointer so that the database work can carry its own copies of the collaborators
  // instead of relying on this object.
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<PricingPlanLocalDataSource> plans_;
  std::shared_ptr<ResourceAuditWriter> audit_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
