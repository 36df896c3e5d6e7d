#pragma once

#include "core/database/payment_method.h"
#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

// One line of a sale, a session charge or a return. Amounts in piastres; quantities are positive
// also on return lines (the stored rows carry the sign).
struct SaleItem {
  std::optional<QString> id;
  std::optional<QString> originalItemId;
  QString productId;
  QString productName;
  int64_t quantity = 0;
  int64_t unitPrice = 0;
  int64_t total = 0;  // before discount and tax
  int64_t discount = 0;
  int64_t tax = 0;
  friend bool operator==(const SaleItem&, const SaleItem&) = default;
};

// A sale, a session charge or a return as the point of sale reports it. total = subtotal −
// discount + tax.
struct Sale {
  QString id;
  std::vector<SaleItem> items;
  int64_t subtotal = 0;
  int64_t discount = 0;
  int64_t tax = 0;
  int64_t total = 0;
  PaymentMethodKind paymentMethod = PaymentMethodKind::cash;
  std::optional<QString> sessionId;
  std::optional<QString> originalSaleId;
  QString employeeId;
  std::optional<QString> notes;
  DateTime createdAt;
  DateTime updatedAt;
  std::optional<DateTime> syncedAt;
  bool isDeleted = false;
  friend bool operator==(const Sale&, const Sale&) = default;
};

// The stored method text read back leniently: the five stored texts exactly, anything else
// ("session_tab" among them) as cash.
[[nodiscard]] PaymentMethodKind paymentMethodFromStored(const QString& text);

void PrintTo(const SaleItem& item, std::ostream* os);
void PrintTo(const Sale& sale, std::ostream* os);

}  // namespace orvanta
