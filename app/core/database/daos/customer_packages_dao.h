#pragma once

#include "core/database/tables/customer_packages_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// Packages sold to customers. A customer's packages are those of its whole merge family, so
// packages of merged customers stay with the survivor without being moved. The package ledger
// changes a package's status with an update of its own.
class CustomerPackagesDao {
 public:
  explicit CustomerPackagesDao(AppDatabase& db);

  // No order.
  std::vector<CustomerPackageModel> getForCustomer(const QString& customerId);
  std::optional<CustomerPackageModel> getById(const QString& id);
  int64_t insertPackage(const CustomerPackagesCompanion& row);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
