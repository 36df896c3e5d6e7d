#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <ostream>
#include <vector>

namespace orvanta {

// One received invoice line of a goods receipt: lineCostPiastres = qty * unitCostPiastres, the
// invoice line's unit cost.
struct PurchaseReceiptLine {
  QString id;
  QString receiptId;
  QString invoiceLineId;
  QString productId;
  int64_t qty = 0;
  int64_t unitCostPiastres = 0;
  int64_t lineCostPiastres = 0;

  friend bool operator==(const PurchaseReceiptLine&, const PurchaseReceiptLine&) = default;
};

// A goods receipt as stored; receipts are never changed once written. isReplay marks the stored
// receipt handed back for a repeated request key, so a first result and its replay differ.
struct PurchaseReceipt {
  QString id;
  QString invoiceId;
  QString idempotencyKey;
  QString receivedBy;
  DateTime receivedAt;
  int64_t totalCostPiastres = 0;
  std::vector<PurchaseReceiptLine> lines;
  bool isReplay = false;

  [[nodiscard]] PurchaseReceipt asReplay() const {
    PurchaseReceipt copy = *this;
    copy.isReplay = true;
    return copy;
  }

  friend bool operator==(const PurchaseReceipt&, const PurchaseReceipt&) = default;
};

// One line of a receipt request: at least 1 and at most the invoice line's remaining quantity.
struct ReceiptLineInput {
  QString invoiceLineId;
  int64_t qty = 0;

  friend bool operator==(const ReceiptLineInput&, const ReceiptLineInput&) = default;
};

void PrintTo(const PurchaseReceiptLine& line, std::ostream* os);
void PrintTo(const PurchaseReceipt& receipt, std::ostream* os);

}  // namespace orvanta
