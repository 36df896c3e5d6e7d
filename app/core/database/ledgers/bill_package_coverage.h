#pragma once

#include <QString>

#include <cstdint>
#include <ostream>

namespace orvanta {

// One prepaid package's share of a session bill: the minutes it covers and their worth in
// piastres. The bill lists them in coverage order; the package ledger writes one usage entry per
// coverage when the settlement is recorded.
struct BillPackageCoverage {
  QString customerPackageId;
  QString packageName;  // the package's name as it was when sold
  int64_t minutes = 0;
  int64_t value = 0;  // piastres

  friend bool operator==(const BillPackageCoverage&, const BillPackageCoverage&) = default;
};

inline void PrintTo(const BillPackageCoverage& c, std::ostream* os) {
  *os << "BillPackageCoverage{" << c.customerPackageId.toStdString() << ", "
      << c.packageName.toStdString() << ", " << c.minutes << " min, " << c.value << "}";
}

}  // namespace orvanta
