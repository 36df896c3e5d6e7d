/*
 * Writes a sold package and a package definition to a stream as one line of text each, through the
 * PrintTo overloads that GoogleTest finds by argument type when it prints values.
 */
#include "features/customers/domain/entities/customer_package.h"

namespace orvanta {

void PrintTo(const CustomerPackage& p, std::ostream* os) {
  *os << "CustomerPackage{" << p.id.toStdString() << ", " << p.nameSnapshot.toStdString() << ", "
      << toStorage(p.status).toStdString() << ", used " << p.usedMinutes << ", left " << p.remainingMinutes << " min / "
      << p.remainingValue << " pt}";
}

// An empty validityDays prints as "no expiry"; the archived mark appears only on inactive
// definitions.
void PrintTo(const PackageDefinition& d, std::ostream* os) {
  *os << "PackageDefinition{" << d.id.toStdString() << ", " << d.name.toStdString() << ", " << d.minutes << " min, "
      << d.price << " pt, " << (d.validityDays ? std::to_string(*d.validityDays) : std::string("no expiry"))
      << (d.isActive ? "" : ", archived") << "}";
}

}  // namespace orvanta
