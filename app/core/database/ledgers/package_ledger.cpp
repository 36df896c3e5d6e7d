/*
 * Moves the minutes and money of prepaid packages by appending entries and folding them back into
 * a balance, with no running total stored. At settlement, planCoverage picks packages and prices
 * each take without writing; applyUsage then writes the takes it is handed. Expiry writes off what
 * is left and closes the package, and a reversal first runs that same expiry step so it knows
 * whether minutes can still be given back. Every entry written here carries a key built from ids,
 * looked up before the insert or derived from an entry that was, so repeating a command adds
 * nothing. The status column works with the entries: a package that is not open has no minutes
 * left, whatever its entries say.
 */
#include "core/database/ledgers/package_ledger.h"

#include "core/database/app_database.h"
#include "core/database/daos/customer_packages_dao.h"
#include "core/database/daos/dao_support.h"
#include "core/database/daos/package_entries_dao.h"
#include "core/error/exceptions.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/database/ledgers/bill_package_coverage.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace orvanta {

namespace {

// Both conversions read this one table, so they stay inverse to each other. A new status needs a
// row here and a larger array size.
constexpr std::array<std::pair<CustomerPackageStatus, const char*>, 4> kStatusTexts{{
    {CustomerPackageStatus::active, "active"},
    {CustomerPackageStatus::usedUp, "used_up"},
    {CustomerPackageStatus::expired, "expired"},
    {CustomerPackageStatus::refunded, "refunded"},
}};

// A status text outside the table parses to none and counts as not open, so such a package shows
// no minutes left and expireIfDue leaves it alone.
bool isOpen(const CustomerPackageModel& package) {
  const auto status = customer_package_status::fromStorage(package.status);
  return status == CustomerPackageStatus::active || status == CustomerPackageStatus::usedUp;
}

// Soonest expiry first, no expiry last; equal expiries by age, then id.
bool byExpiryThenAge(const CustomerPackageModel& a, const CustomerPackageModel& b) {
  const auto instant = [](const CustomerPackageModel& p) {
    return p.expiresAt ? std::optional(p.expiresAt->microsecondsSinceEpoch()) : std::nullopt;
  };
  const auto ea = instant(a);
  const auto eb = instant(b);
  // When the two differ, at most one is missing, and the missing one sorts last.
  if (ea != eb) {
    if (!ea) return false;
    if (!eb) return true;
    return *ea < *eb;
  }
  const int64_t ca = a.createdAt.microsecondsSinceEpoch();
  const int64_t cb = b.createdAt.microsecondsSinceEpoch();
  if (ca != cb) return ca < cb;
  // The id settles the last tie, so the same packages are used up in the same order on every run.
  return a.id < b.id;
}

}  // namespace

QString toStorage(CustomerPackageStatus status) {
  for (const auto& [value, text] : kStatusTexts) {
    if (value == status) return QString::fromLatin1(text);
  }
  return {};
}

std::optional<CustomerPackageStatus> customer_package_status::fromStorage(const QString& text) {
  for (const auto& [value, stored] : kStatusTexts) {
    if (text == QLatin1String(stored)) return value;
  }
  return std::nullopt;
}

PackageLedger::PackageLedger(AppDatabase& db, std::shared_ptr<const Clock> clock) : db_(db), clock_(std::move(clock)) {}

// The entries are read afresh on each call, but the status comes from the `package` passed in, so
// after a status change the row must be read again first.
PackageBalance PackageLedger::balanceOf(const CustomerPackageModel& package) const {
  return balanceFrom(package, db_.packageEntriesDao().getForPackage(package.id));
}

PackageBalance PackageLedger::balanceFrom(const CustomerPackageModel& package,
                                          const std::vector<PackageEntryModel>& entries) {
  int64_t used = 0;
  int64_t consumed = 0;
  int64_t refunded = 0;
  for (const auto& entry : entries) {
    if (entry.kind == PackageEntryKind::usage) {
      used += entry.minutes;
      consumed += entry.value;
    } else if (entry.kind == PackageEntryKind::usageReversal) {
      // A reversal stores its minutes positive and its value negative: minutes are subtracted, the
      // value is added. A usage of 60 minutes worth 1000 and its reversal of 60 and -1000 leave
      // both sums at 0.
      used -= entry.minutes;
      consumed += entry.value;
    } else if (entry.kind == PackageEntryKind::expiry) {
      // The minutes of an expiry entry are left out of `used`, because the closed status already
      // brings the remaining minutes to 0.
      consumed += entry.value;
    } else if (entry.kind == PackageEntryKind::refund) {
      refunded += entry.value;
    }
  }
  PackageBalance balance;
  balance.usedMinutes = used;
  balance.remainingMinutes = isOpen(package) ? std::max<int64_t>(package.totalMinutes - used, 0) : 0;
  balance.remainingValue = package.pricePaid - consumed - refunded;
  return balance;
}

bool PackageLedger::isPastExpiry(const CustomerPackageModel& package, const DateTime& moment) {
  return package.expiresAt.has_value() &&
         moment.microsecondsSinceEpoch() > package.expiresAt->microsecondsSinceEpoch();
}

std::vector<PlannedPackageUsage> PackageLedger::planCoverage(const std::optional<QString>& customerId,
                                                             const DateTime& now, int64_t minutesNeeded,
                                                             const std::optional<QString>& pricingPlanId) const {
  std::vector<PlannedPackageUsage> plan;
  // Without a customer, a pricing plan or at least one minute to cover there is nothing to match,
  // and the plan is empty.
  if (!customerId || customerId->isEmpty() || !pricingPlanId || minutesNeeded < 1) return plan;
  SqlArgs args;
  std::string clause = "WHERE " + dao::customerFamilyFilter(db_, *customerId, args) +
                       " AND pricing_plan_id = ? AND status = 'active'";
  // Bound after the family filter has added its own arguments, in the order of the placeholders.
  args.emplace_back(*pricingPlanId);
  std::vector<CustomerPackageModel> packages = db_.customerPackages().list(clause, args);
  std::sort(packages.begin(), packages.end(), byExpiryThenAge);
  int64_t need = minutesNeeded;
  for (const CustomerPackageModel& package : packages) {
    if (need == 0) break;
    // A package can be past expiry while its status still reads active, until an expiry run
    // reaches it. The strict comparison lets it serve at the exact instant of expiry.
    if (package.expiresAt && package.expiresAt->microsecondsSinceEpoch() < now.microsecondsSinceEpoch()) continue;
    const PackageBalance balance = balanceOf(package);
    if (balance.remainingMinutes < 1) continue;
    const int64_t take = std::min(need, balance.remainingMinutes);
    int64_t value = 0;
    if (take < balance.remainingMinutes) {
      // In 128 bits: take × price can pass 64 bits for a package of many minutes; the quotient
      // is below the price.
      const __int128 doubled = static_cast<__int128>(2) * take * package.pricePaid + package.totalMinutes;
      // Adding half the divisor rounds half up. 90 of 600 minutes at a price of 9999: (2 × 90 ×
      // 9999 + 600) / 1200 = 1800420 / 1200, which gives 1500.
      value = static_cast<int64_t>(doubled / (static_cast<__int128>(2) * package.totalMinutes));
      value = std::min(value, balance.remainingValue);
    } else {
      // The last take absorbs the rounding of earlier ones. Three single minutes of a 3-minute
      // package priced 100 are worth 33, 33 and 34, so the whole price is consumed.
      value = balance.remainingValue;
    }
    // A usage is never worth less than nothing, whatever an inconsistent history left.
    plan.push_back({package, take, std::max<int64_t>(value, 0)});
    need -= take;
  }
  return plan;
}

std::vector<QString> PackageLedger::applyUsage(const std::vector<BillPackageCoverage>& coverage,
                                              const QString& employeeId, const DateTime& now,
                                              const QString& sessionId, const std::vector<QString>& entryIds) const {
  // Checked before the first write, since ids are matched to coverages by position.
  if (!entryIds.empty() && entryIds.size() != coverage.size()) throw std::logic_error("one entry id per package coverage");
  std::vector<QString> ids;
  ids.reserve(coverage.size());
  for (size_t i = 0; i < coverage.size(); ++i) {
    const BillPackageCoverage& share = coverage[i];
    const QString key = usageKey(sessionId, share.customerPackageId);
    // A repeated settlement answers the earlier entry's id and skips both the insert and the
    // status change; an id supplied for that place goes unused.
    if (const auto earlier = db_.packageEntriesDao().getByIdempotencyKey(key)) {
      ids.push_back(earlier->id);
      continue;
    }
    const QString id = entryIds.empty() ? newUuidV4() : entryIds[i];
    PackageEntriesCompanion usage = PackageEntriesCompanion::insert(id, share.customerPackageId, PackageEntryKind::usage,
                                                                    share.minutes, share.value, key, now);
    usage.sessionId = std::optional<QString>(sessionId);
    usage.employeeId = employeeId.isEmpty() ? std::nullopt : std::optional<QString>(employeeId);
    db_.packageEntriesDao().insertEntry(usage);
    const CustomerPackageModel package = requirePackage(share.customerPackageId);
    // Read after the insert, so the balance includes this take.
    if (balanceOf(package).remainingMinutes == 0) setStatus(package.id, CustomerPackageStatus::usedUp, now);
    ids.push_back(id);
  }
  return ids;
}

CustomerPackageModel PackageLedger::requirePackage(const QString& packageId) const {
  auto package = db_.customerPackagesDao().getById(packageId);
  if (!package) throw NotFoundException(QStringLiteral("الباقة غير موجودة"), QStringLiteral("PACKAGE_NOT_FOUND"));
  return *package;
}

int PackageLedger::expireDue(const std::optional<QString>& customerId) const {
  const DateTime now = clock_ ? DateTime::fromQDateTime(clock_->now()).toLocal() : DateTime::now();
  SqlArgs args;
  std::string clause = "WHERE status IN ('active', 'used_up') AND expires_at IS NOT NULL";
  // A blank id counts as no id and widens the run to all customers.
  if (customerId && !customerId->trimmed().isEmpty()) {
    clause += " AND " + dao::customerFamilyFilter(db_, customerId->trimmed(), args);
  }
  // The engine compares instants to the millisecond: it preselects with a second to spare, and the
  // exact microsecond test below decides.
  clause += " AND julianday(expires_at) < julianday(?)";
  args.emplace_back(now.addSeconds(1));
  int expired = 0;
  for (const CustomerPackageModel& package : db_.customerPackages().list(clause, args)) {
    // Drops the rows that only the extra second let in, so they are neither expired nor counted.
    if (!isPastExpiry(package, now)) continue;
    (void)expireIfDue(package, now);
    ++expired;
  }
  return expired;
}

CustomerPackageModel PackageLedger::expireIfDue(const CustomerPackageModel& package, const DateTime& now) const {
  if (!isOpen(package) || !isPastExpiry(package, now)) return package;
  const PackageBalance balance = balanceOf(package);
  const QString key = expiryKey(package.id);
  // The key is per package, so its remainder is written off once. With 200 minutes and 3000 left
  // the entry holds -200 and 3000, which brings the remaining value to 0. The status is set even
  // when no entry is written.
  if ((balance.remainingValue > 0 || balance.remainingMinutes > 0) &&
      !db_.packageEntriesDao().getByIdempotencyKey(key)) {
    db_.packageEntriesDao().insertEntry(PackageEntriesCompanion::insert(
        newUuidV4(), package.id, PackageEntryKind::expiry, -balance.remainingMinutes,
        std::max<int64_t>(balance.remainingValue, 0), key, now));
  }
  setStatus(package.id, CustomerPackageStatus::expired, now);
  // Read again so the caller sees the expired status; reverseUsage decides on it.
  return requirePackage(package.id);
}

void PackageLedger::reverseUsage(const QString& employeeId, const DateTime& now, const QString& usageEntryId) const {
  const auto usage = db_.packageEntriesDao().getById(usageEntryId);
  // The kind is checked too, so a reversal or an expiry entry cannot itself be reversed.
  if (!usage || usage->kind != PackageEntryKind::usage) {
    throw DatabaseException(QStringLiteral("حركة استخدام الباقة غير موجودة"), QStringLiteral("PACKAGE_NOT_FOUND"));
  }
  const QString key = reversalKey(usage->id);
  if (db_.packageEntriesDao().getByIdempotencyKey(key)) return;
  // Expiry runs before the reversal is written. The other way round, the returned minutes would
  // join the package's own write-off and then be written off a second time below.
  const CustomerPackageModel package = expireIfDue(requirePackage(usage->customerPackageId), now);
  const QString employee = employeeId.trimmed();
  const std::optional<QString> employeeColumn = employee.isEmpty() ? std::nullopt : std::optional(employee);
  const QString reversalId = newUuidV4();
  PackageEntriesCompanion reversal = PackageEntriesCompanion::insert(
      reversalId, package.id, PackageEntryKind::usageReversal, usage->minutes, -usage->value, key, now);
  reversal.sessionId = usage->sessionId;
  reversal.sourceEntryId = std::optional<QString>(usage->id);
  reversal.employeeId = employeeColumn;
  db_.packageEntriesDao().insertEntry(reversal);
  // The package has minutes again, so a used-up one returns to active and planCoverage can pick
  // it.
  if (isOpen(package)) {
    setStatus(package.id, CustomerPackageStatus::active, now);
    return;
  }
  // Cancels the reversal on a closed package: for a usage worth 1000 the reversal adds -1000 to
  // the consumed value and this entry adds 1000, so the remaining value does not move.
  PackageEntriesCompanion expiry =
      PackageEntriesCompanion::insert(newUuidV4(), package.id, PackageEntryKind::expiry, -usage->minutes,
                                      usage->value, postTerminalExpiryKey(reversalId), now);
  expiry.sessionId = usage->sessionId;
  expiry.sourceEntryId = std::optional<QString>(reversalId);
  expiry.employeeId = employeeColumn;
  db_.packageEntriesDao().insertEntry(expiry);
}

// Closing the status is enough to bring the remaining minutes to 0, while the remaining value
// drops only through a refund entry.
void PackageLedger::markRefunded(const QString& packageId, const DateTime& now) const {
  setStatus(packageId, CustomerPackageStatus::refunded, now);
}

void PackageLedger::setStatus(const QString& packageId, CustomerPackageStatus status, const DateTime& now) const {
  CustomerPackagesCompanion change;
  change.status = toStorage(status);
  change.updatedAt = now;
  db_.customerPackages().write(change, "WHERE id = ?", {packageId});
}

// The prefixes keep the kinds of entry apart, since all keys are looked up in the same way and one
// package can have both an expiry and a refund key.
QString PackageLedger::expiryKey(const QString& packageId) { return QStringLiteral("pkg-expiry:") + packageId; }
QString PackageLedger::refundKey(const QString& packageId) { return QStringLiteral("pkg-refund:") + packageId; }
QString PackageLedger::reversalKey(const QString& usageEntryId) {
  return QStringLiteral("pkg-usage-reversal:") + usageEntryId;
}
// Built on the reversal, not the package: the package's own expiry key may already be taken, and
// each reversal after closing needs its own write-off.
QString PackageLedger::postTerminalExpiryKey(const QString& reversalEntryId) {
  return QStringLiteral("pkg-expiry-after-reversal:") + reversalEntryId;
}
// One usage per session and package, so a session covered by two packages gets two distinct keys.
QString PackageLedger::usageKey(const QString& sessionId, const QString& packageId) {
  return QStringLiteral("pkg-usage:") + sessionId + QStringLiteral(":") + packageId;
}

}  // namespace orvanta
