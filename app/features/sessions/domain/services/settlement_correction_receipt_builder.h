#pragma once

#include "features/receipts/domain/entities/receipt.h"
#include "features/sessions/domain/entities/settlement_correction.h"

namespace orvanta {

// The label of a settlement's payment method: "نقداً", "بطاقة", "مقسّم", "محفظة إلكترونية" and
// "آجل" for an on-account settlement; any other token as it is.
[[nodiscard]] QString settlementMethodLabel(const QString& paymentMethod);

// The receipt of one settlement correction, amounts as positive piastres.
class SettlementCorrectionReceiptBuilder {
 public:
  [[nodiscard]] static ReceiptDocument build(const SettlementCorrection& correction);
};

}  // namespace orvanta
