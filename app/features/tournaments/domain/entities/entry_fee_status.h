#pragma once

#include <QString>

#include <cstdint>
#include <ostream>

namespace orvanta {

// The entry fee of one participant as its money rows show it: the fee's sale row (amount in
// piastres, stored payment method) and whether a return row reverses it.
struct EntryFeeStatus {
  QString transactionId;
  int64_t amount = 0;
  QString paymentMethod;
  bool refunded = false;

  friend bool operator==(const EntryFeeStatus&, const EntryFeeStatus&) = default;
};

inline void PrintTo(const EntryFeeStatus& s, std::ostream* os) {
  *os << "EntryFeeStatus{" << s.transactionId.toStdString() << ", " << s.amount << ", "
      << s.paymentMethod.toStdString() << (s.refunded ? ", refunded}" : "}");
}

}  // namespace orvanta
