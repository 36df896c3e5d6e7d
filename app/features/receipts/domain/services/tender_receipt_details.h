#pragma once

#include "core/database/tender_split.h"
#include "features/receipts/domain/entities/receipt.h"

#include <optional>
#include <vector>

namespace orvanta {

// The payment rows of a receipt: one row per tender part after "طريقة الدفع"/"مقسّم" (a cash
// part with the cash handed over adds the received and change rows), nothing for a bare "mixed",
// else one "طريقة الدفع" row with the method's label.
[[nodiscard]] std::vector<ReceiptDetail> tenderReceiptDetails(const std::optional<std::vector<TenderPart>>& tenders,
                                                              const QString& paymentMethod);

}  // namespace orvanta
