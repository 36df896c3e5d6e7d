#include "core/database/schema.h"

#include "core/database/app_database.h"
#include "core/database/tables/users_table.h"

namespace orvanta {

const std::vector<const TableDef*>& schemaTables() {
  static const std::vector<const TableDef*> tables = {
      &Users::definition(),
  };
  return tables;
}

const std::vector<SchemaIndex>& schemaIndexes() {
  static const std::vector<SchemaIndex> indexes = {};
  return indexes;
}

void createFreshSchema(AppDatabase& db) {
  for (const TableDef* table : schemaTables()) db.execute(table->createStatement().toStdString());
  for (const SchemaIndex& index : schemaIndexes()) db.execute(index.sql);
}

void prepareOnOpen(AppDatabase& /*db*/) {}

}  // namespace orvanta
