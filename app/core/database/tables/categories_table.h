#pragma once

#include "core/database/table.h"

namespace orvanta {

// A product category. Removed by is_deleted only; no foreign key points here. A file always holds
// at least one row: the default category, seeded again at open when the table is empty.
#define ORVANTA_CATEGORIES_COLUMNS(X)                     \
  X(id, QString, "id", .length(1, 100))                   \
  X(name, QString, "name", .length(1, 100))               \
  X(description, std::optional<QString>, "description", ) \
  X(iconName, std::optional<QString>, "icon_name", )      \
  X(isActive, bool, "is_active", .defaultValue(true))     \
  X(createdAt, DateTime, "created_at", )                  \
  X(updatedAt, DateTime, "updated_at", )                  \
  X(syncedAt, std::optional<DateTime>, "synced_at", )     \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))

ORVANTA_DECLARE_TABLE(Categories, CategoryModel, CategoriesCompanion, ORVANTA_CATEGORIES_COLUMNS,
                      static CategoriesCompanion insert(QString id, QString name, DateTime createdAt,
                                                        DateTime updatedAt);)

}  // namespace orvanta
