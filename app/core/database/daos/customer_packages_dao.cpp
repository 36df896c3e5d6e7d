/*
 * Reads and adds the packages sold to customers, with the customer's merge family worked out in
 * the filter of the list.
 */
#include "core/database/daos/customer_packages_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_support.h"

namespace orvanta {

CustomerPackagesDao& AppDatabase::customerPackagesDao() { return dao<CustomerPackagesDao>(); }

CustomerPackagesDao::CustomerPackagesDao(AppDatabase& db) : db_(db) {}

std::vector<CustomerPackageModel> CustomerPackagesDao::getForCustomer(const QString& customerId) {
  // Filled by customerFamilyFilter with the values for the placeholders in the text it returns, so
  // the two belong to the same query.
  SqlArgs args;
  return db_.customerPackages().list("WHERE " + dao::customerFamilyFilter(db_, customerId, args), args);
}

std::optional<CustomerPackageModel> CustomerPackagesDao::getById(const QString& id) {
  // Found whatever its status or expiry.
  return db_.customerPackages().lookup("WHERE id = ?", {id});
}

int64_t CustomerPackagesDao::insertPackage(const CustomerPackagesCompanion& row) {
  return db_.customerPackages().insert(row).value_or(0);
}

}  // namespace orvanta
