#pragma once

#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/package_entries_table.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;
class Clock;
struct BillPackageCoverage;

enum class CustomerPackageStatus { active, usedUp, expired, refunded };

[[nodiscard]] QString toStorage(CustomerPackageStatus status);
namespace customer_package_status {
// None for a text that is none of the four stored values.
[[nodiscard]] std::optional<CustomerPackageStatus> fromStorage(const QString& text);
}  // namespace customer_package_status

// The stored kinds of package entries.
namespace PackageEntryKind {
inline constexpr QLatin1String usage{"usage"};
inline constexpr QLatin1String usageReversal{"usage_reversal"};
inline constexpr QLatin1String expiry{"expiry"};
inline constexpr QLatin1String refund{"refund"};
}  // namespace PackageEntryKind

// What is left of one prepaid package, recomputed from its entries every time.
struct PackageBalance {
  int64_t usedMinutes = 0;       // usage minutes less reversed minutes
  int64_t remainingMinutes = 0;  // never below 0; 0 unless the package is active or used up
  int64_t remainingValue = 0;    // piastres of the price not yet consumed or refunded; not floored

  friend bool operator==(const PackageBalance&, const PackageBalance&) = default;
};

// One package's share of a bill as planned: the take in minutes and its piastres.
struct PlannedPackageUsage {
  CustomerPackageModel package;
  int64_t minutes = 0;
  int64_t value = 0;
};

// How the minutes and money of prepaid packages move. Stateless over the database it is built
// over; it opens no transaction of its own, so it reads and writes inside the caller's, and its
// refusals (exceptions) roll the caller's whole command back. Entries are only appended, each
// once under its idempotency key, so a repeated command finds its earlier entry. Runs on the
// database worker.
//
// Expiry is exclusive: at exactly `expires_at` a package still serves; from the next instant on it
// is past expiry.
class PackageLedger {
 public:
  // `clock` gives "now" to expireDue; the system clock when none.
  explicit PackageLedger(AppDatabase& db, std::shared_ptr<const Clock> clock = nullptr);

  // The package's entries folded by balanceFrom.
  [[nodiscard]] PackageBalance balanceOf(const CustomerPackageModel& package) const;
  [[nodiscard]] static PackageBalance balanceFrom(const CustomerPackageModel& package,
                                                  const std::vector<PackageEntryModel>& entries);
  // True when the package has an expiry and `moment` lies strictly after it.
  [[nodiscard]] static bool isPastExpiry(const CustomerPackageModel& package, const DateTime& moment);

  // Which active packages of the customer's merge family on that plan cover `minutesNeeded`,
  // soonest expiry first (packages without expiry last), and what each take is worth: pro rata of
  // the package's own price, rounded half up, never above what is left; a take that empties a
  // package is worth exactly its remaining value. May cover fewer minutes than asked. Reads only.
  [[nodiscard]] std::vector<PlannedPackageUsage> planCoverage(const std::optional<QString>& customerId,
                                                              const DateTime& now, int64_t minutesNeeded,
                                                              const std::optional<QString>& pricingPlanId) const;

  // One "usage" entry per coverage, in order, as the settlement's plan computed it (status and
  // expiry are not checked again); a package left without minutes turns used up. A coverage whose
  // entry exists for that session answers that entry. The entry ids in coverage order. A new
  // entry takes the id at its place in `entryIds` when those are given, one per coverage.
  std::vector<QString> applyUsage(const std::vector<BillPackageCoverage>& coverage, const QString& employeeId,
                                  const DateTime& now, const QString& sessionId,
                                  const std::vector<QString>& entryIds = {}) const;

  // The row, or NotFoundException "PACKAGE_NOT_FOUND".
  [[nodiscard]] CustomerPackageModel requirePackage(const QString& packageId) const;

  // Expires every due package (of the customer's merge family, or of everyone); how many.
  int expireDue(const std::optional<QString>& customerId = std::nullopt) const;
  // An active or used-up package past expiry at `now`: the rest written off in an "expiry" entry
  // (none when nothing is left) and the status set to expired. Any other package is returned as
  // it is.
  CustomerPackageModel expireIfDue(const CustomerPackageModel& package, const DateTime& now) const;

  // Gives a usage's minutes back; on a package that has expired or was refunded they are written
  // off again at once, so its balance stays and no money comes back. A second call does nothing.
  // A missing entry or one that is no usage: DatabaseException "PACKAGE_NOT_FOUND".
  void reverseUsage(const QString& employeeId, const DateTime& now, const QString& usageEntryId) const;

  // Only the status; the refund entry and its money row are the refund's.
  void markRefunded(const QString& packageId, const DateTime& now) const;

  [[nodiscard]] static QString expiryKey(const QString& packageId);
  [[nodiscard]] static QString refundKey(const QString& packageId);
  [[nodiscard]] static QString reversalKey(const QString& usageEntryId);
  [[nodiscard]] static QString postTerminalExpiryKey(const QString& reversalEntryId);
  [[nodiscard]] static QString usageKey(const QString& sessionId, const QString& packageId);

 private:
  void setStatus(const QString& packageId, CustomerPackageStatus status, const DateTime& now) const;

  AppDatabase& db_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
