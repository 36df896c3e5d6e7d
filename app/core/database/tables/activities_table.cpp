/*
 * Defines the activities table with its folded name key, provides its handle and starts a
 * companion for a new row.
 */
#include "core/database/tables/activities_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(Activities, "activities", ORVANTA_ACTIVITIES_COLUMNS,
                     .foldedKey(QStringLiteral("name"), QStringLiteral("name_folded")))

TableHandle<Activities> AppDatabase::activities() { return table<Activities>(); }

// sortOrder and isArchived stay unset because they have declared defaults.
ActivitiesCompanion ActivitiesCompanion::insert(QString id, QString name, DateTime createdAt,
                                                DateTime updatedAt) {
  ActivitiesCompanion c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
