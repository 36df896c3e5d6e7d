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

// Everything a fresh file gets, on the worker, inside the caller's transaction: the schema list,
// then the guard objects and the seeds.
void createFreshSchema(AppDatabase& db);

// What every open prepares after the schema hooks (besides switching foreign keys on).
void prepareOnOpen(AppDatabase& db);

}  // namespace orvanta
