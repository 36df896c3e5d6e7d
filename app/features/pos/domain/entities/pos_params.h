#pragma once

#include "core/database/tender_split.h"
#include "features/customers/domain/entities/customer_credit.h"
#include "features/pos/domain/entities/sale.h"

#include <optional>
#include <vector>

namespace orvanta {

// A checked-out cart. Amounts in piastres; total = subtotal + tax. `discount` is not used: the
// only discount a sale carries is the value of the redeemed points.
struct ProcessSaleParams {
  std::vector<SaleItem> items;
  int64_t subtotal = 0;
  int64_t discount = 0;
  int64_t tax = 0;
  int64_t total = 0;
  PaymentMethodKind paymentMethod = PaymentMethodKind::cash;
  QString employeeId;
  std::optional<QString> sessionId;  // given: a charge to that running session
  std::optional<QString> notes;
  std::optional<QString> idempotencyKey;
  std::optional<QString> customerId;
  std::optional<CreditOverride> creditOverride;
  int64_t redeemPoints = 0;
  std::optional<std::vector<TenderPart>> tenderParts;
  friend bool operator==(const ProcessSaleParams&, const ProcessSaleParams&) = default;
};

// Lines of a stored sale to take back. Of each item only originalItemId, productId and quantity
// are read. `requestId` makes the return repeatable; `allocation` spreads a mixed sale's refund
// over its tender parts by ordinal.
struct ProcessReturnParams {
  QString originalSaleId;
  std::vector<SaleItem> items;
  QString reason;
  QString employeeId;
  DateTime saleDate;
  std::optional<QString> requestId;
  std::optional<std::vector<RefundAllocationEntry>> allocation;
};

// A written (or replayed) return: its sale record, the names of the returned products that did not
// go back into stock because the cost they left with is unknown, and a mixed sale's refund parts.
struct ProcessedReturn {
  Sale sale;
  std::vector<QString> unrestockedProducts;
  // Of a return of a sale paid mixed: what went back by each method, in the order of the sale's
  // parts (amounts positive). Empty for any other sale.
  std::vector<TenderPart> refundParts;
  friend bool operator==(const ProcessedReturn&, const ProcessedReturn&) = default;
};

}  // namespace orvanta
