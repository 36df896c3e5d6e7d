#pragma once

#include "core/database/sqlite/sql_value.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {
class AppDatabase;
struct TransactionModel;
}  // namespace orvanta

namespace orvanta::ledger {

// How CostBasis::parse classes the cost of an item line, in SQL over the columns
// `i.total_cost_snapshot` and `i.cost_basis` of a line aliased `i`: 0 unknown, 1 the product's cost
// at consumption, 2 a verified average, 3 an estimated one (the legacy text included). Texts
// compare exactly, as the parse does.
inline constexpr const char* kItemLineCostKindSql =
    "CASE WHEN i.total_cost_snapshot IS NULL THEN 0 "
    "WHEN i.cost_basis = 'product_cost_at_consumption' THEN 1 "
    "WHEN i.cost_basis = 'moving_weighted_average_verified' THEN 2 "
    "WHEN i.cost_basis IN ('moving_weighted_average_estimated', 'moving_weighted_average') THEN 3 ELSE 0 END";

// isSettlementCorrectionKey in SQL over the key column `column` (code's text, never input); its
// values are settlementCorrectionKeyArgs(), bound in that order where the text stands.
std::string settlementCorrectionKeySql(std::string_view column);
SqlArgs settlementCorrectionKeyArgs();

// The most ids one IN list of a ledger carries (slices through dao::forEachIdSlice).
inline constexpr size_t kIdSlice = 200;

// "<column> IN (?, ...)" for a non-empty slice, its values appended to `args`.
std::string inList(const char* column, std::span<const QString> ids, SqlArgs& args);

// The ids once each, in first-seen order.
std::vector<QString> distinct(const std::vector<QString>& ids);

std::optional<QString> optionalText(const SqlValue& v);
std::optional<int64_t> optionalInt(const SqlValue& v);

// The transactions of `from` ("transactions t WHERE …", or a join that names the table t), each
// mapped as it is stepped, with only the columns the histories and summaries read: id, type,
// amount, tax, payment method, idempotency key, session, original sale, customer, employee,
// notes and creation instant. The others (discount, shift, due date, update and sync instants,
// the deletion flag) stay at their defaults: such models are for reading, never written back.
std::vector<TransactionModel> readTransactionSummaries(AppDatabase& db, const std::string& from, const SqlArgs& args);

}  // namespace orvanta::ledger

namespace orvanta::ledger {

// A set of ids bound as one parameter, for "<column> IN (SELECT value FROM json_each(?))": one
// statement whatever the number of ids, so a table without an index on the column is scanned once.
SqlValue idSet(const std::vector<QString>& ids);
inline constexpr const char* kInIdSet = " IN (SELECT value FROM json_each(?))";

}  // namespace orvanta::ledger
