#include "core/database/ledgers/package_ledger.h"

#include "core/database/app_database.h"
#include "core/database/daos/package_entries_dao.h"

#include <array>

namespace orvanta {

namespace {

constexpr std::array<std::pair<CustomerPackageStatus, const char*>, 4> kStatusTexts{{
    {CustomerPackageStatus::active, "active"},
    {CustomerPackageStatus::usedUp, "used_up"},
    {CustomerPackageStatus::expired, "expired"},
    {CustomerPackageStatus::refunded, "refunded"},
}};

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

PackageBalance PackageLedger::balanceOf(const CustomerPackageModel& package) const {
  return balanceFrom(package, db_.packageEntriesDao().getForPackage(package.id));
}

PackageBalance PackageLedger::balanceFrom(const CustomerPackageModel& package,
                                          const std::vector<PackageEntryModel>& entries) {
  int64_t used = 0;
  int64_t consumed = 0;
  int64_t refunded = 0;
  for (const auto& entry : entries) {
    if (entry.kind == QLatin1String("usage")) {
      used += entry.minutes;
      consumed += entry.value;
    } else if (entry.kind == QLatin1String("usage_reversal")) {
      used -= entry.minutes;
      consumed += entry.value;
    } else if (entry.kind == QLatin1String("expiry")) {
      consumed += entry.value;
    } else if (entry.kind == QLatin1String("refund")) {
      refunded += entry.value;
    }
  }
  const auto status = customer_package_status::fromStorage(package.status);
  const bool open = status == CustomerPackageStatus::active || status == CustomerPackageStatus::usedUp;
  PackageBalance balance;
  balance.usedMinutes = used;
  balance.remainingMinutes = open ? std::max<int64_t>(package.totalMinutes - used, 0) : 0;
  balance.remainingValue = package.pricePaid - consumed - refunded;
  return balance;
}

bool PackageLedger::isPastExpiry(const CustomerPackageModel& package, const DateTime& moment) {
  return package.expiresAt.has_value() && moment > *package.expiresAt;
}

}  // namespace orvanta
