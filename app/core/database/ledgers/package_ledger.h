#pragma once

#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/package_entries_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

enum class CustomerPackageStatus { active, usedUp, expired, refunded };

[[nodiscard]] QString toStorage(CustomerPackageStatus status);
namespace customer_package_status {
// None for a text that is none of the four stored values.
[[nodiscard]] std::optional<CustomerPackageStatus> fromStorage(const QString& text);
}  // namespace customer_package_status

// What is left of one prepaid package, recomputed from its entries every time.
struct PackageBalance {
  int64_t usedMinutes = 0;       // usage minutes less reversed minutes
  int64_t remainingMinutes = 0;  // never below 0; 0 unless the package is active or used up
  int64_t remainingValue = 0;    // piastres of the price not yet consumed or refunded; not floored

  friend bool operator==(const PackageBalance&, const PackageBalance&) = default;
};

// How the minutes and money of prepaid packages move. Stateless over the database it is built
// over; it opens no transaction of its own, so it reads (and later writes) inside the caller's.
// Runs on the database worker.
class PackageLedger {
 public:
  explicit PackageLedger(AppDatabase& db) : db_(db) {}

  // The package's entries folded by balanceFrom.
  [[nodiscard]] PackageBalance balanceOf(const CustomerPackageModel& package) const;
  [[nodiscard]] static PackageBalance balanceFrom(const CustomerPackageModel& package,
                                                  const std::vector<PackageEntryModel>& entries);
  // True when the package has an expiry and `moment` lies strictly after it.
  [[nodiscard]] static bool isPastExpiry(const CustomerPackageModel& package, const DateTime& moment);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
