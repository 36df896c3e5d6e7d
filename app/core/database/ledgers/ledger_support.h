#pragma once

#include "core/database/sqlite/sql_value.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvanta::ledger {

// The most ids one IN list of a ledger carries (slices through dao::forEachIdSlice).
inline constexpr size_t kIdSlice = 200;

// "<column> IN (?, ...)" for a non-empty slice, its values appended to `args`.
std::string inList(const char* column, std::span<const QString> ids, SqlArgs& args);

// The ids once each, in first-seen order.
std::vector<QString> distinct(const std::vector<QString>& ids);

std::optional<QString> optionalText(const SqlValue& v);
std::optional<int64_t> optionalInt(const SqlValue& v);

}  // namespace orvanta::ledger

namespace orvanta::ledger {

// A set of ids bound as one parameter, for "<column> IN (SELECT value FROM json_each(?))": one
// statement whatever the number of ids, so a table without an index on the column is scanned once.
SqlValue idSet(const std::vector<QString>& ids);
inline constexpr const char* kInIdSet = " IN (SELECT value FROM json_each(?))";

}  // namespace orvanta::ledger
