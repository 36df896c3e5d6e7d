/*
 * Defines the customers table, its AppDatabase handle and the companion for a new customer.
 */
#include "core/database/tables/customers_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(Customers, "customers", ORVANTA_CUSTOMERS_COLUMNS,)

TableHandle<Customers> AppDatabase::customers() { return table<Customers>(); }

// Only identity and timestamps are assigned; counters, tier and credit settings have column
// defaults.
CustomersCompanion CustomersCompanion::insert(QString id, QString name, DateTime createdAt,
                                              DateTime updatedAt) {
  CustomersCompanion c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
