/*
 * Writes the rows a venue starts with: activities taken from one fixed list, and a default product
 * category. The seeding loop goes through the same single-activity upsert that other callers can
 * use for the catch-all, so both routes write a row alike.
 */
#include "core/database/built_in_rows.h"

#include "core/database/app_database.h"
#include "core/database/tables/activities_table.h"
#include "core/database/tables/categories_table.h"

namespace orvanta {

const std::vector<BuiltInActivity>& builtInActivities() {
  static const std::vector<BuiltInActivity> activities = {
      {QString::fromLatin1(kPlayStationActivityId), QStringLiteral("PlayStation"), 10, true},
      {QString::fromLatin1(kBilliardActivityId), QStringLiteral("بلياردو"), 20, true},
      {QString::fromLatin1(kPingPongActivityId), QStringLiteral("بينج بونج"), 30, true},
      {QString::fromLatin1(kBoardGamesActivityId), QStringLiteral("شطرنج/طاولة"), 40, true},
      {QString::fromLatin1(kOtherActivityId), QStringLiteral("أخرى"), 999, false},
  };
  return activities;
}

void upsertBuiltInActivity(AppDatabase& db, const BuiltInActivity& activity, const DateTime& now) {
  ActivitiesCompanion row = ActivitiesCompanion::insert(activity.id, activity.name, now, now);
  row.sortOrder = activity.sortOrder;
  db.activities().upsert(row);
}

void seedBuiltInActivities(AppDatabase& db) {
  // Opens no transaction of its own: if one upsert fails, the earlier ones stay unless the caller
  // holds a transaction.
  const DateTime now = DateTime::now();
  for (const BuiltInActivity& activity : builtInActivities()) {
    // Passes over the catch-all with sort order 999, so four of the five listed activities are
    // written.
    if (activity.alwaysSeeded) upsertBuiltInActivity(db, activity, now);
  }
}

void insertDefaultCategory(AppDatabase& db) {
  const DateTime createdAt = DateTime::now();
  CategoriesCompanion row = CategoriesCompanion::insert(QString::fromLatin1(kDefaultCategoryId),
                                                        QStringLiteral("عام"), createdAt, DateTime::now());
  row.description = QStringLiteral("الفئة الافتراضية للمنتجات");
  row.isActive = true;
  db.categories().insert(row);
}

}  // namespace orvanta
