/*
 * Declares the access object that reads one package definition by id and inserts new ones.
 */
#pragma once

#include "core/database/tables/package_definitions_table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

class AppDatabase;

// The catalogue of prepaid minute packages.
class PackageDefinitionsDao {
 public:
  explicit PackageDefinitionsDao(AppDatabase& db);

  std::optional<PackageDefinitionModel> getById(const QString& id);
  int64_t insertDefinition(const PackageDefinitionsCompanion& row);

 private:
  // Held by reference, so the database must outlive this object.
  AppDatabase& db_;
};

}  // namespace orvanta
