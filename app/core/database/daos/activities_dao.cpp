/*
 * Gives access to the activities table: archived rows are filtered out in the SQL of the list,
 * while writes hand the companion to the table as it is.
 */
#include "core/database/daos/activities_dao.h"

#include "core/database/app_database.h"

namespace orvanta {

ActivitiesDao& AppDatabase::activitiesDao() { return dao<ActivitiesDao>(); }

ActivitiesDao::ActivitiesDao(AppDatabase& db) : db_(db) {}

std::vector<ActivityModel> ActivitiesDao::getActiveActivities() {
  return db_.activities().list("WHERE is_archived = 0 ORDER BY sort_order ASC, name ASC");
}

std::optional<ActivityModel> ActivitiesDao::getById(const QString& id) {
  return db_.activities().lookup("WHERE id = ?", {id});
}

// An insert that yields no value is reported as 0.
int64_t ActivitiesDao::insertActivity(const ActivitiesCompanion& row) { return db_.activities().insert(row).value_or(0); }

bool ActivitiesDao::updateActivity(const ActivitiesCompanion& row) { return db_.activities().replace(row); }

}  // namespace orvanta
