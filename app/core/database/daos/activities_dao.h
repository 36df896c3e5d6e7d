#pragma once

#include "core/database/tables/activities_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// Activities (billiards, consoles, ...). Archiving is an updateActivity with is_archived = 1:
// the activity leaves the active list but stays readable by id.
class ActivitiesDao {
 public:
  explicit ActivitiesDao(AppDatabase& db);

  // Not archived, by sort_order, then name.
  std::vector<ActivityModel> getActiveActivities();
  // Archived or not.
  std::optional<ActivityModel> getById(const QString& id);
  int64_t insertActivity(const ActivitiesCompanion& row);
  bool updateActivity(const ActivitiesCompanion& row);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
