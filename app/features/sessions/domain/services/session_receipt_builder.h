#pragma once

#include "core/database/tender_split.h"
#include "features/receipts/domain/entities/receipt.h"
#include "features/sessions/domain/entities/session.h"

#include <optional>
#include <vector>

namespace orvanta {

struct SessionReceiptInput {
  Session session;  // ended: it has its end time and total cost
  int64_t coveredMinutes = 0;
  int64_t memberDiscount = 0;
  int64_t memberDiscountPercent = 0;
  QString paymentMethod;  // the stored token
  int64_t tax = 0;        // the settlement's tax
  std::optional<std::vector<TenderPart>> tenderParts;
  std::optional<QString> cashierName;
};

// The receipt of an ended session: one "وقت اللعب" line worth total + membership discount − tax.
// The loyalty discount is not printed (it is spread over tax and total already).
[[nodiscard]] ReceiptDocument buildSessionReceipt(const SessionReceiptInput& input);

}  // namespace orvanta
