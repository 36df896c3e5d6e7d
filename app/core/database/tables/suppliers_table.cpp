/*
 * Defines the suppliers table from its column list, gives AppDatabase its handle, and builds the
 * companion for a new row from the columns that have neither a default nor an optional type.
 */
#include "core/database/tables/suppliers_table.h"

#include "core/database/app_database.h"

namespace orvanta {

// Three spaces satisfy the column's 1 to 200 length range but fail this CHECK, because trim leaves
// length 0.
ORVANTA_DEFINE_TABLE(Suppliers, "suppliers", ORVANTA_SUPPLIERS_COLUMNS,
    .tableConstraint("CHECK (length(trim(name)) > 0)")
    .foldedKey(QStringLiteral("name"), QStringLiteral("name_folded")))

TableHandle<Suppliers> AppDatabase::suppliers() { return table<Suppliers>(); }

SuppliersCompanion SuppliersCompanion::insert(QString id, QString name, DateTime createdAt,
                                              DateTime updatedAt) {
  SuppliersCompanion c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
