#pragma once

#include "core/database/tables/transactions_table.h"

#include <QHash>

#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// Whether the cost of the goods behind a "return" row without item lines of its own is known
// elsewhere: 0 when the goods cost is nil or already carried by known-cost item lines of a
// related row (a sibling tender part, the on-account head of a correction, the on-account head
// of a cash companion), none (unknown) otherwise. Never another number; never fails.
[[nodiscard]] std::optional<int64_t> itemlessReturnCost(AppDatabase& db, const TransactionModel& row);

// The same answer for many rows at once, by id, with the related rows and their item lines read
// in a handful of statements instead of a few per row.
[[nodiscard]] QHash<QString, std::optional<int64_t>> itemlessReturnCosts(AppDatabase& db,
                                                                         const std::vector<TransactionModel>& rows);

}  // namespace orvanta
