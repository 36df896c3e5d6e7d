#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <vector>

namespace orvanta {

class AppDatabase;

inline constexpr const char* kDefaultCategoryId = "00000000-0000-0000-0000-000000000000";

// The fixed ids of the built-in activities.
inline constexpr const char* kPlayStationActivityId = "00000000-0000-0000-0000-000000000901";
inline constexpr const char* kBilliardActivityId = "00000000-0000-0000-0000-000000000902";
inline constexpr const char* kPingPongActivityId = "00000000-0000-0000-0000-000000000903";
inline constexpr const char* kBoardGamesActivityId = "00000000-0000-0000-0000-000000000904";
inline constexpr const char* kOtherActivityId = "00000000-0000-0000-0000-000000000905";

// One activity every venue starts with, under a fixed id.
struct BuiltInActivity {
  QString id;
  QString name;
  int64_t sortOrder;
  bool alwaysSeeded;  // false: the catch-all, made by the upgrade only when something needs it
};

// The four activities every file holds, then the catch-all "أخرى".
const std::vector<BuiltInActivity>& builtInActivities();

// Writes the activity under its id: a new row, or the existing row renamed and re-sorted with
// new time stamps (its is_archived stays as it is).
void upsertBuiltInActivity(AppDatabase& db, const BuiltInActivity& activity, const DateTime& now);
// Upserts every always-seeded activity, with one "now" for all of them.
void seedBuiltInActivities(AppDatabase& db);

// Inserts the default product category with a plain insert; fails when its id exists.
void insertDefaultCategory(AppDatabase& db);

}  // namespace orvanta
