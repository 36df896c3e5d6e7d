#pragma once

#include "core/database/sqlite/sql_value.h"
#include "core/utils/date_time.h"

#include <string>
#include <string_view>

namespace orvanta {

// A WHERE condition with its bound values, for joining into a clause.
struct SqlCondition {
  std::string sql;
  SqlArgs args;
};

// Rows whose date-time `column` lies between two moments, both ends included. Stored texts carry
// their own UTC offset, so the window compares the instants they denote (julianday of the column
// against julianday of the bounds), never the texts: a row written under another offset for the
// same instant is inside. julianday resolves milliseconds; instants within one millisecond of a
// bound count as on it.
//
// `column` is SQL text written by the code (a column name, possibly qualified), never input.
[[nodiscard]] SqlCondition instantBetween(std::string_view column, const DateTime& start, const DateTime& end);

// ORDER BY text for the instant of a date-time column, newest first.
[[nodiscard]] std::string newestFirst(std::string_view column);
// The same, oldest first.
[[nodiscard]] std::string oldestFirst(std::string_view column);

}  // namespace orvanta
