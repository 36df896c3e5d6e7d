/*
 * Defines the settings table, keyed by its text key, and builds the companion for one setting.
 */
#include "core/database/tables/settings_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(Settings, "settings", ORVANTA_SETTINGS_COLUMNS, .primaryKey({QStringLiteral("key")}))

TableHandle<Settings> AppDatabase::settings() { return table<Settings>(); }

// The value is text whatever its kind: the number 15 goes in as "15" with dataType "int".
SettingsCompanion SettingsCompanion::insert(QString key, QString value, QString dataType,
                                            DateTime updatedAt) {
  SettingsCompanion c;
  c.key = std::move(key);
  c.value = std::move(value);
  c.dataType = std::move(dataType);
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
