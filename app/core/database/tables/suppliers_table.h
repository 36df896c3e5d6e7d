#pragma once

#include "core/database/table.h"

namespace orvanta {

// A supplier. Never deleted; deactivated by is_active. Names of rows with is_deleted 0 are unique
// regardless of ASCII letter case through idx_suppliers_active_name, and regardless of any
// script's letter case through idx_suppliers_active_name_folded over `name_folded`, which the
// table layer keeps (schema.h, foldedNameScopes).
#define ORVANTA_SUPPLIERS_COLUMNS(X)                        \
  X(id, QString, "id", .length(1, 100))                     \
  X(name, QString, "name", .length(1, 200))                 \
  X(phone, std::optional<QString>, "phone", .length(1, 50)) \
  X(notes, std::optional<QString>, "notes", )               \
  X(isActive, bool, "is_active", .defaultValue(true))       \
  X(createdAt, DateTime, "created_at", )                    \
  X(updatedAt, DateTime, "updated_at", )                    \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))    \
  X(nameFolded, std::optional<QString>, "name_folded", )

ORVANTA_DECLARE_TABLE(Suppliers, SupplierModel, SuppliersCompanion, ORVANTA_SUPPLIERS_COLUMNS,
                      static SuppliersCompanion insert(QString id, QString name, DateTime createdAt,
                                                       DateTime updatedAt);)

}  // namespace orvanta
