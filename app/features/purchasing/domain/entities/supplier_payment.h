#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>

namespace orvanta {

// cash: from the drawer of the open shift; bankTransfer: outside the drawer.
enum class SupplierPaymentMethod { cash, bankTransfer };

// "cash" or "bank_transfer".
[[nodiscard]] QString supplierPaymentMethodToken(SupplierPaymentMethod method);
// The method whose token equals `token` exactly; any other text throws DataMappingError
// "Unknown supplier payment method: <token>".
[[nodiscard]] SupplierPaymentMethod parseSupplierPaymentMethod(const QString& token);

// A payment as stored; payments are never changed once written. A cash payment names the shift it
// was paid from and its expense transaction, a bank transfer neither. invoiceId is always absent
// in this system. isReplay as for PurchaseReceipt.
struct SupplierPayment {
  QString id;
  QString supplierId;
  std::optional<QString> invoiceId;
  int64_t amountPiastres = 0;
  SupplierPaymentMethod method = SupplierPaymentMethod::cash;
  std::optional<QString> shiftId;
  std::optional<QString> cashTransactionId;
  QString idempotencyKey;
  QString createdBy;
  DateTime createdAt;
  std::optional<QString> notes;
  bool isReplay = false;

  [[nodiscard]] SupplierPayment asReplay() const {
    SupplierPayment copy = *this;
    copy.isReplay = true;
    return copy;
  }

  friend bool operator==(const SupplierPayment&, const SupplierPayment&) = default;
};

void PrintTo(SupplierPaymentMethod method, std::ostream* os);
void PrintTo(const SupplierPayment& payment, std::ostream* os);

}  // namespace orvanta
