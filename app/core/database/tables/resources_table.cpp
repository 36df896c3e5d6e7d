/*
 * Defines the resources table from its column list, gives AppDatabase a typed handle to it and
 * builds the companion for a new resource.
 */
#include "core/database/tables/resources_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(Resources, "resources", ORVANTA_RESOURCES_COLUMNS,
                     .foldedKey(QStringLiteral("name"), QStringLiteral("name_folded")))

TableHandle<Resources> AppDatabase::resources() { return table<Resources>(); }

// Leaves nameFolded out because the foldedKey pairing above derives it from name. Category is left
// to its default.
ResourcesCompanion ResourcesCompanion::insert(QString id, QString name, QString type, QString status,
                                              int64_t hourlyRate, DateTime createdAt, DateTime updatedAt) {
  ResourcesCompanion c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.type = std::move(type);
  c.status = std::move(status);
  c.hourlyRate = hourlyRate;
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
