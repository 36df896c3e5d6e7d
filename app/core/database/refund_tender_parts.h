#pragma once

#include "core/database/tender_split.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

class AppDatabase;

// One refund row to write on one part of a mixed payment: the original part's ordinal and
// method, the refund on it and its shares of the refund's tax and discount (piastres).
struct RefundPartRow {
  int64_t ordinal = 0;
  QString method;
  int64_t amount = 0;
  int64_t tax = 0;
  int64_t discount = 0;

  friend bool operator==(const RefundPartRow&, const RefundPartRow&) = default;
};

void PrintTo(const RefundPartRow& row, std::ostream* os);

// Turns a refund allocation over the parts of a mixed sale or settlement into one row per part,
// in ordinal order, with tax and discount split in proportion to the part refunds (largest
// remainder). What remains on each part is read again from the stored refunds, so interleaved
// partial refunds stay within the original parts. Runs on the database worker inside the caller's
// transaction and writes nothing; the caller keys each row with its command key + ":t" + ordinal.
//
// Fails with ConflictException "MIXED_SALE_NEEDS_RECONCILIATION" when the original has no stored
// parts, and ValidationException "REFUND_ALLOCATION_INVALID" when no allocation is given or it
// does not check out.
[[nodiscard]] std::vector<RefundPartRow> resolveRefundParts(AppDatabase& db,
                                                            const std::optional<std::vector<RefundAllocationEntry>>& allocation,
                                                            const QString& originalTransactionId, int64_t refundAmount,
                                                            int64_t refundTax, int64_t discount = 0);

}  // namespace orvanta
