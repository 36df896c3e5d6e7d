#pragma once

#include "core/error/result.h"
#include "features/resources/domain/entities/activity.h"

#include <QString>

#include <vector>

namespace orvanta {

// Activities; every write needs an active administrator.
class ActivityRepository {
 public:
  virtual ~ActivityRepository() = default;

  // By sort order, then name.
  virtual Future<std::vector<Activity>> getActivities(bool activeOnly) = 0;
  virtual Future<Activity> createActivity(const QString& name, const QString& actorUserId) = 0;
  virtual Future<Activity> renameActivity(const QString& id, const QString& name, const QString& actorUserId) = 0;
  virtual Future<Activity> archiveActivity(const QString& id, const QString& actorUserId) = 0;
};

}  // namespace orvanta
