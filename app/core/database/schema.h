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

// The names that must differ without regard to letter case. The table layer keeps each row's name
// folded in full (core/utils/name_fold.h) in `name_folded`, and a unique index on that column
// refuses among the rows in scope what the writers' checks refuse (SQLite's NOCASE and lower()
// fold ASCII letters only). prepareOnOpen adds the column to a file written before it, fills it
// and lays the index, on every open; see folded_name_keys.h.
struct FoldedNameScope {
  const char* table;
  const char* inScope;  // SQL condition of the rows whose names must differ
  const char* group;    // the column within whose values names must differ, or nullptr
  const char* createIndex;
};
const std::vector<FoldedNameScope>& foldedNameScopes();
// The scope of `table`; std::logic_error when it has none.
const FoldedNameScope& foldedNameScope(const char* table);

// Everything a fresh file gets, on the worker, inside the caller's transaction: the schema list,
// then the guard objects and the seeds.
void createFreshSchema(AppDatabase& db);

// What every open prepares after the schema hooks (besides switching foreign keys on).
void prepareOnOpen(AppDatabase& db);

}  // namespace orvanta
