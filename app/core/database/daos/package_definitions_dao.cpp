/*
 * Finds one package definition by id and adds new ones.
 */
#include "core/database/daos/package_definitions_dao.h"

#include "core/database/app_database.h"

namespace orvanta {

PackageDefinitionsDao& AppDatabase::packageDefinitionsDao() { return dao<PackageDefinitionsDao>(); }

PackageDefinitionsDao::PackageDefinitionsDao(AppDatabase& db) : db_(db) {}

// The id is the only condition, so a definition is found whatever its other columns hold.
std::optional<PackageDefinitionModel> PackageDefinitionsDao::getById(const QString& id) {
  return db_.packageDefinitions().lookup("WHERE id = ?", {id});
}

int64_t PackageDefinitionsDao::insertDefinition(const PackageDefinitionsCompanion& row) {
  return db_.packageDefinitions().insert(row).value_or(0);
}

}  // namespace orvanta
