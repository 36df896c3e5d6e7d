#pragma once

#include "features/customers/domain/entities/debt_aging.h"

#include <QString>

#include <vector>

namespace orvanta {

class AppDatabase;

// Feeds the debt aging from the money rows. Runs on the database worker; only reads.
class DebtAgingLedger {
 public:
  // The aging of the customer's whole merge family.
  [[nodiscard]] DebtAging agingOf(AppDatabase& db, const QString& customerId, const DateTime& now) const;
  // Every surviving, unarchived customer with debt past due, oldest overdue due date first (ties
  // by id). One read of the qualifying money rows and one of the customers, grouped in memory by
  // the root of each row's merge chain; rows of a broken or looping chain are left out.
  [[nodiscard]] std::vector<OverdueCustomer> overdueCustomers(AppDatabase& db, const DateTime& now) const;
};

}  // namespace orvanta
