/*
 * Copies a stored customer row into the value the screens pass around, field by field, so a field
 * added to both types stays at its default until it is assigned here too.
 */
#include "features/customers/domain/entities/customer.h"

#include "core/database/tables/customers_table.h"

namespace orvanta {

Customer customerFromRow(const CustomerModel& row) {
  Customer c;
  c.id = row.id;
  c.name = row.name;
  c.phone = row.phone;
  c.email = row.email;
  c.notes = row.notes;
  c.birthDate = row.birthDate;
  c.creditEnabled = row.creditEnabled;
  c.creditLimit = row.creditLimit;
  c.loyaltyPoints = row.loyaltyPoints;
  c.freeMinutesBalance = row.freeMinutesBalance;
  c.createdAt = row.createdAt;
  c.updatedAt = row.updatedAt;
  return c;
}

}  // namespace orvanta
