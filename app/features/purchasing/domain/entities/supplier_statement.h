#pragma once

#include "core/utils/date_time.h"
#include "features/purchasing/domain/entities/supplier.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

// In this order: at one instant a receipt is listed before a payment.
enum class SupplierStatementEntryKind { receipt, payment };

// One receipt (raises what is owed) or payment (lowers it) of a supplier's whole history.
struct SupplierStatementEntry {
  SupplierStatementEntryKind kind = SupplierStatementEntryKind::receipt;
  QString id;
  std::optional<QString> invoiceId;  // a payment's is always absent
  DateTime at;                       // receivedAt or createdAt
  int64_t amountPiastres = 0;        // always positive
  int64_t runningBalancePiastres = 0;
  // A receipt: its invoice's reference; a payment: its method's token.
  std::optional<QString> reference;

  friend bool operator==(const SupplierStatementEntry&, const SupplierStatementEntry&) = default;
};

struct SupplierStatement {
  Supplier supplier;
  std::vector<SupplierStatementEntry> entries;  // oldest first

  // The running balance of the last entry; 0 without entries.
  [[nodiscard]] int64_t balancePiastres() const {
    return entries.empty() ? 0 : entries.back().runningBalancePiastres;
  }

  friend bool operator==(const SupplierStatement&, const SupplierStatement&) = default;
};

void PrintTo(const SupplierStatementEntry& entry, std::ostream* os);
void PrintTo(const SupplierStatement& statement, std::ostream* os);

}  // namespace orvanta
