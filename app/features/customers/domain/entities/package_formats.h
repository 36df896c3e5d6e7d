#pragma once

#include <QString>

#include <cstdint>

namespace orvanta {

struct PackageHistoryEntry;

// "H:MM" in Arabic-Indic digits, hours not padded; a negative count reads as 0.
[[nodiscard]] QString formatPackageMinutes(int64_t minutes);
// The amount in Arabic-Indic digits and " ج.م".
[[nodiscard]] QString formatPackageMoney(int64_t piastres);
// The Arabic name of an entry's kind; an expiry written right after a reversal has its own.
[[nodiscard]] QString packageHistoryKindLabel(const PackageHistoryEntry& entry);

}  // namespace orvanta
