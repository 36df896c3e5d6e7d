#pragma once

#include <vector>

namespace orvanta {

class AppDatabase;
class TableDef;

struct SchemaIndex {
  const char* getter;  // the database object's name for it, e.g. idxResourcesCategory
  const char* sql;     // its CREATE text, run as it stands
};

// The schema list a fresh file creates first: every table in its fixed order, then the declared
// indexes in theirs.
const std::vector<const TableDef*>& schemaTables();
const std::vector<SchemaIndex>& schemaIndexes();

// The partial unique indexes, issued by statement rather than declared. The migration ladder
// issues the same texts at the steps that bring them in.
inline constexpr const char* kCreateIdxSessionsOneActive =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_sessions_one_active ON sessions(resource_id) WHERE status = 'active'";
inline constexpr const char* kCreateIdxSessionsReservation =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_sessions_reservation ON sessions(reservation_id) WHERE reservation_id IS "
    "NOT NULL";
inline constexpr const char* kCreateIdxActivitiesActiveName =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_activities_active_name ON activities(name) WHERE is_archived = 0";

// What a fresh file runs after the schema list and the guard triggers, in this order: at most one
// active session per resource, one session per reservation, unique names of active activities.
const std::vector<const char*>& partialUniqueIndexes();

// Everything a fresh file gets, on the worker, inside the caller's transaction: the schema list,
// then the guard objects and the seeds.
void createFreshSchema(AppDatabase& db);

// What every open prepares after the schema hooks (besides switching foreign keys on).
void prepareOnOpen(AppDatabase& db);

}  // namespace orvanta
