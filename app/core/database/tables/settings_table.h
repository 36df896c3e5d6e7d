#pragma once

#include "core/database/table.h"

namespace orvanta {

// One business setting: a text value under a unique key, with the tag of its kind ("bool" or
// "int"). The key is the primary key; there is no `id`, no `created_at` and no soft-delete flag.
// Written only by the settings upsert; no row is ever deleted.
#define ORVANTA_SETTINGS_COLUMNS(X)                    \
  X(key, QString, "key", .length(1, 100))              \
  X(value, QString, "value", )                         \
  X(dataType, QString, "data_type", .length(1, 50))    \
  X(updatedAt, DateTime, "updated_at", )               \
  X(syncedAt, std::optional<DateTime>, "synced_at", )

ORVANTA_DECLARE_TABLE(Settings, SettingModel, SettingsCompanion, ORVANTA_SETTINGS_COLUMNS,
                      static SettingsCompanion insert(QString key, QString value, QString dataType,
                                                      DateTime updatedAt);)

}  // namespace orvanta
